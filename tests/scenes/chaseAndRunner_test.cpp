// The dragon chase, the jump-and-slide runner and the rock-paper-scissors
// throw played headless through real touches on the virtual clock: the
// chase's spawn cadence and double-catch bonus, the runner's one jump per
// landing, a rock jumped and the dragon slid under, the third hit, and each
// game to its stored result.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/AppServices.h"
#include "../../tools/demo/DemoContent.h"
#include "engine/Input.h"
#include "engine/Particles.h"
#include "gameOptions.h"
#include "puzzleFixture.h"
#include "scenes/rewardGames/dragonChase.h"
#include "scenes/rewardGames/jumpAndSlide.h"
#include "scenes/rewardGames/rockPaperScissors.h"

using puzzletest::collect;
using puzzletest::PuzzleOptions;
using puzzletest::PuzzleWorld;

namespace {

PuzzleOptions rewardGame(const char* category, const char* scene) {
  PuzzleOptions o;
  o.category = category;
  o.scene = scene;
  o.course = "en_rew";
  return o;
}

const eng::Scene* current(PuzzleWorld& w) { return w.app().engine().composer().current(); }

// A touch that begins on the object's centre, at the given time stamp.
void touchBegin(PuzzleWorld& w, const eng::DisplayObject& o, int64_t id, double time) {
  const eng::Bounds b = o.contentBounds();
  w.app().engine().input().touch(eng::TouchPhase::Began, id, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2,
                                 time);
}
void touchEnd(PuzzleWorld& w, const eng::DisplayObject& o, int64_t id,
              eng::TouchPhase phase = eng::TouchPhase::Ended) {
  const eng::Bounds b = o.contentBounds();
  w.app().engine().input().touch(phase, id, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2,
                                 w.app().engine().nowMs());
}

// --- Dragon chase -------------------------------------------------------------

struct Dragons {
  std::vector<eng::DisplayObject*> groups, hits;
};

Dragons dragons(PuzzleWorld& w) {
  Dragons d;
  collect(w.find("dragonChase.game"), "dragonChase.dragon", d.groups);
  collect(w.find("dragonChase.game"), "dragonChase.hitArea", d.hits);
  return d;
}

DragonChaseState chase(PuzzleWorld& w) { return dragonChaseState(current(w)); }

// Steps until a dragon comes out that was not out before; its index.
int nextSpawn(PuzzleWorld& w, Dragons& d, std::vector<bool>& shown, double maxMs) {
  int found = -1;
  w.app().runUntil(
      [&] {
        for (size_t i = 0; i < d.groups.size(); ++i) {
          const bool now = d.groups[i]->isVisible && d.groups[i]->alpha == 1;
          if (now && !shown[i]) found = static_cast<int>(i);
          shown[i] = now;
        }
        return found >= 0;
      },
      maxMs);
  return found;
}

TEST(DragonChase, CatchesBringDragonsSoonerOnTheSpawnersSteps) {
  PuzzleWorld w(rewardGame("REWARD03", "scenes.rewardGames.dragonChase"));
  Dragons d = dragons(w);
  ASSERT_EQ(d.groups.size(), 4u);
  ASSERT_EQ(d.hits.size(), 4u);
  std::vector<bool> shown(4, false);
  // Play starts when the count sound ends, with one dragon at once.
  const int first = nextSpawn(w, d, shown, 4000);
  ASSERT_GE(first, 0);
  const double start = w.app().engine().nowMs();
  EXPECT_DOUBLE_EQ(chase(w).spawnIntervalMs, 1500);

  // Each dragon caught as it comes: 1500, then x 0.85 per catch. A new one
  // comes when the 200 ms steps reach the interval: after 1400 ms (1275),
  // 1200 ms (1083.75), then every 1000 ms (921.19).
  std::vector<double> gaps;
  int next = first;
  double last = start;
  for (int catches = 0; catches < 3; ++catches) {
    w.app().advance(100);  // well inside the screen
    w.app().tap(*d.hits[next]);
    next = nextSpawn(w, d, shown, 3000);
    ASSERT_GE(next, 0);
    gaps.push_back(w.app().engine().nowMs() - last);
    last = w.app().engine().nowMs();
  }
  EXPECT_NEAR(chase(w).spawnIntervalMs, 1500 * std::pow(0.85, 3), 1e-6);
  EXPECT_EQ(chase(w).score, 3);
  next = nextSpawn(w, d, shown, 3000);
  ASSERT_GE(next, 0);
  gaps.push_back(w.app().engine().nowMs() - last);
  const double expected[] = {1400, 1200, 1000, 1000};
  ASSERT_EQ(gaps.size(), 4u);
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 40) << "gap " << i;

  // A dragon that gets away makes them come a little later.
  const double before = chase(w).spawnIntervalMs;
  ASSERT_TRUE(w.app().runUntil([&] { return chase(w).spawnIntervalMs > before; }, 4000));
  EXPECT_NEAR(chase(w).spawnIntervalMs, before * 1.05, 1e-6);
}

TEST(DragonChase, TwoDragonsInOneInstantEarnTheBonusAndTakenDragonsAreGone) {
  PuzzleWorld w(rewardGame("REWARD03", "scenes.rewardGames.dragonChase"));
  Dragons d = dragons(w);
  std::vector<bool> shown(4, false);
  const int a = nextSpawn(w, d, shown, 4000);
  const int b = nextSpawn(w, d, shown, 3000);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  w.app().advance(300);
  // Two fingers with one time stamp: 1, then 1 + 2.
  const double t = w.app().engine().nowMs();
  touchBegin(w, *d.hits[a], 501, t);
  touchBegin(w, *d.hits[b], 502, t);
  w.app().engine().step();
  EXPECT_EQ(chase(w).score, 4);
  EXPECT_EQ(w.score("dragonChase"), "4");
  EXPECT_TRUE(w.find("dragonChase.bonus")->isVisible);
  EXPECT_TRUE(dynamic_cast<eng::Emitter*>(w.find("dragonChase.bonusBurst"))->isEmitting());
  touchEnd(w, *d.hits[a], 501);
  touchEnd(w, *d.hits[b], 502);
  // The bonus flies to the corner and hides.
  w.app().advance(800);
  EXPECT_FALSE(w.find("dragonChase.bonus")->isVisible);
  // A dragon flying off after its catch takes no more touches.
  EXPECT_FLOAT_EQ(d.groups[a]->alpha, 0.5f);
  w.app().tap(*d.hits[a]);
  EXPECT_EQ(chase(w).score, 4);
}

TEST(DragonChase, EndsWithTheWinNoticeAndStoresTheCatches) {
  struct Case {
    bool catchOne;
    int64_t score;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    PuzzleWorld w(rewardGame("REWARD03", "scenes.rewardGames.dragonChase"));
    Dragons d = dragons(w);
    std::vector<bool> shown(4, false);
    const int first = nextSpawn(w, d, shown, 4000);
    ASSERT_GE(first, 0);
    if (c.catchOne) {
      w.app().advance(100);
      w.app().tap(*d.hits[first]);
    }
    ASSERT_TRUE(w.app().runUntil([&] { return w.noticeShown("dragonChase", "notice_win.png"); }, 46000));
    EXPECT_EQ(dynamic_cast<eng::Text*>(w.find("dragonChase.time"))->text(), "0");
    const auto results = w.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].score, c.score);
    EXPECT_EQ(results[0].playingTime, 45);
    EXPECT_EQ(results[0].category, "REWARD03");
    EXPECT_TRUE(w.answerRows().empty());
    // The pulse grows the notice past full size; the result screen after 3 s.
    w.app().advance(700);
    EXPECT_GT(w.find("dragonChase.notice_win.png")->xScale, 1.1f);
    EXPECT_EQ(w.sceneNow(), "scenes.rewardGames.dragonChase");
    EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.challengeSegway"; }, 2500));
  }
}

// The chase always ends with the win notice, also when its statistics
// could not be written.
TEST(DragonChase, TheWinNoticeNeedsNoStoredStatistics) {
  PuzzleWorld w(rewardGame("REWARD03", "scenes.rewardGames.dragonChase"));
  ASSERT_TRUE(appServices().ctx.userDataService->exec(
      "CREATE TRIGGER noStatistics BEFORE INSERT ON StatisticCategory BEGIN SELECT RAISE(FAIL, 'full'); END",
      {}));
  ASSERT_TRUE(w.app().runUntil(
      [&] {
        return w.noticeShown("dragonChase", "notice_win.png") ||
               w.noticeShown("dragonChase", "notice_gt.png");
      },
      50000));
  EXPECT_TRUE(w.noticeShown("dragonChase", "notice_win.png"));
  EXPECT_FALSE(w.noticeShown("dragonChase", "notice_gt.png"));
}

TEST(DragonChase, AMissingCountSoundStillStartsPlayAtItsLength) {
  PuzzleOptions o = rewardGame("REWARD03", "scenes.rewardGames.dragonChase");
  o.countSound = false;
  PuzzleWorld w(o);
  Dragons d = dragons(w);
  std::vector<bool> shown(4, false);
  const double shownAt = w.app().engine().nowMs();
  EXPECT_LT(nextSpawn(w, d, shown, 3000), 0);
  EXPECT_GE(nextSpawn(w, d, shown, 1000), 0);
  EXPECT_NEAR(w.app().engine().nowMs() - shownAt, 3500, 60);
}

// --- Jump and slide -------------------------------------------------------------

using gametest::runnerFiles;

PuzzleOptions runner() {
  PuzzleOptions o = rewardGame("REWARD02", "scenes.rewardGames.jumpAndSlide");
  o.pictures = runnerFiles;
  return o;
}

JumpAndSlideState run(PuzzleWorld& w) { return jumpAndSlideState(current(w)); }

// The avatar standing on the floor, a moment after play began.
void untilLanded(PuzzleWorld& w) {
  ASSERT_TRUE(w.app().runUntil([&] { return run(w).started; }, 4000));
  auto* avatar = w.find("jumpAndSlide.avatar");
  float lastY = -1;
  int still = 0;
  ASSERT_TRUE(w.app().runUntil(
      [&] {
        still = avatar->y == lastY && run(w).jumpsSinceLanding == 0 ? still + 1 : 0;
        lastY = avatar->y;
        return still >= 3;
      },
      2000));
}

// The runner's music plays whatever the child's music setting says.
TEST(JumpAndSlide, TheMusicPlaysWithTheMusicSettingOff) {
  PuzzleOptions o = runner();
  o.music = false;
  PuzzleWorld w(o);
  ASSERT_FALSE(appServices().ctx.userDataService->isMusicAllowed());
  w.app().engine().audio().keepPlayLog = true;
  ASSERT_TRUE(w.app().runUntil([&] { return run(w).started; }, 4000));
  w.app().advance(500);
  bool track = false;
  for (const auto& p : w.app().engine().audio().playLog) track |= p.path.find("/racing-tracks/") != std::string::npos;
  EXPECT_TRUE(track);
  EXPECT_GE(w.playingChannels(), 1);
}

// On a window wider than the content area the runner starts whole on the
// screen, where the content area would have put it.
TEST(JumpAndSlide, TheRunnerStartsWholeOnAWideScreen) {
  for (auto [pw, ph] : {std::pair{960, 640}, std::pair{1280, 800}}) {
    PuzzleOptions o = runner();
    o.pixelWidth = pw;
    o.pixelHeight = ph;
    o.draw = true;
    PuzzleWorld w(o);
    untilLanded(w);
    std::filesystem::create_directories("screens");
    w.app().screenshot("screens/scenes.jumpAndSlide-" + std::to_string(pw) + ".png");
    const auto& sc = constants().viewDefs.screen;
    const eng::Bounds b = w.find("jumpAndSlide.avatar")->contentBounds();
    EXPECT_GE(b.xMin, static_cast<float>(sc.originX)) << pw;
    EXPECT_LE(b.xMax, static_cast<float>(sc.originX + sc.width) / 2) << pw;
  }
}

TEST(JumpAndSlide, OneJumpPerLanding) {
  PuzzleWorld w(runner());
  untilLanded(w);
  auto* avatar = w.find("jumpAndSlide.avatar");
  auto* jump = w.find("jumpAndSlide.jump");
  const float ground = avatar->y;
  w.app().tap(*jump);
  EXPECT_EQ(run(w).jumpsSinceLanding, 1);
  w.app().advance(150);
  EXPECT_LT(avatar->y, ground - 40);
  // Refused in the air: the arc is the one jump's.
  w.app().tap(*jump);
  EXPECT_EQ(run(w).jumpsSinceLanding, 1);
  float top = avatar->y;
  ASSERT_TRUE(w.app().runUntil(
      [&] {
        top = std::min(top, avatar->y);
        return run(w).jumpsSinceLanding == 0;
      },
      1500));
  EXPECT_GT(top, ground - 180);
  EXPECT_NEAR(avatar->y, ground, 3);
  // Back on the floor the next jump goes.
  w.app().tap(*jump);
  EXPECT_EQ(run(w).jumpsSinceLanding, 1);
  EXPECT_EQ(run(w).lives, 3);
}

TEST(JumpAndSlide, TheSlidePassesUnderTheDragonAndTheJumpClearsARock) {
  PuzzleWorld w(runner());
  untilLanded(w);
  auto* dragon = w.find("dragon");
  std::vector<eng::DisplayObject*> rocks;
  collect(w.find("jumpAndSlide.game"), "rocks", rocks);
  ASSERT_EQ(rocks.size(), 2u);
  auto* slide = w.find("jumpAndSlide.slide");
  auto* jump = w.find("jumpAndSlide.jump");
  // The dragon comes first: slide while it passes over.
  ASSERT_TRUE(w.app().runUntil([&] { return dragon->x < 400; }, 5000));
  const float speed = run(w).worldSpeed;
  touchBegin(w, *slide, 900, w.app().engine().nowMs());
  w.app().engine().step();
  EXPECT_TRUE(run(w).sliding);
  EXPECT_NEAR(run(w).worldSpeed, speed * 1.5f, 1e-3);
  ASSERT_TRUE(w.app().runUntil([&] { return dragon->x + 300 < 0; }, 3000));
  touchEnd(w, *slide, 900);
  w.app().engine().step();
  EXPECT_FALSE(run(w).sliding);
  EXPECT_EQ(run(w).lives, 3);
  EXPECT_FALSE(run(w).dying);
  // Then rock 1: one jump as it nears.
  ASSERT_TRUE(w.app().runUntil([&] { return rocks[0]->x < 280; }, 5000));
  w.app().tap(*jump);
  ASSERT_TRUE(w.app().runUntil([&] { return rocks[0]->x < -80; }, 3000));
  w.app().advance(200);
  EXPECT_EQ(run(w).lives, 3);
  EXPECT_FALSE(run(w).dying);
}

TEST(JumpAndSlide, ASlideEndsOnReleaseOrCancelAndPressesDoNotStack) {
  PuzzleWorld w(runner());
  untilLanded(w);
  auto* slide = w.find("jumpAndSlide.slide");
  for (eng::TouchPhase end : {eng::TouchPhase::Ended, eng::TouchPhase::Cancelled}) {
    const float speed = run(w).worldSpeed;
    touchBegin(w, *slide, 700, w.app().engine().nowMs());
    w.app().engine().step();
    touchBegin(w, *slide, 701, w.app().engine().nowMs());  // a second finger
    w.app().engine().step();
    EXPECT_TRUE(run(w).sliding);
    EXPECT_NEAR(run(w).worldSpeed, speed * 1.5f, 0.2f);
    touchEnd(w, *slide, 701);
    touchEnd(w, *slide, 700, end);
    w.app().engine().step();
    EXPECT_FALSE(run(w).sliding);
    EXPECT_NEAR(run(w).worldSpeed, speed, 0.2f);
  }
}

TEST(JumpAndSlide, AHitDuringASlideKeepsItUntilTheRelease) {
  PuzzleWorld w(runner());
  untilLanded(w);
  auto* slide = w.find("jumpAndSlide.slide");
  touchBegin(w, *slide, 800, w.app().engine().nowMs());
  w.app().engine().step();
  // Held down, the avatar meets the first rock and falls.
  ASSERT_TRUE(w.app().runUntil([&] { return run(w).dying; }, 8000));
  EXPECT_TRUE(run(w).sliding);
  ASSERT_TRUE(w.app().runUntil([&] { return !run(w).dying; }, 2000));
  EXPECT_TRUE(run(w).sliding);
  EXPECT_EQ(run(w).lives, 2);
  // Respawned at the content origin, it falls onto the floor at the left edge.
  auto* avatar = w.find("jumpAndSlide.avatar");
  EXPECT_FLOAT_EQ(avatar->x, 0);
  const float speed = run(w).worldSpeed;
  touchEnd(w, *slide, 800);
  w.app().engine().step();
  EXPECT_FALSE(run(w).sliding);
  EXPECT_NEAR(run(w).worldSpeed, speed / 1.5f, 0.2f);
  // The grace period ends with the avatar opaque again.
  ASSERT_TRUE(w.app().runUntil([&] { return !run(w).grace; }, 4500));
  EXPECT_FLOAT_EQ(avatar->alpha, 1);
}

TEST(JumpAndSlide, TheThirdHitEndsTheRunAndStoresTheDistance) {
  PuzzleWorld w(runner());
  ASSERT_TRUE(w.app().runUntil([&] { return run(w).started; }, 4000));
  auto* life1 = w.find("jumpAndSlide.life1");
  auto* life2 = w.find("jumpAndSlide.life2");
  ASSERT_TRUE(life1 && life2);
  // Nobody plays: the obstacles hit, the avatar respawns half transparent at
  // the content origin with a grace period, twice.
  int respawns = 0;
  bool wasDying = false;
  float speedBeforeHit = 0;
  ASSERT_TRUE(w.app().runUntil(
      [&] {
        const JumpAndSlideState s = run(w);
        if (!wasDying && s.dying) speedBeforeHit = s.worldSpeed;
        if (wasDying && !s.dying) {
          ++respawns;
          EXPECT_TRUE(s.grace);
          EXPECT_NEAR(s.worldSpeed, speedBeforeHit * 0.75f, 0.3f);
          EXPECT_FLOAT_EQ(w.find("jumpAndSlide.avatar")->alpha, 0.5f);
          EXPECT_FLOAT_EQ((respawns == 1 ? life2 : life1)->alpha, 0.3f);
        }
        wasDying = s.dying;
        return s.gameOver;
      },
      60000));
  EXPECT_EQ(respawns, 2);
  const double over = w.app().engine().nowMs();
  const JumpAndSlideState s = run(w);
  EXPECT_EQ(s.lives, 0);
  EXPECT_FLOAT_EQ(life1->alpha, 0.3f);
  EXPECT_FLOAT_EQ(life2->alpha, 0.3f);
  EXPECT_FALSE(w.find("jumpAndSlide.controls")->isVisible);
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].score, s.score);
  EXPECT_GT(s.score, 0);
  EXPECT_EQ(results[0].category, "REWARD02");
  // The playing time counts from the countdown's start.
  EXPECT_NEAR(static_cast<double>(results[0].playingTime), std::floor((over - w.shownAt) / 1000), 1);
  // The world glides to a stop; the score stays; the picture fades in after 1 s.
  w.app().advance(1500);
  EXPECT_EQ(run(w).score, s.score);
  EXPECT_LT(run(w).worldSpeed, 1);
  EXPECT_TRUE(w.find("jumpAndSlide.gameOver")->isVisible);
  EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.challengeSegway"; }, 2000));
}

// --- Rock, paper, scissors -------------------------------------------------------

TEST(RockPaperScissors, TheThrowShowsBothHandsAndStarsOnTheWinnersSide) {
  for (const char* choice : {"rock", "paper", "scissors"}) {
    PuzzleOptions o;
    o.scene = "scenes.rewardGames.rpsGame";
    o.pictures = gametest::rpsPictures;
    PuzzleWorld w(o);
    auto* button = w.find(std::string("rps.button.") + choice);
    ASSERT_TRUE(button) << choice;
    touchBegin(w, *button, 300, w.app().engine().nowMs());
    w.app().engine().step();
    EXPECT_FALSE(w.find("rps.buttons")->isVisible);
    // The platforms slide in (1 s), the hosts play the throw (3 s), then the hands.
    ASSERT_TRUE(
        w.app().runUntil([&] { return rockPaperScissorsState(current(w)).outcome.has_value(); }, 5000));
    const RockPaperScissorsState s = rockPaperScissorsState(current(w));
    EXPECT_EQ(*s.childChoice, choice);
    auto* left = dynamic_cast<eng::Image*>(w.find("rps.hand.left"));
    auto* right = dynamic_cast<eng::Image*>(w.find("rps.hand.right"));
    ASSERT_TRUE(left && right);
    EXPECT_NE(left->path().find(std::string("boy-") + choice + "-left.png"), std::string::npos);
    EXPECT_NE(right->path().find("boy-" + *s.appChoice + "-right.png"), std::string::npos);
    EXPECT_FALSE(w.find("rps.platform.left")->isVisible);
    auto* stars = dynamic_cast<eng::Emitter*>(w.find("rps.stars"));
    // Rock blunts scissors, scissors cut paper, paper wraps rock.
    static const std::map<std::pair<std::string, std::string>, std::string> outcomes = {
        {{"rock", "rock"}, "tie"},       {{"rock", "paper"}, "app"},      {{"rock", "scissors"}, "child"},
        {{"paper", "rock"}, "child"},    {{"paper", "paper"}, "tie"},     {{"paper", "scissors"}, "app"},
        {{"scissors", "rock"}, "app"},   {{"scissors", "paper"}, "child"}, {{"scissors", "scissors"}, "tie"}};
    EXPECT_EQ(*s.outcome, outcomes.at({choice, *s.appChoice})) << choice << " v " << *s.appChoice;
    if (*s.outcome == "tie") {
      EXPECT_FALSE(stars->isEmitting());
    } else {
      const bool childWins = *s.outcome == "child";
      EXPECT_TRUE(stars->isEmitting());
      EXPECT_FLOAT_EQ(stars->x, childWins ? 0.f : static_cast<float>(constants().viewDefs.screen.width));
    }
    // It stays: nothing is stored and nothing leads on.
    w.app().advance(3000);
    EXPECT_EQ(w.sceneNow(), "scenes.rewardGames.rpsGame");
    EXPECT_TRUE(w.results().empty());
  }
}

}  // namespace
