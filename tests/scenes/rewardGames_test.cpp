// The balloon game and hide-and-seek played headless on the virtual clock:
// their rules through the scene's own contact and touch handling, and each
// played to its end with the stored result.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "components/AnimatedSprite.h"
#include "engine/Timers.h"
#include "puzzleFixture.h"
#include "scenes/rewardGames/dragonBalloons.h"
#include "scenes/rewardGames/hideAndSeek.h"

using puzzletest::PuzzleWorld;

namespace {

template <class S>
S* sceneOf(PuzzleWorld& w) {
  return dynamic_cast<S*>(w.app().engine().composer().getScene(w.sceneNow()));
}

// --- Hide-and-seek ----------------------------------------------------------

puzzletest::PuzzleOptions hideAndSeek() {
  return {"REWARD01", "", HideAndSeekGame::sceneName, false, "en_rew"};
}

// A shown hider that a touch would catch now, if any.
HideAndSeekGame::Hider* catchable(HideAndSeekGame& g) {
  for (auto& h : g.hiders())
    if (h.obj->isVisible && !h.isPoppingUp && !h.isPoppingOut) return &h;
  return nullptr;
}

int64_t shownScore(PuzzleWorld& w, const std::string& prefix) {
  const std::string s = w.score(prefix);
  return s.empty() ? -1 : std::stoll(s);
}

// Catches `n` hiders, each as soon as it can be caught.
void catchHiders(PuzzleWorld& w, HideAndSeekGame& g, int n) {
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(w.app().runUntil([&] { return catchable(g) != nullptr; }, 5000)) << "catch " << i;
    w.app().tap(*catchable(g)->obj);
  }
}

TEST(HideAndSeek, PlayedToItsEndStoresTheCatchesAndPicksTheNotice) {
  struct Case {
    int catches;
    const char* notice;
  } cases[] = {{0, "notice_gt.png"}, {3, "notice_win.png"}};
  for (const Case& c : cases) {
    PuzzleWorld w(hideAndSeek());
    auto* g = sceneOf<HideAndSeekGame>(w);
    ASSERT_NE(g, nullptr);
    w.untilPlay();
    EXPECT_EQ(g->visibleCount(), 1) << "play starts with one hider";
    catchHiders(w, *g, c.catches);
    EXPECT_EQ(shownScore(w, "hideAndSeek"), c.catches);
    ASSERT_TRUE(w.app().runUntil([&] { return g->ended(); }, 31000));
    EXPECT_TRUE(w.noticeShown("hideAndSeek", c.notice)) << c.catches;
    // Hiders freeze: a touch now does nothing.
    if (auto* h = catchable(*g)) w.app().tap(*h->obj);
    const auto results = w.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].playingTime, 30);
    EXPECT_EQ(results[0].correctAnswers, c.catches);
    EXPECT_EQ(results[0].incorrectAnswers, 0);
    EXPECT_TRUE(w.answerRows().empty());
    const eng::LifeToken life = g->token();
    EXPECT_TRUE(w.leadsToResultScreen());
    // The notice's pulse and the stays went with the scene.
    EXPECT_EQ(w.app().engine().timers().count(life), 0u);
  }
}

TEST(HideAndSeek, TouchesCountOnlyOnceAHiderIsUpAndNotAlreadyCaught) {
  PuzzleWorld w(hideAndSeek());
  auto* g = sceneOf<HideAndSeekGame>(w);
  ASSERT_NE(g, nullptr);
  w.untilPlay();
  HideAndSeekGame::Hider* first = nullptr;
  for (auto& h : g->hiders())
    if (h.obj->isVisible) first = &h;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->isPoppingUp);
  w.app().tap(*first->obj);  // within its first 250 ms
  EXPECT_EQ(shownScore(w, "hideAndSeek"), 0);
  EXPECT_FALSE(first->isPoppingOut);
  w.app().advance(250);
  w.app().tap(*first->obj);
  EXPECT_EQ(shownScore(w, "hideAndSeek"), 1);
  EXPECT_TRUE(first->isPoppingOut);
  w.app().tap(*first->obj);  // already leaving after a catch
  EXPECT_EQ(shownScore(w, "hideAndSeek"), 1);

  // A hider whose stay ran out is leaving, yet a touch still catches it: the
  // miss and then the catch both adapt the pace.
  HideAndSeekGame::Hider* leaving = nullptr;
  double delay = 0, stay = 0;
  int target = 0;
  ASSERT_TRUE(w.app().runUntil(
      [&] {
        for (auto& h : g->hiders())
          if (h.isPoppingOut && !h.isTransitioningByUserTrigger && h.obj->isVisible) leaving = &h;
        if (!leaving) {
          delay = g->delayMs(), stay = g->stayMs(), target = g->target();
          return false;
        }
        return true;
      },
      8000));
  EXPECT_EQ(g->delayMs(), std::min(2500.0, delay + 200));
  EXPECT_EQ(g->stayMs(), std::min(2000.0, stay + 200));
  EXPECT_EQ(g->target(), std::max(1, target - 1));
  const double afterMiss = g->delayMs();
  w.app().tap(*leaving->obj);
  EXPECT_EQ(shownScore(w, "hideAndSeek"), 2);
  EXPECT_EQ(g->delayMs(), afterMiss - 200);
}

TEST(HideAndSeek, ThreeCatchesInARowQuickenThePace) {
  PuzzleWorld w(hideAndSeek());
  auto* g = sceneOf<HideAndSeekGame>(w);
  ASSERT_NE(g, nullptr);
  w.untilPlay();
  catchHiders(w, *g, 2);
  EXPECT_EQ(g->target(), 3);
  catchHiders(w, *g, 1);
  EXPECT_EQ(g->target(), 3);
  EXPECT_EQ(g->delayMs(), 2500 - 3 * 200);
  EXPECT_EQ(g->stayMs(), 2000 - 3 * 200);
}

TEST(HideAndSeek, TheDragonStaysUprightAndFacesTheSpotsLean) {
  struct Case {
    const char* hider;
    float spotRotation;
    bool mirrored;
    float rotation;
  } cases[] = {{"Dragon", 35, true, 0}, {"Dragon", 340, false, 0}, {"WOBBET29", 340, false, 340}};
  PuzzleWorld w(hideAndSeek());
  auto* g = sceneOf<HideAndSeekGame>(w);
  ASSERT_NE(g, nullptr);
  for (const Case& c : cases) {
    HideAndSeekGame::Hider* h = nullptr;
    for (auto& x : g->hiders())
      if (x.id == c.hider) h = &x;
    ASSERT_NE(h, nullptr);
    HideAndSeekGame::Spot& spot = g->spots().front();
    spot.rotation = c.spotRotation;
    g->setWobbet(spot, *h);
    w.app().advance(300);
    EXPECT_EQ(h->obj->xScale < 0, c.mirrored) << c.hider << " at " << c.spotRotation;
    EXPECT_GT(h->obj->yScale, 0);
    EXPECT_FLOAT_EQ(h->obj->rotation, c.rotation) << c.hider << " at " << c.spotRotation;
    EXPECT_NEAR(std::fabs(h->obj->yScale) * h->obj->height(), 200, 0.5);
    h->obj->isVisible = false;
  }
}

// --- Balloons ---------------------------------------------------------------

puzzletest::PuzzleOptions balloons() {
  return {"REWARD04", "", DragonBalloonsGame::sceneName, false, "en_rew"};
}

struct BalloonPlay {
  PuzzleWorld w{balloons()};
  DragonBalloonsGame* g = sceneOf<DragonBalloonsGame>(w);
  double playAt = 0;
  // Until play, with no balloons of the game's own.
  void start() {
    ASSERT_NE(g, nullptr);
    g->autoSpawn = false;
    ASSERT_TRUE(w.app().runUntil([&] { return g->playing(); }, 5000));
    playAt = w.app().engine().nowMs();
  }
  // Caught at once through the dragon's contact.
  DragonBalloonsGame::Balloon& catchOne(bool special = false) {
    auto& b = g->createBalloon(special ? "b0.png" : "b1.png", special);
    g->onContact(*b.obj);
    return b;
  }
  // Until the weather is `phase` (it turns every 3 s of play).
  void weather(int phase) {
    ASSERT_TRUE(w.app().runUntil([&] { return g->weather() == phase; }, 10000));
  }
};

TEST(DragonBalloons, HitsCostNothingInClearWeatherOrUnderMagic) {
  struct Case {
    int weather;
    bool magic, bird;
    int penalty;
  } cases[] = {{DragonBalloonsGame::clear, false, true, 0},   {DragonBalloonsGame::clear, false, false, 0},
               {DragonBalloonsGame::drizzle, true, true, 0},  {DragonBalloonsGame::storm, true, false, 0},
               {DragonBalloonsGame::drizzle, false, true, 3}, {DragonBalloonsGame::drizzle, false, false, 3},
               {DragonBalloonsGame::storm, false, true, 3},   {DragonBalloonsGame::storm, false, false, 5}};
  for (const Case& c : cases) {
    BalloonPlay p;
    p.start();
    for (int i = 0; i < 6; ++i) p.catchOne();
    if (c.weather != DragonBalloonsGame::clear) p.weather(c.weather);
    if (c.magic) p.catchOne(true);
    const int before = p.g->shownScore();
    eng::DisplayObject& obstacle =
        c.bird ? static_cast<eng::DisplayObject&>(*p.g->pterodactyl()) : *p.g->rainCloud();
    ASSERT_TRUE(p.g->physics().hasBody(obstacle));
    p.g->onContact(obstacle);
    p.g->onContact(obstacle);  // a second report of the same contact is not heard
    EXPECT_FALSE(p.g->physics().hasBody(obstacle)) << "until it re-enters";
    EXPECT_EQ(p.g->shownScore(), before - c.penalty) << c.weather << c.magic << c.bird;
    EXPECT_FLOAT_EQ(p.g->scrollSpeed(), c.penalty ? 8.75f : 7);
    p.w.app().advance(400);
    int lost = 0;
    for (auto* b : p.g->caught()) lost += b->isLost;
    EXPECT_EQ(lost, c.penalty);
    EXPECT_EQ(p.g->canCatch(), c.penalty == 0);
  }
}

TEST(DragonBalloons, APenaltyLargerThanTheBunchTakesAllAndStopsAtZero) {
  BalloonPlay p;
  p.start();
  p.catchOne();
  p.catchOne();
  p.weather(DragonBalloonsGame::drizzle);
  p.g->onContact(*p.g->pterodactyl());
  EXPECT_EQ(p.g->shownScore(), 0);
  p.w.app().advance(400);
  for (auto* b : p.g->caught()) EXPECT_TRUE(b->isLost);
  // Recovering: a balloon touched now is not caught and flies on.
  auto& b = p.g->createBalloon("b2.png", false);
  p.g->onContact(*b.obj);
  EXPECT_FALSE(b.isTaken);
  EXPECT_EQ(p.g->shownScore(), 0);
  // A hit at score 0 records nothing.
  p.weather(DragonBalloonsGame::storm);
  p.g->onContact(*p.g->rainCloud());
  EXPECT_EQ(p.g->answers().incorrectAnswers(), 1);
  EXPECT_EQ(p.g->answers().playerScore(), 0) << "2 right, then a wrong worth 3";
}

TEST(DragonBalloons, EachHitAndRecoveryLeavesTheScrollSlower) {
  BalloonPlay p;
  p.start();
  p.weather(DragonBalloonsGame::drizzle);
  p.g->onContact(*p.g->pterodactyl());
  EXPECT_FLOAT_EQ(p.g->scrollSpeed(), 8.75f);
  p.w.app().advance(1520);
  EXPECT_FLOAT_EQ(p.g->scrollSpeed(), 6.5625f);
  EXPECT_TRUE(p.g->canCatch());
  EXPECT_FLOAT_EQ(p.g->dragon()->alpha, 1);
}

TEST(DragonBalloons, MagicEndsSevenSecondsAfterTheFirstSpecial) {
  BalloonPlay p;
  p.start();
  p.catchOne(true);
  p.w.app().advance(3000);
  p.catchOne(true);
  EXPECT_FLOAT_EQ(p.g->pterodactyl()->alpha, 0.4f);
  p.w.app().advance(4020);
  EXPECT_FALSE(p.g->magic());
  EXPECT_FLOAT_EQ(p.g->pterodactyl()->alpha, 1);
}

TEST(DragonBalloons, TheButtonsSteerWithinTheScreenAndACancelledPressStops) {
  BalloonPlay p;
  p.start();
  auto& input = p.w.app().engine().input();
  const auto& vp = constants().viewDefs.viewPort;
  struct Case {
    const char* button;
    float edge;
  } cases[] = {{"dragonBalloons.down", static_cast<float>(vp.originY + vp.height) - 88},
               {"dragonBalloons.up", static_cast<float>(vp.originY) + 88}};
  int64_t id = 900;
  for (const Case& c : cases) {
    const eng::Bounds b = p.w.find(c.button)->contentBounds();
    const float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    input.touch(eng::TouchPhase::Began, ++id, x, y, p.w.app().engine().nowMs());
    p.w.app().advance(3000);
    EXPECT_FLOAT_EQ(p.g->dragon()->y, c.edge) << c.button;
    input.touch(eng::TouchPhase::Cancelled, id, x, y, p.w.app().engine().nowMs());
    p.w.app().advance(20);
    EXPECT_EQ(p.g->steering(), 0) << c.button;
  }
}

TEST(DragonBalloons, ABalloonTheDragonTouchesIsCaughtOnce) {
  BalloonPlay p;
  p.start();
  auto& b = p.g->createBalloon("b3.png", false);
  const auto* d = p.g->dragon();
  // Onto the dragon's body, where the next step reports the contact.
  b.obj->setPosition(d->x + 0.5f * 196 * 1.5f, d->y - 26);
  p.w.app().advance(200);
  EXPECT_TRUE(b.isTaken);
  EXPECT_EQ(p.g->shownScore(), 1);
  EXPECT_EQ(b.obj->parent(), p.g->bunch());
  EXPECT_EQ(p.g->answers().correctAnswers(), 1);
}

// Caught balloons gather over the dragon's back, clear of its head in the
// front half, on a wide window too.
TEST(DragonBalloons, CaughtBalloonsStayOffTheDragonsHead) {
  puzzletest::PuzzleOptions o = balloons();
  o.pixelWidth = 1280;
  o.pixelHeight = 800;
  o.pictures = [](const std::string& res) {
    for (int i = 0; i <= 8; ++i)
      fixtures::writePng(res + "/assets/img/dragon-balloons/b" + std::to_string(i) + ".png", 72, 120);
  };
  PuzzleWorld w(o);
  auto* g = sceneOf<DragonBalloonsGame>(w);
  ASSERT_NE(g, nullptr);
  g->autoSpawn = false;
  ASSERT_TRUE(w.app().runUntil([&] { return g->playing(); }, 5000));
  for (int i = 0; i < 6; ++i) g->onContact(*g->createBalloon("b1.png", false).obj);
  w.app().advance(800);  // into the bunch
  const eng::Bounds d = g->dragon()->contentBounds();
  const float front = (d.xMin + d.xMax) / 2;
  const auto& sc = constants().viewDefs.screen;
  ASSERT_EQ(g->caught().size(), 6u);
  for (auto* b : g->caught()) {
    const eng::Bounds bb = b->obj->contentBounds();
    EXPECT_LE(bb.xMax, front);
    EXPECT_GE(bb.xMin, static_cast<float>(sc.originX));
  }
}

TEST(DragonBalloons, PlayedToItsEndStoresOneRightAnswerPerCatchAndNoNotice) {
  BalloonPlay p;
  p.start();
  for (int i = 0; i < 4; ++i) p.catchOne();
  p.weather(DragonBalloonsGame::drizzle);
  p.g->onContact(*p.g->pterodactyl());
  ASSERT_TRUE(p.w.app().runUntil([&] { return p.g->ended(); }, 61000));
  EXPECT_NEAR(p.w.app().engine().nowMs() - p.playAt, 60000, 50);
  EXPECT_FALSE(p.w.noticeShown("dragonBalloons", "notice_win.png"));
  EXPECT_FALSE(p.w.noticeShown("dragonBalloons", "notice_gt.png"));
  const auto results = p.w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].playingTime, 60);
  EXPECT_EQ(results[0].correctAnswers, 4);
  // Our hit, and any the pterodactyl made on its own.
  EXPECT_GE(results[0].incorrectAnswers, 1);
  EXPECT_EQ(results[0].incorrectAnswers, p.g->answers().incorrectAnswers());
  EXPECT_TRUE(p.w.answerRows().empty());
  EXPECT_TRUE(p.w.leadsToResultScreen());
}

// With 5 s left the music fades to a tenth of its volume.
TEST(DragonBalloons, TheMusicFadesWithFiveSecondsLeft) {
  puzzletest::PuzzleOptions o = balloons();
  o.pictures = [](const std::string& res) {
    // One long track under every name the game may draw.
    const std::string dir = res + "/assets/audio/racing-tracks/";
    const auto& tracks = constants().musicFiles.racing_tracks;
    ASSERT_TRUE(fixtures::writeWav(dir + tracks.front(), 64000, 330));
    for (size_t i = 1; i < tracks.size(); ++i) std::filesystem::create_hard_link(dir + tracks.front(), dir + tracks[i]);
  };
  PuzzleWorld w(o);
  auto* g = sceneOf<DragonBalloonsGame>(w);
  ASSERT_NE(g, nullptr);
  g->autoSpawn = false;
  ASSERT_TRUE(w.app().runUntil([&] { return g->playing(); }, 5000));
  const double playAt = w.app().engine().nowMs();
  const int channel = g->musicChannel();
  ASSERT_NE(channel, 0);
  auto& audio = w.app().engine().audio();
  ASSERT_TRUE(audio.isPlaying(channel));
  // The channel's volume is where the fade leads.
  w.app().advance(54900);
  EXPECT_FLOAT_EQ(audio.volume(channel), 1);
  w.app().advance(55000 + 200 - (w.app().engine().nowMs() - playAt));
  EXPECT_FLOAT_EQ(audio.volume(channel), 0.1f);
  EXPECT_TRUE(audio.isPlaying(channel)) << "a fade, not a stop";
}

TEST(DragonBalloons, PlayStartsWhenTheCountWouldHaveEndedWithoutItsSound) {
  struct Case {
    bool sound;
    double startsAfter;  // ms after the scene shows
  } cases[] = {{true, 3400}, {false, 3500}};
  for (const Case& c : cases) {
    puzzletest::PuzzleOptions o = balloons();
    o.countSound = c.sound;
    PuzzleWorld w(o);
    const double shown = w.app().engine().nowMs();
    auto* g = sceneOf<DragonBalloonsGame>(w);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(w.app().runUntil([&] { return g->playing(); }, 5000)) << c.sound;
    EXPECT_NEAR(w.app().engine().nowMs() - shown, c.startsAfter, 40) << c.sound;
  }
}

}  // namespace

namespace {

// Removed mid-play, with a magic end, a recovery, top-ups and stays pending,
// the scene cancels its own timers: a scene taken down without being hidden
// first (as the app's end takes every scene down) leaves none behind to come
// due later.
TEST(RewardGames, LeavingMidPlayLeavesNoTimerBehind) {
  for (const auto& o : {hideAndSeek(), balloons()}) {
    SCOPED_TRACE(o.scene);
    PuzzleWorld w(o);
    w.untilPlay();
    if (auto* g = sceneOf<DragonBalloonsGame>(w)) {
      g->autoSpawn = false;
      ASSERT_TRUE(w.app().runUntil([&] { return g->weather() == DragonBalloonsGame::drizzle; }, 5000));
      g->onContact(*g->pterodactyl());
      g->onContact(*g->createBalloon("b0.png", true).obj);
      w.app().advance(700);  // the lost balloons have gone; the recovery and the magic wait
    } else if (auto* h = sceneOf<HideAndSeekGame>(w)) {
      // A hider up and staying, the next top-up waiting, nothing popping.
      ASSERT_TRUE(w.app().runUntil(
          [&] {
            bool up = false;
            for (auto& x : h->hiders()) {
              if (x.isPoppingUp || x.isPoppingOut) return false;
              up |= x.obj->isVisible;
            }
            return up;
          },
          5000));
    }
    eng::Scene* scene = w.app().engine().composer().current();
    ASSERT_NE(scene, nullptr);
    const eng::LifeToken life = scene->token();
    ASSERT_GT(w.app().engine().timers().count(life), 0u);
    w.app().engine().composer().removeScene(o.scene);
    EXPECT_EQ(w.app().engine().timers().count(life), 0u);
    w.app().advance(8000);
    EXPECT_EQ(w.app().engine().errorCount(), 0u);
    EXPECT_TRUE(w.results().empty());
  }
}

}  // namespace
