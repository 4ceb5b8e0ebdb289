#pragma once
// "scenes.parentMenu": the parent area behind the parental gate. A header
// with Home and the edition's tabs, and under it one panel at a time: the
// learning settings, the parent's e-mail, the children (paid edition) and the
// offline downloads (paid edition). Leaving always goes to the entry screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/menuHelpers.h"
#include "engine/Scenes.h"

class LearningSettingsPanel;
class ReportsPanel;
class AddChildPanel;
class OfflinePanel;
class PromptWindow;

class ParentMenuScene : public eng::Scene {
 public:
  static constexpr const char* sceneName = "scenes.parentMenu";

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void hide(eng::Phase phase) override;
  void destroy() override;

  // Cleared while an info window or the Wi-Fi window is open.
  bool isInteractionEnabled = true;
  // Sets the flag again 100 ms from now, so the closing tap reaches nothing below.
  void enableInteractionLater();

  // Tabs by their label ("Reports", "Settings", "Add-Child", "Offline").
  void enableTab(const std::string& label);
  std::string activeTab() const;
  std::vector<std::string> tabLabels() const;
  eng::DisplayObject* tabButton(const std::string& label) const;
  eng::DisplayObject* homeButton() const { return home_; }

  LearningSettingsPanel* settingsPanel() const { return settings_; }
  ReportsPanel* reportsPanel() const { return reports_; }
  AddChildPanel* addChildPanel() const { return addChild_; }
  OfflinePanel* offlinePanel() const { return offline_; }
  PromptWindow* musicInfo() const { return musicInfo_; }
  PromptWindow* timerInfo() const { return timerInfo_; }
  // The panel on show (nothing before a tab is enabled).
  eng::Group* visiblePanel() const { return visiblePanel_; }

  // Home and the back key: to the entry screen, once.
  void exit();
  bool isLeaving() const { return leaving_; }

 private:
  struct Tab {
    std::string label;
    eng::Group* button = nullptr;
    eng::DisplayObject* activeBg = nullptr;
    eng::DisplayObject* inactiveBg = nullptr;
    std::function<void()> on, off;
    bool isEnabled = false;
  };
  void createHeaderPanel();
  Tab& getHeaderButton(const std::string& label, std::function<void()> on, std::function<void()> off);
  void createBackground();
  void createLearningSettingsPanel();
  void createReportsPanel();
  void createAddChildPanel();
  void createOfflinePanel();
  void createInfoWindows();
  void enablePanel(eng::Group* panel);
  void disablePanel(eng::Group* panel);
  void disableTab(Tab& tab);
  void placeCentred(eng::Group& panel);
  void infoClosed(PromptWindow* window);

  eng::Group* root_ = nullptr;
  eng::Group* header_ = nullptr;
  eng::DisplayObject* home_ = nullptr;
  float band_ = 0;
  std::vector<std::unique_ptr<Tab>> tabs_;
  Tab* activeTab_ = nullptr;
  LearningSettingsPanel* settings_ = nullptr;
  ReportsPanel* reports_ = nullptr;
  AddChildPanel* addChild_ = nullptr;
  OfflinePanel* offline_ = nullptr;
  eng::Group* visiblePanel_ = nullptr;
  PromptWindow* musicInfo_ = nullptr;
  PromptWindow* timerInfo_ = nullptr;
  menu::BackKey backKey_;
  bool leaving_ = false;
};

std::unique_ptr<eng::Scene> makeParentMenuScene();
