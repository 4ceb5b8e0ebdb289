#pragma once
// The learning-settings tour of the entry screen: a host pet talks through
// nine scenarios (a welcome, the six learning areas answered No, Little or
// Yes, the parent's e-mail behind the gate, a closing picture). Answers are
// stored at once; the tour ends only once some area is enabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/KeyboardShift.h"
#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Lifetime.h"
#include "engine/TextField.h"
#include "engine/Timers.h"
#include "lib/utils.h"
#include "scenes/app.h"
#include "scenes/appIntro.h"

class ParentalGate;
class SlickProgressBar;
class WobbetMC;

class LearningSettingsTutorializer : public LearningSettingsTour, public eng::TimerOwner {
 public:
  static constexpr int scenarioCount = 9;
  static constexpr double tapPause = 300;  // ms between an answer and the next scenario

  explicit LearningSettingsTutorializer(eng::Group& parentView);
  ~LearningSettingsTutorializer() override;

  void run(std::function<void()> onDone) override;

  // Plays scenarios from `k` to the last; from 2 or earlier the area flag is cleared.
  void startFromScenario(int k);
  // Scenarios 2 to 9 again (Replay).
  void resetQuestions();

  // State, for the screen's tests.
  int scenario() const { return current_.k; }
  bool areaFlag() const { return areaFlag_; }
  bool tapsEnabled() const { return tapsEnabled_; }
  eng::Group* group() const { return group_; }
  WobbetMC* host() const { return host_; }
  eng::DisplayObject* answer(int value) const { return answers_[value]; }  // 0 No, 1 Little, 2 Yes
  eng::DisplayObject* backButton() const { return back_; }
  eng::DisplayObject* picture(int k) const { return pictures_[k - 1]; }
  eng::Group* emailForm() const { return form_; }
  eng::TextField* emailField() const { return field_; }
  eng::Text* emailLabel() const { return label_; }
  eng::DisplayObject* submitButton() const { return submit_; }
  eng::DisplayObject* noThanksButton() const { return noThanks_; }
  eng::Group* endMessage() const { return endMessage_; }
  eng::DisplayObject* replayButton() const { return replay_; }
  SlickProgressBar* progressBar() const { return bar_; }

 private:
  struct Running {
    int k = 0;
    int generation = 0;
    bool ended = true;
    utils::async::Continuation done;
    int channel = 0;
  };
  using Task = utils::async::Task;

  void buildElements();
  void addBackground();
  void addPictures();
  void addHost();
  void addProgress();
  void addAnswers();
  void addEmailForm();
  void addEndMessage();
  void runScenarios(int from);
  void handleScenario(int k, utils::async::Continuation done);
  void handleScenarioPost(int k, utils::async::Continuation done);
  void talkAndPlay(int k);
  // Plays the sound; `onEnd` runs only when it played to its end. A clip that
  // cannot play counts as ended, so the tour never stalls on a missing file.
  int playAudio(const eng::Sound& sound, std::function<void()> onEnd);
  void clipEnded(int generation);
  // Ends the running scenario as answered; `next` replaces its continuation.
  void endAnswered(utils::async::Continuation next = {});
  void finishScenario(bool answered, utils::async::Continuation next);
  void judgeEnd();
  void answerTapped(int value);
  void submitEmail();
  void onFieldEvent(const eng::TextFieldEvent& e);
  void setLearningSettings(const std::vector<std::pair<std::string, std::string>>& pairs, int64_t value);
  void playTap();
  void placeHost(float x, float y);
  // The host's x at the right and bottom-right places.
  float rightX() const;
  bool accepts() const { return tapsEnabled_ && !current_.ended; }
  eng::LifeToken token() const override { return life_.token(); }

  eng::Group* parentView_;
  eng::LifeToken parentAlive_;
  eng::Lifetime life_;
  eng::Group* group_ = nullptr;
  eng::DisplayObject* bg_ = nullptr;
  float cx_ = 0, cy_ = 0, bw_ = 0, bh_ = 0;  // the background's centre and size
  WobbetMC* host_ = nullptr;
  float orgWidth_ = 0, orgHeight_ = 0;
  const float orgScale_ = 1.5f;
  std::vector<eng::DisplayObject*> pictures_;  // one per scenario, nullptr for none
  eng::Group* progress_ = nullptr;
  SlickProgressBar* bar_ = nullptr;
  eng::DisplayObject* back_ = nullptr;
  eng::DisplayObject* answers_[3] = {nullptr, nullptr, nullptr};
  eng::Group* form_ = nullptr;
  eng::Text* label_ = nullptr;
  eng::TextField* field_ = nullptr;
  eng::DisplayObject* submit_ = nullptr;
  eng::DisplayObject* noThanks_ = nullptr;
  eng::Group* endMessage_ = nullptr;
  eng::DisplayObject* replay_ = nullptr;
  ParentalGate* gate_ = nullptr;
  KeyboardShift shift_{app()};

  std::vector<eng::Sound> clips_;
  eng::Sound tapSound_;
  bool tapsEnabled_ = false;
  bool areaFlag_ = false;
  bool picture9Tappable_ = false;
  Running current_;
  int generation_ = 0;
  std::shared_ptr<utils::async::SeriesHandle> sequence_;
  std::function<void()> onDone_;
};
