#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "classes/ApiService.h"
#include "classes/LearningSettingService.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "engine/TextField.h"
#include "scenes/parentFixture.h"

using parenttest::ParentApp;

namespace {

std::optional<std::string> pref(const std::string& key) {
  auto p = appServices().ctx.userDataService->getUserPref(key);
  if (!p) return std::nullopt;
  return p->value;
}
std::string childPref(const char* pattern, int64_t id) {
  return pref(UserDataService::childKey(pattern, id)).value_or("(none)");
}

}  // namespace

TEST(ParentArea, FreeEditionHasSettingsAndReportsAndKeepsTheTypedAddress) {
  ParentApp app;
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tabLabels(), (std::vector<std::string>{"Settings", "Reports"}));
  EXPECT_EQ(s->activeTab(), "Settings");
  EXPECT_EQ(s->visiblePanel(), s->settingsPanel());
  EXPECT_FALSE(s->addChildPanel()->isVisible);
  EXPECT_FALSE(s->offlinePanel()->isVisible);
  EXPECT_FALSE(s->reportsPanel()->field()->isVisible) << "the native field shows only with its tab";
  app.shot("parentMenu.settings");

  app.tapTab("Reports");
  EXPECT_EQ(s->activeTab(), "Reports");
  EXPECT_TRUE(s->reportsPanel()->isVisible);
  EXPECT_FALSE(s->settingsPanel()->isVisible);
  eng::TextField* field = s->reportsPanel()->field();
  EXPECT_TRUE(field->isVisible);
  app.tap(*field);
  app.typeText("mum@example.com");
  app.advance(300);
  EXPECT_TRUE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_LT(s->view->y, 0) << "the view moves out of the keyboard's way";
  app.shot("parentMenu.reports");
  // A tap on nothing closes the keyboard: the view is back at once and nothing is stored.
  app.tapAt(900, 420);
  app.advance(50);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_FLOAT_EQ(s->view->y, 0);
  // With the keyboard up the back key only closes it.
  app.tap(*field);
  app.advance(300);
  app.key("back");
  app.advance(50);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(s->isLeaving());
  EXPECT_EQ(app.current(), ParentMenuScene::sceneName);
  app.tap(*field);
  app.advance(300);
  // Another tab hides the field, ends the editing and puts the view back; the text stays.
  app.tapTab("Settings");
  EXPECT_FALSE(field->isVisible);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_FLOAT_EQ(s->view->y, 0);
  app.tapTab("Reports");
  EXPECT_TRUE(field->isVisible);
  EXPECT_EQ(field->text(), "mum@example.com");
  EXPECT_FALSE(pref("parentEmail").has_value()) << "nothing is stored without a submit";
}

// The address the panel stores, and what its caption then says.
TEST(ParentArea, EmailPanelStoresOneWholeAddress) {
  testsupport::LoopbackServer server;
  server.addHandler("/api/", [](const testsupport::LoggedRequest&) { return testsupport::Reply{200, "{}"}; });
  server.addRoute("/assets/", "ok", "text/plain");
  ParentApp app(ParentApp::quiet(), testsupport::settingsFor(server));
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  app.tapTab("Reports");
  ReportsPanel* panel = s->reportsPanel();
  const struct {
    std::string typed, caption;
    std::optional<std::string> stored;
  } cases[] = {
      {"", "Enter a valid email address", std::nullopt},
      {"x a@b.com y", "Enter a valid email address", std::nullopt},
      {"a@b.com c@d.com", "Enter a valid email address", std::nullopt},
      {"  dad@example.org ", "Parent Email Updated", "dad@example.org"},
      {"not an address", "Enter a valid email address", "dad@example.org"},  // the stored one stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    panel->field()->setText(c.typed);
    app.tap(*panel->updateButton());
    app.advance(50);
    EXPECT_EQ(panel->caption()->text(), c.caption);
    EXPECT_EQ(pref("parentEmail"), c.stored);
  }
  EXPECT_EQ(panel->caption()->style().color, eng::Color::rgb(1, 0, 0));
  // The keyboard's submit key stores as the button does; the next sync sends it.
  app.tap(*panel->field());
  for (int i = 0; i < 40; ++i) app.key("backspace");
  app.typeText("mum@example.com");
  app.key("enter");
  app.advance(50);
  EXPECT_EQ(pref("parentEmail"), "mum@example.com");
  EXPECT_EQ(panel->caption()->text(), "Parent Email Updated");
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  appServices().ctx.apiService->syncAll();
  ASSERT_TRUE(app.runUntil(
      [&] {
        for (const auto& r : server.log())
          if (r.body.find("mum@example.com") != std::string::npos) return true;
        return false;
      },
      20000))
      << "the sync sends the stored address";
}

TEST(ParentArea, LearningSettingsAreStoredForTheChildShown) {
  ParentApp app;
  const int64_t sam = appServices().ctx.userDataService->currentUser().userId;
  const int64_t kim = *appServices().ctx.userDataService->createUser("Kim", "cow");
  const int64_t lou = *appServices().ctx.userDataService->createUser("Lou", "cat");
  ASSERT_TRUE(appServices().ctx.userDataService->setUser(sam));
  // Only Literacy is on for Sam.
  for (const auto& [subject, type] : learningAreas()[0].pairs)
    appServices().ctx.learningSettingService->set(subject, type, LearningSettingsPanel::yes, sam);
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  LearningSettingsPanel* p = s->settingsPanel();
  ASSERT_EQ(p->children().size(), 3u);
  EXPECT_EQ(p->selectedChild()->userId, sam);
  EXPECT_EQ(p->frequency(0), LearningSettingsPanel::yes);
  EXPECT_EQ(p->frequency(1), LearningSettingsPanel::no);

  // The last area that is on cannot be turned off.
  app.tapOn("learningSettings.area1.No");
  EXPECT_EQ(p->frequency(0), LearningSettingsPanel::yes);
  EXPECT_EQ(appServices().ctx.learningSettingService->getAll(sam).size(), 1u);

  // Left from the first child is the last one; what changes is Lou's, Sam stays current.
  app.tapOn("learningSettings.previousChild");
  ASSERT_EQ(p->selectedChild()->userId, lou);
  app.tapOn("learningSettings.area3.Little");
  EXPECT_EQ(p->frequency(2), LearningSettingsPanel::little);
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().userId, sam);
  int stored = 0;
  for (const auto& row : appServices().ctx.learningSettingService->getAll(lou))
    if (row.frequency == LearningSettingsPanel::little) ++stored;
  EXPECT_EQ(stored, 3) << "every pair of the area";
  for (const auto& row : appServices().ctx.learningSettingService->getAll(sam))
    EXPECT_NE(row.frequency, LearningSettingsPanel::little);

  // The boxes: both ticked without prefs; the timer box stores the inverse (easy mode).
  app.tapOn("learningSettings.nextChild");
  ASSERT_EQ(p->selectedChild()->userId, sam);
  appServices().ctx.userDataService->db().exec("DELETE FROM UserPrefs WHERE Key LIKE ?", {std::to_string(sam) + "_%"});
  p->reset();
  EXPECT_TRUE(p->musicTicked());
  EXPECT_TRUE(p->timerTicked());
  app.tapOn("learningSettings.musicBox");
  app.tapOn("learningSettings.timerBox");
  EXPECT_EQ(childPref(UserDataService::prefs.music, sam), "0");
  EXPECT_EQ(childPref(UserDataService::prefs.easyMode, sam), "1");
  EXPECT_FALSE(p->timerTicked());
  app.tapOn("learningSettings.timerBox");
  EXPECT_EQ(childPref(UserDataService::prefs.easyMode, sam), "0");
  EXPECT_EQ(childPref(UserDataService::prefs.easyMode, kim), "0") << "Kim's own pref is untouched";

  // An info window blocks the panel and the tabs until 100 ms after OK.
  app.tapOn("learningSettings.timerInfo");
  PromptWindow* info = s->timerInfo();
  EXPECT_TRUE(info->isVisible);
  EXPECT_FALSE(s->isInteractionEnabled);
  app.shot("parentMenu.settings.info");
  app.tap(*info->yesButton());
  app.advance(20);
  EXPECT_FALSE(info->isVisible);
  app.tapOn("learningSettings.musicBox");
  EXPECT_EQ(childPref(UserDataService::prefs.music, sam), "0") << "ignored while the window closes";
  app.advance(150);
  app.tapOn("learningSettings.musicBox");
  EXPECT_EQ(childPref(UserDataService::prefs.music, sam), "1");
}

// In through the gate by real taps, out by Home; afterwards no child's screen leads back in.
TEST(ParentArea, OnlyTheGateLeadsIn) {
  ParentApp app;
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  app.tapOn("mainMenu.parents.tap");
  auto* gate = dynamic_cast<ParentalGate*>(app.find("mainMenu.gate"));
  ASSERT_NE(gate, nullptr);
  app.tap(*gate->field());
  app.typeText(ParentalGate::questions()[gate->questionIndex()].answer);
  app.tap(*gate->submitButton()->face());
  ASSERT_TRUE(app.settle(ParentMenuScene::sceneName));

  // A way back left by an abandoned "Add Child" would return here from the name form.
  appServices().ctx.sceneManager->sceneToReturn["scenes.setPlayerName"] = ParentMenuScene::sceneName;
  app.key("back");
  app.key("back");  // a second press while leaving does nothing
  ASSERT_TRUE(app.settle("scenes.appIntro"));
  for (const auto& [scene, way] : appServices().ctx.sceneManager->sceneToReturn)
    EXPECT_NE(way, ParentMenuScene::sceneName) << scene;
}
