#pragma once
// The Offline tab of the paid edition's parent area: the two offline packs,
// started over Wi-Fi only, with their progress, a log of the last finished
// tasks and Pause, Stop and Continue. The download itself runs in the
// background and outlives the screen; the panel starts, pauses, resumes and
// cancels it and watches its Manifest row.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/AppContext.h"
#include "engine/Display.h"
#include "engine/Timers.h"

class PromptWindow;

class OfflinePanel : public eng::Group {
 public:
  static constexpr double progressPollMs = 10000, logPollMs = 1000;

  // One pack's picture with its download icon and progress label.
  class Option : public eng::Group {
   public:
    Option(OfflinePanel& panel, const std::string& picture, std::string packId);
    void enable(bool paused);
    void complete();
    void reset();
    const std::string& optionID() const { return packId_; }
    bool isEnabled() const { return enabled_; }
    eng::Text* label() const { return label_; }
    eng::DisplayObject* icon() const { return icon_; }
    eng::DisplayObject* picture() const { return picture_; }
    float pictureHeight() const;
    void setLabel(const std::string& text);
    // Puts the option at its resting place.
    void place(float px, float py);
    float restingX() const { return restX_; }
    float restingY() const { return restY_; }

   private:
    OfflinePanel& panel_;
    std::string packId_;
    bool enabled_ = false;
    eng::DisplayObject* picture_ = nullptr;
    eng::DisplayObject* icon_ = nullptr;
    eng::Text* label_ = nullptr;
    float restX_ = 0, restY_ = 0;
    float labelWidth_ = 0;
  };

  // What the panel asks of the screen that holds it: the screen's view (the
  // Wi-Fi window goes above every tab) and its interaction flag.
  struct Host {
    eng::Group* view = nullptr;
    std::function<bool()> interactive;
    std::function<void()> blockInteraction;
    std::function<void()> enableInteractionLater;
  };
  OfflinePanel(AppContext& app, Host host);

  // Shows a pending pack again; the parent area calls it each time it is shown.
  void run();
  // Ends both polls (the download goes on).
  void stop();

  // The controls' actions.
  void pause();
  void stopPack();
  void continuePack();
  void updateProgress(std::function<void()> continuation = {});
  void updateDownloadLog();

  Option* essentials() const { return essentials_; }
  Option* everything() const { return everything_; }
  Option* activeOption() const { return active_; }
  PromptWindow* wifiWindow() const { return wifi_; }
  eng::DisplayObject* pauseButton() const { return pause_; }
  eng::DisplayObject* stopButton() const { return stop_; }
  eng::DisplayObject* continueButton() const { return continue_; }
  eng::Text* log() const { return log_; }
  int percentShown() const { return percent_; }
  bool isPolling() const;

  // The percentage shown for a pack row: never 100 before it is completed.
  static int percentFor(int64_t bytes, int64_t totalSize);
  // The log's count (done, of) from the download log of the run-time store,
  // and its text.
  std::pair<int64_t, int64_t> logCount() const;
  std::string logText() const;

 private:
  friend class Option;
  bool onMobileData() const;
  void showWifiWindow();
  void showPercent();
  void startPack();
  void enableControls(bool paused);
  void showPaused(bool paused);
  void cancelPolls();
  void showBothOptions();
  int64_t totalSize(const std::string& packId) const;

  AppContext& app_;
  Host host_;
  Option* essentials_ = nullptr;
  Option* everything_ = nullptr;
  Option* active_ = nullptr;
  eng::Group* controls_ = nullptr;
  eng::DisplayObject* pause_ = nullptr;
  eng::DisplayObject* stop_ = nullptr;
  eng::DisplayObject* continue_ = nullptr;
  eng::Text* log_ = nullptr;
  PromptWindow* wifi_ = nullptr;
  int percent_ = 0;
  // The row's share of the pack's nominal size, and whether the label shows it.
  int bytesPercent_ = 0;
  bool showingRow_ = false;
  bool checkedAtEnd_ = false;  // the row was read once the count was full
  bool wifiToldOfInterruption_ = false;
};
