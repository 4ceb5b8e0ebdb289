#include "classes/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppServices.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "support/AppFixture.h"

using testsupport::AppFixture;

namespace {
// Counts TestScene creations only. It is shared by the whole process, so SetUp sets it back to
// zero before each test.
int builds = 0;

// A scene that becomes ready when its test says so.
class TestScene : public eng::Scene {
 public:
  explicit TestScene(bool readyAtOnce) : readyAtOnce_(readyAtOnce) {}
  void create(eng::Group& view) override {
    ++builds;
    view.add<eng::Rect>(10.f, 10.f)->name = sceneName() + ".box";
    // The manager shows a scene only once this flag is set. With false the scene exists but stays
    // behind the loading scene until a test sets the flag.
    loaded = readyAtOnce_;
  }
  bool readyAtOnce_;
};

// A scene that moves on from its own show, as the entry screen does when
// there is nothing to ask; or from a refresh without a delay.
class MovesOnScene : public eng::Scene {
 public:
  void create(eng::Group&) override { loaded = true; }
  void show(eng::Phase p) override {
    // Acting on Did alone makes one request per showing. Its own name goes in as the scene to
    // remove, so it is gone once scenes.b is reached.
    if (p == eng::Phase::Did) appServices().ctx.sceneManager->gotoScene("scenes.b", sceneName());
  }
};

struct SceneManagerTest : ::testing::Test {
  // Members are initialized in declaration order, so the app has to stand before the reference
  // taken from its services.
  AppFixture app;
  SceneManager& sm = *appServices().ctx.sceneManager;
  void SetUp() override {
    builds = 0;
    for (const char* n : {"scenes.mainMenu", "scenes.categoryGrid", "scenes.a", "scenes.b"})
      app.engine().composer().registerScene(n, [] { return std::make_unique<TestScene>(true); });
    app.engine().composer().registerScene("scenes.slow", [] { return std::make_unique<TestScene>(false); });
    app.engine().composer().registerScene("scenes.movesOn", [] { return std::make_unique<MovesOnScene>(); });
  }
  std::string current() { return app.engine().composer().currentName(); }
  // Goes to the scene and waits until the change is over.
  void go(const std::string& name, const std::string& remove = {}, const std::string& back = {}) {
    sm.gotoScene(name, remove, back);
    // A failed ASSERT here returns from go only; the calling test runs on.
    ASSERT_TRUE(app.runUntil([&] { return !sm.inTransition; }, 5000));
  }
};
}  // namespace

TEST_F(SceneManagerTest, ShowsLoadingThenTheTargetAfterTheWaitAndItsFirstPoll) {
  sm.gotoScene("scenes.a");
  // The flag is set within the call itself, before any frame has run, which is why waiting for it
  // to clear works right after a request.
  EXPECT_TRUE(sm.inTransition);
  app.engine().step();  // the change starts in the frame's scene phase
  EXPECT_EQ(current(), "scenes.loading");
  app.advance(60);
  EXPECT_EQ(app.engine().composer().getScene("scenes.a"), nullptr);  // not loaded before 100 ms
  app.advance(40);
  EXPECT_EQ(current(), "scenes.a");  // loaded and ready: shown at the first look
  EXPECT_FALSE(sm.inTransition);
  auto& log = app.engine().platform().log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "screenView scenes.loading"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "screenView scenes.a"), 1);
}

TEST_F(SceneManagerTest, ASecondChangeWhileOneRunsIsDropped) {
  sm.gotoScene("scenes.a");
  // The request is dropped, not queued: a second later scenes.b has not even been created.
  sm.gotoScene("scenes.b");
  app.advance(1000);
  EXPECT_EQ(current(), "scenes.a");
  EXPECT_EQ(app.engine().composer().getScene("scenes.b"), nullptr);
}

TEST_F(SceneManagerTest, WayBackIsRecordedAndAChangeWithoutOneErasesIt) {
  go("scenes.a", "", "scenes.mainMenu");
  EXPECT_EQ(sm.sceneToReturn["scenes.a"], "scenes.mainMenu");
  go("scenes.b");
  go("scenes.a");
  // Indexing gives an empty string for a missing key as well, so this holds whether the entry is
  // erased or blanked.
  EXPECT_EQ(sm.sceneToReturn["scenes.a"], "");
}

TEST_F(SceneManagerTest, RemovedSceneIsBuiltAfreshAndAKeptOneIsNot) {
  go("scenes.a");
  go("scenes.b");              // a is kept
  go("scenes.a", "scenes.b");  // b is removed
  // One build for a and one for b; going back to the kept a adds none. The removed b then makes it
  // three.
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(app.engine().composer().getScene("scenes.b"), nullptr);
  go("scenes.b");
  EXPECT_EQ(builds, 3);
}

TEST_F(SceneManagerTest, PendingCriticalErrorLandsOnTheMainMenuAndDropsTheTarget) {
  bool pending = true;
  // pending stays true to the end, so the last change shows that the error does not get in the way
  // when the menu is itself the target.
  sm.hasCriticalDownloadError = [&] { return pending; };
  go("scenes.categoryGrid");
  EXPECT_EQ(current(), "scenes.mainMenu");
  EXPECT_EQ(app.engine().composer().getScene("scenes.categoryGrid"), nullptr);
  go("scenes.a");
  go("scenes.mainMenu");  // the menu itself goes through normally
  EXPECT_EQ(current(), "scenes.mainMenu");
}

TEST_F(SceneManagerTest, SoundsAreReleasedAtEveryChangeAlsoWhenTheSceneIsKept) {
  go("scenes.a");
  appServices().ctx.audioHandler->loadSound("missing.mp3");
  // Makes sure there is a handle to release; otherwise the check for an empty list would prove
  // nothing.
  ASSERT_EQ(appServices().ctx.audioHandler->audioHandles.size(), 1u);
  go("scenes.b");  // a is kept, its sounds go all the same
  EXPECT_TRUE(appServices().ctx.audioHandler->audioHandles.empty());
}

TEST_F(SceneManagerTest, LoadingStaysUpUntilATargetSetsLoadedLater) {
  sm.gotoScene("scenes.slow");
  app.advance(3000);
  EXPECT_EQ(current(), "scenes.loading");
  app.engine().composer().getScene("scenes.slow")->loaded = true;  // its download answered
  app.advance(100);
  EXPECT_EQ(current(), "scenes.slow");
}

TEST_F(SceneManagerTest, ATargetThatNeverGetsReadyEndsOnTheMainMenuWithADownloadError) {
  bool errorSet = false;
  sm.onLoadTimeout = [&] { errorSet = true; };
  sm.gotoScene("scenes.slow");
  // Looks on both sides of the limit: 1000 ms before it the loading scene is still up, and 1300 ms
  // after it the change to the menu, with its own wait, is over.
  app.advance(SceneManager::loadTimeoutMs - 1000);
  EXPECT_EQ(current(), "scenes.loading");
  app.advance(2000 + 300);
  EXPECT_TRUE(errorSet);
  EXPECT_EQ(current(), "scenes.mainMenu");
  EXPECT_EQ(app.engine().composer().getScene("scenes.slow"), nullptr);
  // Later changes are accepted again.
  go("scenes.a");
  EXPECT_EQ(current(), "scenes.a");
}

TEST_F(SceneManagerTest, ASceneThisBuildDoesNotHaveLandsOnTheMainMenuAtOnce) {
  bool errorSet = false;
  sm.onLoadTimeout = [&] { errorSet = true; };
  // No factory is registered under this name. It ends through the same hook as a timeout, but
  // within 400 ms: two waits of 100 ms plus some frames.
  sm.gotoScene("scenes.notBuiltYet");
  // The first look after the wait, then the change to the menu and its own wait.
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.mainMenu" && !sm.inTransition; }, 400));
  EXPECT_TRUE(errorSet);
  go("scenes.a");
  EXPECT_EQ(current(), "scenes.a");
}

TEST_F(SceneManagerTest, LowEndDeviceWaitsASecondBeforeLoading) {
  appServices().ctx.isLowEndDevice = true;
  sm.gotoScene("scenes.a");
  // 900 ms falls short of the one-second wait, and 900 + 200 = 1100 ms is past it.
  app.advance(900);
  EXPECT_EQ(current(), "scenes.loading");
  app.advance(200);
  EXPECT_EQ(current(), "scenes.a");
}

TEST_F(SceneManagerTest, RunningTransitionsAreCancelledAtAChange) {
  go("scenes.a");
  auto* box = app.find("scenes.a.box");
  bool completed = false;
  // scenes.a is kept in the next change, so its box is not removed with it. The 1500 ms outlast
  // the 1000 ms transition, which would have completed had it not been cancelled.
  app.engine().transitions().to(box, eng::TransitionParams().x(500).ms(1000).then([&] { completed = true; }));
  go("scenes.b");
  app.advance(1500);
  EXPECT_FALSE(completed);
}

TEST_F(SceneManagerTest, RefreshRebuildsTheSceneAndKeepsItsWayBack) {
  go("scenes.a", "", "scenes.mainMenu");
  sm.refreshScene();
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.a" && !sm.inTransition; }, 5000));
  EXPECT_EQ(builds, 2);  // rebuilt from scratch
  EXPECT_EQ(sm.sceneToReturn["scenes.a"], "scenes.mainMenu");
  EXPECT_EQ(app.engine().composer().getScene("scenes.interim"), nullptr);
  // Passes when the interim state is absent and also when it is present but empty.
  EXPECT_FALSE(appServices().ctx.persistentData->contains(state::interim) && !appServices().ctx.persistentData->sub(state::interim).empty());
}

TEST_F(SceneManagerTest, RefreshWithADelayPulsesTheWordFirst) {
  go("scenes.a");
  sm.refreshScene(2000);
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.interim"; }, 1000));
  // Measured from the moment the interim scene is current, so the loading phase before it does not
  // count towards the 2000 ms.
  const double shownAt = app.engine().nowMs();
  auto* word = app.find("scenes.interim.word");
  ASSERT_NE(word, nullptr);
  app.advance(450);
  EXPECT_GT(word->xScale, 1.1f);  // growing towards 1.2
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.a"; }, 5000));
  EXPECT_GE(app.engine().nowMs() - shownAt, 2000);
}

TEST_F(SceneManagerTest, LoadingPulseStopsWhenHiddenAndRestartsFromScaleOne) {
  sm.gotoScene("scenes.slow");
  // This pointer is used again after the scene is hidden and shown, so the test relies on the
  // loading scene keeping its objects between changes.
  auto* word = app.find("scenes.loading.word");
  ASSERT_NE(word, nullptr);
  app.advance(700);
  EXPECT_GT(word->xScale, 1.0f);
  app.engine().composer().getScene("scenes.slow")->loaded = true;
  app.advance(200);
  ASSERT_EQ(current(), "scenes.slow");
  app.advance(2000);
  // Two readings 2000 ms apart must match exactly, whatever scale the pulse had reached when it
  // stopped.
  const float frozen = word->xScale;
  app.advance(2000);
  EXPECT_EQ(word->xScale, frozen);  // no step runs while hidden
  sm.gotoScene("scenes.a");
  app.engine().step();  // the loading scene shows again in the frame's scene phase
  EXPECT_EQ(word->xScale, 1.0f);
}

TEST_F(SceneManagerTest, ASceneThatMovesOnFromItsOwnShowIsShownCountedAndRemovedAfterwards) {
  go("scenes.a");
  auto& log = app.engine().platform().log;
  // Drops the views logged on the way to scenes.a, so that the exact lists below start with this
  // change.
  log.clear();
  // The request made inside show must be accepted, although a change asked for while another runs
  // is dropped.
  sm.gotoScene("scenes.movesOn");
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.b" && !sm.inTransition; }, 5000));
  std::vector<std::string> views;
  for (const auto& line : log)
    if (line.rfind("screenView ", 0) == 0) views.push_back(line);
  // Comparing the whole list checks order and count together: a view logged twice or a skipped
  // loading scene would fail.
  EXPECT_EQ(views, (std::vector<std::string>{"screenView scenes.loading", "screenView scenes.movesOn",
                                             "screenView scenes.loading", "screenView scenes.b"}));
  EXPECT_EQ(app.engine().composer().getScene("scenes.movesOn"), nullptr);
  EXPECT_EQ(app.engine().errorCount(), 0u);

  // A refresh without a delay goes through the reload scene and back, one view each.
  log.clear();
  sm.refreshScene();
  ASSERT_TRUE(app.runUntil([&] { return current() == "scenes.b" && !sm.inTransition; }, 5000));
  views.clear();
  for (const auto& line : log)
    if (line.rfind("screenView ", 0) == 0) views.push_back(line);
  EXPECT_EQ(views, (std::vector<std::string>{"screenView scenes.loading", "screenView scenes.interim",
                                             "screenView scenes.loading", "screenView scenes.b"}));
}
