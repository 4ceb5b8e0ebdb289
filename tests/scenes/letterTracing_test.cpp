// The tracing scene traces the category's letter twice and hands over to the
// snack game; the developer scenes trace a pool in turn and record strokes.
#include "scenes/letterTracing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "base/constants.h"
#include "app/AppServices.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/dragons.h"
#include "engine/Engine.h"
#include "engine/SnapshotCanvas.h"
#include "scenes/tracingFixture.h"
#include "support/AppFixture.h"
#include "gameFixture.h"
#include "support/HeadlessApp.h"

namespace tf = tracingFixture;

namespace {

// The app started on the demo content database, whose "Letter Snack" (L201)
// asks for "A" first; the snack game after it is a stand-in.
gametest::GameOptions tracingOptions(const std::string& strokes, bool music) {
  gametest::GameOptions o;
  o.scene = "scenes.letterTracing";
  o.category = "L201";
  o.course = "en_read";
  o.templateCode = "E1";
  o.music = music;
  o.alsoEndsOn = {"scenes.wobbetSnack"};
  o.files = [strokes](const std::string& res, const std::string& docs, const std::string&) {
    EXPECT_TRUE(tf::writeLetter(res, "Au", strokes));
    for (const char* sheet : dragons::sheets)
      EXPECT_TRUE(fixtures::writePng(docs + "/assets/sprites/dragons/" + sheet, 196 * 12, 176, 0x60a0e0ffu));
    for (const char* s : {"assets/audio/racing-tracks/music2.mp3", "assets/audio/letter-tracing/TR_Au.mp3"})
      fixtures::writeWav(res + "/" + s, 300);
    fixtures::writeWav(res + "/assets/audio/magic-bell-sfx.mp3", 3000);  // still ringing when a drag ends
  };
  o.beforeOpen = [](gametest::GameWorld& w) {
    w.app().engine().composer().registerScene("scenes.wobbetSnack",
                                              [] { return std::make_unique<testsupport::StubScene>(); });
  };
  return o;
}

class TracingWorld : public gametest::GameWorld {
 public:
  explicit TracingWorld(const std::string& strokes = tf::twoStrokes, bool music = true)
      : GameWorld(tracingOptions(strokes, music)) {}

  eng::Composer& composer() { return app().engine().composer(); }
  std::string now() { return composer().currentName(); }
  LetterTracingScene* scene() {
    return dynamic_cast<LetterTracingScene*>(composer().getScene("scenes.letterTracing"));
  }
  void trace(TraceLetter& l) {
    for (const auto& s : l.points()) app().drag(tf::along(s));
  }
  int playing() { return playingChannels(); }
};

}  // namespace

TEST(LetterTracingScene, TracesTheLetterTwiceThenHandsOverToTheSnackGame) {
  TracingWorld w;
  ASSERT_EQ(w.now(), "scenes.letterTracing");
  LetterTracingScene* s = w.scene();
  ASSERT_TRUE(s && s->letter());
  EXPECT_EQ(s->key(), "Au");
  TraceLetter* first = s->letter();
  w.trace(*first);
  EXPECT_TRUE(first->finished());
  ASSERT_TRUE(w.app().find("letterTracing.host1"));
  EXPECT_FALSE(s->lastTracing());
  // Touches in the celebration change nothing, here or on the next letter.
  w.app().drag(tf::along(first->points()[0]));
  w.app().advance(1000);
  eng::DisplayObject* host = w.app().find("letterTracing.host1");
  EXPECT_NEAR(host->x, constants().viewDefs.screen.originX + 147, 1);
  EXPECT_NEAR(host->y, 132, 1);
  w.app().advance(1600);
  TraceLetter* second = s->letter();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->segmentIdx(), 1);
  EXPECT_TRUE(second->userPoints().empty());
  EXPECT_TRUE(s->lastTracing());
  EXPECT_EQ(s->tracingsLeft(), 1);

  w.trace(*second);
  EXPECT_TRUE(second->finished());
  eng::DisplayObject* host2 = w.app().find("letterTracing.host2");
  ASSERT_TRUE(host2);
  EXPECT_LT(host2->xScale, 0);  // the second host is mirrored
  // The finger's last frames came after the completion: 2.5 s after it, not after the lift.
  w.app().advance(1800);
  EXPECT_EQ(w.now(), "scenes.letterTracing");
  EXPECT_TRUE(w.app().runUntil([&] { return w.now() == "scenes.wobbetSnack"; }, 3000));
}

TEST(LetterTracingScene, WithTheMusicOffOnlyTheCompletionSounds) {
  for (bool music : {true, false}) {
    TracingWorld w(tf::twoStrokes, music);
    ASSERT_EQ(w.now(), "scenes.letterTracing");
    // The music loops and the prompt speaks, or neither.
    EXPECT_EQ(w.playing(), music ? 2 : 0) << music;
    w.app().advance(1000);
    EXPECT_EQ(w.playing(), music ? 1 : 0) << music;
    w.trace(*w.scene()->letter());
    EXPECT_EQ(w.playing(), music ? 2 : 1) << music;  // the bell
  }
}

TEST(LetterTracingScene, AMalformedStrokeFileMovesOnToTheSnackGame) {
  TracingWorld w(R"([[{"x":0}]])");
  EXPECT_TRUE(w.app().runUntil([&] { return w.now() == "scenes.wobbetSnack"; }, 5000));
}

// Developer tools ------------------------------------------------------------

namespace {

// The tracing demo on the pool, with a one-point stroke file for each of `keys`.
struct DemoRun {
  testsupport::AppFixture app;
  LetterTracingDemoScene* demo = nullptr;
  DemoRun(const std::string& pool, const std::vector<std::string>& keys) {
    for (const auto& k : keys) EXPECT_TRUE(tf::writeLetter(app.resources(), k, R"([[{"x":0,"y":0}]])"));
    constants().lettersPool = pool;
    app.engine().composer().registerScene("scenes.demoSelect",
                                          [] { return std::make_unique<testsupport::StubScene>(); });
    demo = dynamic_cast<LetterTracingDemoScene*>(app.engine().composer().gotoScene("scenes.letterTracingDemo"));
  }
  // A one-point stroke is traced by any touch: each tap finishes a key.
  void finishKey() {
    app.tapAt(700, 500);
    app.advance(3600);
  }
};

}  // namespace

// Each pool starts at its first key and goes on in its order; an unknown
// pool shows no letter.
TEST(LetterTracingDemo, PoolsOfKeys) {
  struct Case {
    const char* pool;
    std::vector<std::string> keys;
  };
  for (const Case& c : {Case{"numbers", {"0", "1", "2"}}, Case{"letters", {"a", "b", "c"}},
                        Case{"lettersUp", {"Au", "Bu", "Cu"}}}) {
    DemoRun r(c.pool, c.keys);
    ASSERT_TRUE(r.demo && r.demo->letter()) << c.pool;
    for (const auto& k : c.keys) {
      EXPECT_EQ(r.demo->letter()->key(), k) << c.pool;
      r.finishKey();
    }
  }
  DemoRun none("other", {"0"});
  ASSERT_TRUE(none.demo);
  EXPECT_EQ(none.demo->letter(), nullptr);
}

TEST(LetterTracingDemo, GoesRoundThePoolAndBuildsNothingOnceLeft) {
  std::vector<std::string> digits;
  for (char c = '0'; c <= '9'; ++c) digits.emplace_back(1, c);
  DemoRun r("numbers", digits);
  auto& app = r.app;
  LetterTracingDemoScene* demo = r.demo;
  ASSERT_TRUE(demo && demo->letter());
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(demo->index(), i);
    EXPECT_EQ(demo->letter()->key(), digits[static_cast<size_t>(i - 1)]);
    r.finishKey();
  }
  EXPECT_EQ(demo->index(), 1);  // after 9 comes 0
  EXPECT_EQ(demo->letter()->key(), "0");
  // Left in the very frame in which the pause after a completion ends: the
  // scene goes, and builds no further letter on its way out.
  eng::Engine& e = app.engine();
  const auto touch = [&](eng::TouchPhase phase, float x, float y) { e.input().touch(phase, 99, x, y, e.nowMs()); };
  const eng::LifeToken life = demo->token();
  ASSERT_EQ(e.timers().count(life), 0u);
  // The pause is the scene's one timer: it runs from the frame it was made in.
  double completedAt = -1;
  const auto madeYet = [&] {
    if (completedAt < 0 && e.timers().count(life) > 0) completedAt = e.nowMs();
  };
  touch(eng::TouchPhase::Began, 700, 500);
  madeYet();
  e.step();
  madeYet();
  touch(eng::TouchPhase::Ended, 700, 500);
  madeYet();
  for (int i = 0; i < 120 && completedAt < 0; ++i) {
    e.step();
    madeYet();
  }
  ASSERT_GE(completedAt, 0);
  ASSERT_EQ(e.timers().count(life), 1u);
  TraceLetter* last = demo->letter();
  const int index = demo->index();
  while (e.nowMs() + 1000.0 / 60 < completedAt + 3500 - 0.5) e.step();
  ASSERT_EQ(e.timers().count(life), 1u) << "the pause has not ended yet";
  const eng::Bounds b = app.find("letterTracingDemo.back")->contentBounds();
  TraceLetter* seen = last;
  int seenIndex = index;
  bool looked = false;
  const int listener = e.addFrameListener([&] {
    if (looked || life.expired()) return;
    looked = true;
    seen = demo->letter();
    seenIndex = demo->index();
  });
  touch(eng::TouchPhase::Began, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  touch(eng::TouchPhase::Ended, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  e.step();
  e.removeFrameListener(listener);
  ASSERT_TRUE(looked);
  EXPECT_EQ(seen, last);
  EXPECT_EQ(seenIndex, index);
  EXPECT_TRUE(app.runUntil([&] { return e.composer().currentName() == "scenes.demoSelect"; }, 3000));
  app.advance(4000);
  EXPECT_EQ(e.errorCount(), 0u);
}

TEST(LetterTracingDemo, AKeyWithoutAStrokeFileIsPassedOver) {
  DemoRun r("numbers", {"1", "2", "4", "5", "6", "7", "8", "9"});  // no stroke files for "0" and "3"
  LetterTracingDemoScene* demo = r.demo;
  ASSERT_TRUE(demo && demo->letter());
  std::string order;
  for (int i = 0; i < 10; ++i) {
    order += demo->letter()->key();
    r.finishKey();
    ASSERT_TRUE(demo->letter());
  }
  EXPECT_EQ(order, "1245678912");
  EXPECT_EQ(demo->index(), 5);  // "4"
}

TEST(LetterTracingMaker, WritesTheStrokesThatTheTracerThenCompletes) {
  testsupport::AppFixture app;
  ASSERT_TRUE(tf::writeLetter(app.resources(), "Au", tf::twoStrokes));
  const std::string file = app.documents() + "/assets/Au-e.json";

  // Without a chosen key, and with nothing drawn, nothing is written.
  constants().tchar = "";
  auto* maker =
      dynamic_cast<LetterTracingMakerScene*>(app.engine().composer().gotoScene("scenes.letterTracingMaker"));
  ASSERT_TRUE(maker);
  app.drag(tf::along(tf::strokesOf(tf::twoStrokes)[0], 1.5f));
  EXPECT_FALSE(maker->save());
  EXPECT_FALSE(std::filesystem::exists(file));
  app.engine().composer().removeScene("scenes.letterTracingMaker");

  constants().tchar = "Au";
  maker =
      dynamic_cast<LetterTracingMakerScene*>(app.engine().composer().gotoScene("scenes.letterTracingMaker"));
  ASSERT_TRUE(maker);
  EXPECT_FALSE(maker->save());  // nothing drawn yet
  EXPECT_FALSE(std::filesystem::exists(file));
  app.tap(*app.find("letterTracingMaker.art"));  // a tap is a stroke of one point, written like any other
  ASSERT_TRUE(maker->save());
  ASSERT_EQ(tf::strokesOf(*eng::files::readFile(file)).size(), 1u);
  EXPECT_EQ(tf::strokesOf(*eng::files::readFile(file))[0].size(), 1u);

  // Drawn slowly: the first two points are kept however close, then 10 units apart.
  const auto fixture = tf::strokesOf(tf::twoStrokes);
  app.drag(tf::along(fixture[0], 1.5f, 3));
  const TraceLetter::Stroke& drawn = maker->strokes().back();
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_LT(std::hypot(drawn[1].x - drawn[0].x, drawn[1].y - drawn[0].y), 10);
  for (size_t i = 2; i < drawn.size(); ++i)
    EXPECT_GT(std::hypot(drawn[i].x - drawn[i - 1].x, drawn[i].y - drawn[i - 1].y), 10) << i;
  EXPECT_NEAR(drawn.front().y, -100, 0.5f);  // in the art's own units
  ASSERT_TRUE(maker->save());
  EXPECT_EQ(tf::strokesOf(*eng::files::readFile(file)).size(), 2u);
  app.advance(500);
  EXPECT_TRUE(app.find("letterTracingMaker.hand")->isVisible);  // the replay stays on its last step

  app.drag(tf::along(fixture[1], 1.5f));
  ASSERT_TRUE(maker->save());  // the second file holds all strokes
  const std::string written = *eng::files::readFile(file);
  ASSERT_EQ(tf::strokesOf(written).size(), 3u);

  // Placed with the letter files, the tracer completes it.
  ASSERT_TRUE(eng::files::writeFile(
      app.resources() + "/" + constants().assetsDir.letter_tracing + "data/Au-e.json", written));
  auto letter = TraceLetter::create("Au");
  ASSERT_TRUE(letter);
  TraceLetter* l = app.engine().stage().insert(std::move(letter));
  int done = 0;
  app.engine().composer().removeScene("scenes.letterTracingMaker");
  app.engine().input().addRuntimeTouchListener(
      [&](const eng::TouchEvent& e) { return l->touchListener(e, [&] { ++done; }); });
  for (const auto& s : l->points()) app.drag(tf::along(s));
  EXPECT_EQ(done, 1);
  constants().tchar.clear();
}
