// The frame every game scene is built on, through a small game of its own:
// intro, countdown, play from 3500 ms after it starts, the clock, the stored
// result, the notices, and nothing of the game once it has ended.
#include "scenes/GameFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "components/CountDownSprite.h"
#include "gameFixture.h"

namespace {

constexpr const char* frameScene = "scenes.testFrameGame";

struct FrameSetup {
  GameFrameOptions frame;
  int seconds = 5;
  std::optional<bool> won;
  int rights = 2;  // right answers given as play begins
};

// A game of nothing: `rights` right answers at the start, the clock, and the
// end when it runs out.
class FrameGame : public GameFrame {
 public:
  explicit FrameGame(const FrameSetup& s) : GameFrame(s.frame), setup_(s) {}
  using GameFrame::endGame;
  using GameFrame::guard;
  using GameFrame::after;
  double playStartedAt = -1;

 protected:
  void buildGame(eng::Group& game) override {
    game.alpha = 0;
    game.add<eng::Rect>(100.f, 100.f);
  }
  void startPlay() override {
    playStartedAt = now();
    for (int i = 0; i < setup_.rights; ++i) answers().addAnswer(nullptr, true, 500);
    startClock(setup_.seconds);
  }
  void timeUp() override { endGame(std::round(playMs() / 1000), setup_.won); }

 private:
  FrameSetup setup_;
};

FrameSetup basicFrame() {
  FrameSetup s;
  s.frame.sceneName = frameScene;
  s.frame.namePrefix = "frame";
  s.frame.intro = false;
  s.frame.timeFontSize = 40;
  s.frame.scoreFontSize = 40;
  return s;
}

struct FrameWorld {
  explicit FrameWorld(const FrameSetup& s, bool music = true, const std::string& course = "en_read",
                      std::function<void(gametest::GameWorld&)> more = {})
      : w(options(s, music, course, std::move(more))) {}

  static gametest::GameOptions options(const FrameSetup& s, bool music, const std::string& course,
                                       std::function<void(gametest::GameWorld&)> more) {
    gametest::GameOptions o;
    o.scene = frameScene;
    o.category = "BG101";
    o.templateCode = "P3";
    o.course = course;
    o.music = music;
    o.beforeOpen = [s, more](gametest::GameWorld& w) {
      w.app().engine().composer().registerScene(frameScene, [s] { return std::make_unique<FrameGame>(s); });
      w.app().engine().audio().keepPlayLog = true;
      if (more) more(w);
    };
    return o;
  }
  FrameGame* game() { return w.scene<FrameGame>(); }
  bool heard(const std::string& file) {
    for (const auto& p : w.app().engine().audio().playLog)
      if (p.path.ends_with(file)) return true;
    return false;
  }
  gametest::GameWorld w;
};

TEST(GameFrame, TheCountdownRunsAtOnceAndPlayBeginsAfter3500Ms) {
  for (const bool music : {true, false}) {
    SCOPED_TRACE(music ? "music on" : "music off");
    FrameWorld f(basicFrame(), music);
    FrameGame* g = f.game();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(f.heard("/assets/audio/game/go321.mp3"));
    EXPECT_TRUE(f.w.find("frame.game") && f.w.find("frame.game")->isVisible);
    f.w.app().advance(300);
    EXPECT_FLOAT_EQ(g->gameGroup()->alpha, 1) << "the game fades in with the countdown";
    ASSERT_TRUE(f.w.app().runUntil([&] { return g->playing(); }, 4000));
    EXPECT_NEAR(g->playStartedAt - f.w.shownAt, 3500, 40);
    EXPECT_EQ(f.heard("/assets/audio/game/bgloop.mp3"), music);
    EXPECT_EQ(g->musicChannel() != 0, music);
  }
  // The music that a game always plays ignores the setting.
  FrameSetup always = basicFrame();
  always.frame.musicAlways = true;
  FrameWorld f(always, false);
  ASSERT_TRUE(f.w.app().runUntil([&] { return f.game()->playing(); }, 4000));
  EXPECT_TRUE(f.heard("/assets/audio/game/bgloop.mp3"));
}

TEST(GameFrame, TheClockEndsPlayAndStoresTheResultOnce) {
  FrameWorld f(basicFrame());
  FrameGame* g = f.game();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(f.w.app().runUntil([&] { return g->playing(); }, 4000));
  EXPECT_EQ(f.w.text("frame.time"), "5");
  f.w.app().advance(1020);
  EXPECT_EQ(f.w.text("frame.time"), "4");
  EXPECT_EQ(g->secondsLeft(), 4);
  ASSERT_TRUE(f.w.app().runUntil([&] { return g->ended(); }, 5000));
  EXPECT_NEAR(f.w.app().engine().nowMs() - g->playStartedAt, 5000, 40);
  EXPECT_EQ(f.w.text("frame.time"), "0");
  EXPECT_FALSE(g->playing());
  const auto results = f.w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].playingTime, 5);
  EXPECT_EQ(results[0].correctAnswers, 2);
  EXPECT_EQ(results[0].category, "BG101");
  // A second end stores nothing more.
  EXPECT_FALSE(g->endGame(5, true).has_value());
  EXPECT_EQ(f.w.results().size(), 1u);
  // The result screen 2000 ms after the end.
  const double end = f.w.app().engine().nowMs();
  ASSERT_TRUE(f.w.leadsToResultScreen());
  EXPECT_NEAR(f.w.app().engine().nowMs() - end, 2000, 150);
}

// The notice: the game's own verdict when it gives one, even when nothing
// could be stored; else the stored mastery, and the great try without
// statistics. It grows in 250 ms and then pulses between 0.8 and 1.
TEST(GameFrame, TheNoticeFollowsTheVerdictAndPulses) {
  struct Case {
    std::optional<bool> won;
    int rights;
    std::string course;
    const char* notice;
  } cases[] = {{true, 2, "en_read", "frame.notice_win.png"},
               {false, 2, "en_read", "frame.notice_gt.png"},
               {std::nullopt, 2, "en_read", "frame.notice_win.png"},  // two right in five seconds: mastered
               {std::nullopt, 0, "en_read", "frame.notice_gt.png"},
               {true, 2, "", "frame.notice_win.png"},
               {std::nullopt, 2, "", "frame.notice_gt.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.notice) + " " + c.course + " " + std::to_string(c.rights));
    FrameSetup s = basicFrame();
    s.won = c.won;
    s.rights = c.rights;
    FrameWorld f(s, true, c.course);
    FrameGame* g = f.game();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(f.w.app().runUntil([&] { return g->ended(); }, 10000));
    eng::DisplayObject* shown = f.w.find(c.notice);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible);
    EXPECT_EQ(g->notice(), shown);
    for (const char* other : {"frame.notice_win.png", "frame.notice_gt.png"}) {
      if (std::string(other) != c.notice) {
        EXPECT_FALSE(f.w.find(other)->isVisible);
      }
    }
    EXPECT_LT(shown->xScale, 0.1f);
    f.w.app().advance(270);
    EXPECT_FLOAT_EQ(shown->xScale, 1);
    float lowest = 1;
    for (int i = 0; i < 60; ++i) {
      f.w.app().engine().step();
      lowest = std::min(lowest, shown->xScale);
      EXPECT_GE(shown->xScale, 0.8f - 1e-4f);
      EXPECT_LE(shown->xScale, 1 + 1e-4f);
    }
    EXPECT_LT(lowest, 0.85f) << "it pulses";
  }
}

// Once ended, the game's delayed work and guarded callbacks do nothing, and
// play cannot begin again.
TEST(GameFrame, NothingOfTheGameRunsOnceItHasEnded) {
  FrameSetup s = basicFrame();
  s.seconds = 60;
  FrameWorld f(s);
  FrameGame* g = f.game();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(f.w.app().runUntil([&] { return g->playing(); }, 4000));
  int ran = 0;
  g->after(500, [&] { ++ran; });
  const auto late = g->guard([&] { ++ran; });
  g->after(100, [&] { ++ran; });
  f.w.app().advance(200);
  EXPECT_EQ(ran, 1);
  ASSERT_TRUE(g->endGame(1, true).has_value());
  f.w.app().advance(600);
  late();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(g->ended());
  EXPECT_FALSE(g->playing());
  EXPECT_EQ(f.w.text("frame.time"), "60") << "the clock stands";
}

// With an intro, the host speaks its clip first; the countdown and its sound
// come when it has finished.
TEST(GameFrame, TheIntroHostSpeaksBeforeTheCountdown) {
  FrameSetup s = basicFrame();
  s.frame.intro = true;
  s.frame.introClip = "SAP92";
  FrameWorld f(s, true, "en_read", [](gametest::GameWorld& w) {
    const std::string docs = w.app().documents();
    const auto& ws = constants().docPath.wobbetSprites;
    for (const auto* t : {&ws.idle, &ws.speaking, &ws.lobbyScreen})
      fixtures::writePng(docs + "/" + fillTemplate(*t, "WOBBET29"), 258, 258);
    fixtures::writeWav(docs + "/" + fillTemplate(constants().docPath.speechAudio, "SAP92"), 2000);
  });
  FrameGame* g = f.game();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(f.heard("/SAP92.mp3"));
  EXPECT_FALSE(f.heard("/go321.mp3"));
  ASSERT_TRUE(f.w.app().runUntil([&] { return f.heard("/go321.mp3"); }, 6000));
  const double countAt = f.w.app().engine().nowMs() - f.w.shownAt;
  EXPECT_GE(countAt, 2000);
  ASSERT_TRUE(f.w.app().runUntil([&] { return g->playing(); }, 4000));
  EXPECT_NEAR(g->playStartedAt - f.w.shownAt, countAt + 3500, 40);
}

}  // namespace
