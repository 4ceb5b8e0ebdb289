// The developer menu: reached from the main menu's banner only in developer
// mode (a settings key or --dev-mode), its links, and the two empty screens.
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "base/Settings.h"
#include "base/constants.h"
#include "classes/LearningSettingService.h"
#include "base/stateKeys.h"
#include "scenes/demoSelect.h"
#include "scenes/mainMenuTour.h"
#include "scenes/menuFixture.h"

using menutest::MenuApp;

// Both ways of switching the mode on go through parsers that return a result to inspect. With
// neither the key nor the flag given, the mode is off.
TEST(DeveloperMode, IsASettingsKeyAndACommandLineFlag) {
  EXPECT_FALSE(parseSettings("{}").settings.devMode);
  EXPECT_TRUE(parseSettings(R"({"devMode": true})").settings.devMode);
  // A string is not taken as a boolean: the field stays false and the parse reports the error
  // through ok(), though the settings can still be read.
  const SettingsParse wrong = parseSettings(R"({"devMode": "yes"})");
  EXPECT_FALSE(wrong.settings.devMode);
  EXPECT_FALSE(wrong.ok());
  EXPECT_TRUE(parseCommandLine({"--dev-mode"}).commandLine.devMode);
  EXPECT_FALSE(parseCommandLine({"--headless"}).commandLine.devMode);
  // The flag stands alone, so giving it a value makes the whole command line fail to parse.
  EXPECT_FALSE(parseCommandLine({"--dev-mode=1"}).ok());
}

TEST(DeveloperMenu, TheBannerLeadsThereOnlyInDeveloperMode) {
  for (const bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "developer mode" : "normal");
    MenuApp app;
    // The constants outlive each pass of the loop, so the flag is set before the menu opens and
    // put back to false at the end.
    constants().DEV_MODE = dev;
    ASSERT_TRUE(app.open("scenes.mainMenu"));
    app.tap(*app.find("mainMenu.banner"));
    // Both passes wait equally long, so staying on the main menu in the normal pass means the tap
    // led nowhere, not that a change was still under way.
    app.advance(1500);
    EXPECT_EQ(app.current(), dev ? "scenes.demoSelect" : "scenes.mainMenu");
    if (dev) app.shot("demoSelect");
    constants().DEV_MODE = false;
  }
}

TEST(DeveloperMenu, OnlyTheFirstLinkTappedActs) {
  MenuApp app;
  // Both links get a scene to open, so the screen reached shows which tap won.
  for (const char* s : {"scenes.rewardGames.dragonChase", "scenes.letterTracingDemo"})
    app.engine().composer().registerScene(s, [] { return std::make_unique<menutest::StandIn>(); });
  ASSERT_TRUE(app.open("scenes.demoSelect"));
  const std::string pool = constants().lettersPool;
  // A leftover value is planted here, to be found gone once the link has filled in its own
  // selection.
  appServices().ctx.persistentData->sub(state::selectedGame).set("template", 3);
  eng::DisplayObject* first = app.find("demoSelect.link.Dragon Chase");
  eng::DisplayObject* second = app.find("demoSelect.link.Letter Tracing (Alphabets - Caps)");
  ASSERT_TRUE(first && second);
  // Two fingers at once: both taps reach the screen in the same frame.
  eng::Input& in = app.engine().input();
  const double now = app.engine().nowMs();
  // The touches get ids 901 and 902. The count restarts at 900 before the release loop, so each
  // Ended carries the id of its own Began.
  int64_t id = 900;
  for (const eng::DisplayObject* link : {first, second}) {
    const eng::Bounds b = link->contentBounds();
    in.touch(eng::TouchPhase::Began, ++id, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, now);
  }
  app.advance(20);
  id = 900;
  for (const eng::DisplayObject* link : {first, second}) {
    const eng::Bounds b = link->contentBounds();
    in.touch(eng::TouchPhase::Ended, ++id, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, now + 20);
  }
  ASSERT_TRUE(app.settle("scenes.rewardGames.dragonChase"));
  PersistentData& g = appServices().ctx.persistentData->sub(state::selectedGame);
  EXPECT_EQ(g.text("course"), "en_rew");
  EXPECT_EQ(g.text("category"), "REWARD03");
  EXPECT_EQ(g.number("gameOverride", -1), constants().gameOverride.Custom);
  EXPECT_FALSE(g.contains("template")) << "the selection starts afresh";
  // The pool is as it was before the taps, so the second link left no side effect either.
  EXPECT_EQ(constants().lettersPool, pool);
}

TEST(DeveloperMenu, MenuTutorialPlaysTheTourEvenWithSettings) {
  menutest::MenuAppOptions o;
  o.tours = true;
  MenuApp app(o);
  // A stored learning setting and a cleared tutorial flag are both in place before the link is
  // tapped, so the tour that follows is due to the link.
  ASSERT_TRUE(appServices().ctx.learningSettingService->set("Literacy", "Activity", 2));
  appServices().ctx.persistentData->set(state::shouldPlayTutorial, false);
  ASSERT_TRUE(app.open("scenes.demoSelect"));
  app.tap(*app.find("demoSelect.link.Menu Tutorial"));
  ASSERT_TRUE(app.settle("scenes.mainMenu"));
  auto* menu = dynamic_cast<MainMenuScene*>(app.engine().composer().getScene("scenes.mainMenu"));
  // The cast gives null for a missing tour and for one of another type, so the check below covers
  // both.
  auto* tour = dynamic_cast<MainTutorializer*>(menu->tour());
  ASSERT_NE(tour, nullptr);
  EXPECT_TRUE(tour->isActive());
  EXPECT_TRUE(menu->isTourRunning);
  // The back button goes home; the empty screens open and show nothing.
  appServices().ctx.sceneManager->gotoScene("scenes.demoSelect", "scenes.mainMenu");
  ASSERT_TRUE(app.settle("scenes.demoSelect"));
  app.tap(*app.find("demoSelect.back"));
  EXPECT_TRUE(app.settle("scenes.mainMenu"));
  for (const char* s : {"scenes._blank", "scenes.testScene"}) EXPECT_TRUE(app.open(s, "scenes.mainMenu")) << s;
}
