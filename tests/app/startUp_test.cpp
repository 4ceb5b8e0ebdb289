/*
 * Checks the device and version helpers as plain functions, then starts the app headless and
 * inspects what start-up leaves behind. Most of the start-up tests build a StartedApp and then
 * read appServices(), the platform log and the composer. The permission test builds a bare
 * HeadlessApp and calls startApp itself, because it must look at the services before the request
 * has ended, and so it also ends them itself. Time passes in steps through advance, which lets
 * timers and scene changes run before the next check.
 */
#include "app/AppServices.h"
#include "app/startUp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/appSettings.h"
#include "base/constants.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "scenes/appIntro.h"
#include "scenes/mainMenu.h"
#include "support/AppFixture.h"

TEST(DeviceFlags, AspectTabletAndLowEnd) {
  EXPECT_TRUE(isLowAspectRatio(960, 640));     // 3:2 exactly counts
  EXPECT_TRUE(isLowAspectRatio(1536, 2048));   // 4:3, either way round
  EXPECT_FALSE(isLowAspectRatio(1920, 1080));  // 16:9 does not

  // Either side alone can make a tablet: 7 by 0 and 0 by 7.2 count, while 6.9 by 3 does not. On
  // iOS the architecture string decides, so both sizes stay 0 there.
  struct Case {
    const char* platform;
    double wIn, hIn;
    const char* arch;
    bool tablet;
  };
  // Display inches count on Android only.
  for (const Case& c : {Case{"android", 7, 0, "arm64", true}, Case{"android", 0, 7.2, "arm64", true},
                        Case{"android", 6.9, 3, "arm64", false}, Case{"desktop", 13, 8, "x86_64", false},
                        Case{"ios", 0, 0, "iPad7,3", true}, Case{"ios", 0, 0, "iPhone10,1", false}}) {
    // Made anew for each row, so no field carries over from the row before.
    eng::DeviceInfo d;
    d.platform = c.platform;
    d.displayWidthInches = c.wIn;
    d.displayHeightInches = c.hIn;
    d.architecture = c.arch;
    EXPECT_EQ(isTabletMode(d), c.tablet) << c.platform << " " << c.arch << " " << c.wIn << "x" << c.hIn;
  }
  // The model number draws the line between these two, and an empty architecture counts as not
  // low-end.
  EXPECT_TRUE(isLowEndDevice("iPad2,1"));
  EXPECT_FALSE(isLowEndDevice("iPad3,1"));
  EXPECT_FALSE(isLowEndDevice(""));
}

TEST(AppVersion, NumberIsTheVersionWithoutItsDots) {
  // The digits are joined, not weighed: "1.0.1" gives 101 but "2.0" would give 20. The numbers
  // therefore order versions only when these have equally many digits.
  EXPECT_EQ(appVersionNumberOf("1.0.1"), 101);
  EXPECT_EQ(appVersionNumberOf("0"), 0);
  EXPECT_EQ(appVersionNumberOf("2.10"), 210);
  // No value rather than 0, because 0 is the proper number of version "0".
  EXPECT_EQ(appVersionNumberOf("1.0-beta"), std::nullopt);
  EXPECT_EQ(appVersionNumberOf(""), std::nullopt);
}

TEST(StartUp, FirstRunGoesToTheNameFormWithTheFirstRunKeys) {
  Settings s = testsupport::unreachableServerSettings();
  // Set before the app starts, since start-up turns it into the 101 expected below.
  s.device.appVersion = "1.0.1";
  testsupport::StartedApp app({}, s);
  RunState& pd = *appServices().ctx.persistentData;
  EXPECT_TRUE(pd.isTrue(state::shouldPlayTutorial));
  EXPECT_TRUE(pd.sub(state::playerProfile).isTrue("firstCreate"));
  EXPECT_TRUE(pd.sub(state::playerProfile).isTrue("create"));
  // The fallback of -1 tells a key that was never set from one that holds 0.
  EXPECT_EQ(pd.number(state::activitiesPlayed, -1), 0);
  EXPECT_EQ(pd.number(state::screenShiftYForKeyboard), 165);
  EXPECT_EQ(pd.number(state::internetFailChecksRemaining), 2);
  EXPECT_TRUE(pd.isTrue(state::isLowAspectRatio));
  EXPECT_EQ(appServices().ctx.appVersionNumber, 101);
  EXPECT_NE(appServices().ctx.apiService, nullptr);
  EXPECT_NE(appServices().ctx.adService, nullptr);  // the free edition
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.setPlayerName");
  EXPECT_TRUE(std::filesystem::is_directory(app.documents() + "/pending"));
  auto& log = app.engine().platform().log;
  EXPECT_NE(std::find(log.begin(), log.end(), "appEvent app_start"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "idleTimer off"), log.end());
  // The background lies behind everything.
  ASSERT_NE(appServices().ctx.mainBG, nullptr);
  EXPECT_EQ(app.engine().stage().indexOf(appServices().ctx.mainBG), 0);
  // The scene manager already names the scene it is loading; this gives the composer time to make
  // it the current one.
  app.advance(500);
  EXPECT_EQ(app.engine().composer().currentName(), "scenes.setPlayerName");
}

TEST(StartUp, UncaughtErrorsGoToAnalyticsAsACrash) {
  testsupport::StartedApp app;
  // Thrown from a timer, so the error surfaces inside the engine's loop and not in the test's own
  // call.
  app.engine().timers().performWithDelay(10, [] { throw std::runtime_error("bad thing"); });
  app.advance(50);
  auto& log = app.engine().platform().log;
  const bool found = std::any_of(log.begin(), log.end(), [](const std::string& l) {
    // Searching backwards from position 0 can match only at the start, so the trace after the
    // heading may hold anything.
    return l.rfind("webEvent error / crash / bad thing\nstack traceback", 0) == 0;
  });
  EXPECT_TRUE(found);
}

TEST(StartUp, AndroidStoragePermissionGate) {
  for (bool grant : {false, true}) {
    Settings s = testsupport::unreachableServerSettings();
    s.device.platform = "android";
    s.device.targetStore = "google";
    // Together with the denied permission, level 23 makes start-up ask first; the suspend test
    // below uses 22 and gets no request.
    s.device.apiLevel = 23;
    s.device.deniedPermissions = {"android.permission.WRITE_EXTERNAL_STORAGE"};
    testsupport::HeadlessApp app;
    // The device and the answer to the request must be in place before startApp, which runs into
    // the gate at once.
    app.engine().platform().device = s.device;
    app.engine().platform().grantPermissionRequests = grant;
    startApp(s);
    EXPECT_EQ(appServices().ctx.sceneManager, nullptr);  // nothing before the request ends
    app.advance(100);
    // A refusal asks the engine to exit and leaves the services unbuilt; a grant lets start-up go
    // on to the scene manager.
    EXPECT_EQ(app.engine().exitRequested(), !grant);
    EXPECT_EQ(appServices().ctx.sceneManager != nullptr, grant);
    // The services are global, so the second round would otherwise find the first round's scene
    // manager where it expects none. They end here while their engine still exists.
    endServices();
  }
}

TEST(StartUp, AndroidSuspendExits) {
  Settings s = testsupport::unreachableServerSettings();
  s.device.platform = "android";
  s.device.apiLevel = 22;
  s.device.deniedPermissions = {"android.permission.WRITE_EXTERNAL_STORAGE"};  // below 23: no gate
  testsupport::StartedApp app({}, s);
  // Shows that start-up got past the permission gate, so the exit below comes from the suspend
  // event.
  ASSERT_NE(appServices().ctx.sceneManager, nullptr);
  app.engine().dispatchSystemEvent("applicationSuspend");
  EXPECT_TRUE(app.engine().exitRequested());
}

// The free edition starts the ad service and reports under its own name.
TEST(Edition, FreeBuild) {
  Settings s = testsupport::unreachableServerSettings();
  // Both identities are filled in, so the name in the log shows which one was chosen.
  s.analytics.free = {"Free name", "free-id"};
  s.analytics.pro = {"Pro name", "pro-id"};
  testsupport::StartedApp app({}, s);
  EXPECT_NE(appServices().ctx.adService, nullptr);
  const auto& log = app.engine().platform().log;
  EXPECT_NE(std::find(log.begin(), log.end(), "analytics started for Free name"), log.end());
}

// The entry screen builds the learning-settings tour through a factory that
// start-up must set once the tour is part of the app; until then there is
// nothing to wire.
TEST(StartUp, TheEntryScreenGetsItsLearningSettingsTourOnceTheTourIsBuilt) {
  testsupport::StartedApp app({}, testsupport::unreachableServerSettings());
  // The factories below matter only if the entry scene itself can be opened.
  ASSERT_TRUE(app.engine().composer().isRegistered("scenes.appIntro"));
  EXPECT_TRUE(static_cast<bool>(learningSettingsTourFactory())) << "the entry screen would run without its tour";
  EXPECT_TRUE(static_cast<bool>(MainMenuScene::tourFactory())) << "the main menu would run without its tour";
}

TEST(StartUp, TheBackgroundClosesTheKeyboardAndCoversTheWindowAfterAResize) {
  testsupport::StartedApp app;
  app.advance(500);
  eng::Engine& e = app.engine();
  eng::DisplayObject* tiles = app.find("mainBG.tiles");
  ASSERT_NE(tiles, nullptr);
  // A tap that lands on nothing of the scene reaches the background group, which closes the keyboard.
  const float x = e.screenOriginX() + 3, y = e.screenOriginY() + e.actualContentHeight() - 3;
  // The point lies three units in from the bottom left corner. If a scene object covered it, the
  // tap would not test the background.
  ASSERT_EQ(e.input().hitTest(x, y), tiles);
  // Any display object can hold the focus here; without one, the null check after the tap would
  // pass for no reason.
  auto* field = e.stage().add<eng::Rect>(1.f, 1.f);
  e.input().setKeyboardFocus(field);
  app.tapAt(x, y);
  EXPECT_EQ(e.input().keyboardFocus(), nullptr);

  struct Size {
    int w, h;
  };
  // A window wider than 3:2, a square one and one of exactly 3:2, so spare room appears at the
  // sides, then above and below, then nowhere.
  for (const Size& s : {Size{1920, 1080}, Size{800, 800}, Size{960, 640}}) {
    e.setScreenPixels(s.w, s.h);
    // Read after each resize and compared with the engine's own origin and size, so tiles left at
    // the old size would fail.
    const eng::Bounds b = tiles->contentBounds();
    EXPECT_NEAR(b.xMin, e.screenOriginX(), 0.01) << s.w << "x" << s.h;
    EXPECT_NEAR(b.yMin, e.screenOriginY(), 0.01) << s.w << "x" << s.h;
    EXPECT_NEAR(b.width(), e.actualContentWidth(), 0.01) << s.w << "x" << s.h;
    EXPECT_NEAR(b.height(), e.actualContentHeight(), 0.01) << s.w << "x" << s.h;
  }
}
