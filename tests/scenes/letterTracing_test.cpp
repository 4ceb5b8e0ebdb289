// The tracing scene traces the category's letter twice and hands over to the
// snack game; the developer scenes trace a pool in turn and record strokes.
#include "scenes/letterTracing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../tools/demo/contentDb.h"
#include "app/constants.h"
#include "app/globals.h"
#include "classes/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/dragons.h"
#include "engine/Engine.h"
#include "engine/SnapshotCanvas.h"
#include "scenes/tracingFixture.h"
#include "support/AppFixture.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/fixtures.h"
#include "support/gameStart.h"

namespace tf = tracingFixture;

namespace {

// The app started on the demo content database, whose "Letter Snack" (L201)
// asks for "A" first; the snack game after it is a stand-in.
class TracingWorld {
 public:
  explicit TracingWorld(const std::string& strokes = tf::twoStrokes, bool music = true) {
    const std::string res = app_.resources(), docs = app_.documents();
    EXPECT_TRUE(demo::writeResourceDatabases(res, 1));
    EXPECT_TRUE(fixtures::copyComponentArt(res, docs));
    EXPECT_TRUE(tf::writeLetter(res, "Au", strokes));
    for (const char* sheet : dragons::sheets)
      EXPECT_TRUE(fixtures::writePng(docs + "/assets/sprites/dragons/" + sheet, 196 * 12, 176, 0x60a0e0ffu));
    for (const char* s : {"assets/audio/racing-tracks/music2.mp3", "assets/audio/letter-tracing/TR_Au.mp3"})
      fixtures::writeWav(res + "/" + s, 300);
    fixtures::writeWav(res + "/assets/audio/magic-bell-sfx.mp3", 3000);  // still ringing when a drag ends
    server_.serveFolder("/", serverRoot_.path());
    EXPECT_TRUE(testsupport::startForGames(app_, server_));
    composer().registerScene("scenes.wobbetSnack", [] { return std::make_unique<testsupport::StubScene>(); });
    auto id = userDataService().createUser("Ada", "pig");
    EXPECT_TRUE(id);
    if (id && !music)
      userDataService().setUserPref(UserDataService::childKey(UserDataService::prefs.music, *id), "0");
    PersistentData& game = persistentData().sub("selectedGame");
    game.set("course", "en_read");
    game.set("category", "L201");
    game.set("template", "E1");
    game.set("gameOverride", constants().gameOverride.Quest);
    sceneManager().gotoScene("scenes.letterTracing", "scenes.setPlayerName");
    EXPECT_TRUE(app_.runUntil(
        [&] { return now() == "scenes.letterTracing" || now() == "scenes.wobbetSnack"; }, 20000));
  }
  ~TracingWorld() { resetGlobals(); }

  eng::Composer& composer() { return app_.engine().composer(); }
  std::string now() { return composer().currentName(); }
  LetterTracingScene* scene() {
    return dynamic_cast<LetterTracingScene*>(composer().getScene("scenes.letterTracing"));
  }
  void trace(TraceLetter& l) {
    for (const auto& s : l.points()) app_.drag(tf::along(s));
  }
  testsupport::HeadlessApp& app() { return app_; }
  int playing() {
    int n = 0;
    for (int ch = 1; ch <= eng::Audio::channelCount; ++ch) n += app_.engine().audio().isPlaying(ch);
    return n;
  }

 private:
  testsupport::TempDir serverRoot_;
  testsupport::LoopbackServer server_;
  testsupport::HeadlessApp app_;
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

TEST(LetterTracingDemo, PoolsOfKeys) {
  const auto numbers = LetterTracingDemoScene::poolKeys("numbers");
  ASSERT_EQ(numbers.size(), 10u);
  EXPECT_EQ(numbers.front(), "0");
  EXPECT_EQ(numbers.back(), "9");
  const auto letters = LetterTracingDemoScene::poolKeys("letters");
  ASSERT_EQ(letters.size(), 26u);
  EXPECT_EQ(letters.front(), "a");
  const auto upper = LetterTracingDemoScene::poolKeys("lettersUp");
  ASSERT_EQ(upper.size(), 26u);
  EXPECT_EQ(upper.front(), "Au");
  EXPECT_EQ(upper.back(), "Zu");
  EXPECT_TRUE(LetterTracingDemoScene::poolKeys("other").empty());
}

namespace {
// The demo of the digits, whose keys have one-point strokes except those missing.
LetterTracingDemoScene* openDigitsDemo(testsupport::AppFixture& app, const std::string& missing = {}) {
  for (char c = '0'; c <= '9'; ++c) {
    if (missing.find(c) != std::string::npos) continue;
    EXPECT_TRUE(tf::writeLetter(app.resources(), std::string(1, c), R"([[{"x":0,"y":0}]])"));
  }
  constants().lettersPool = "numbers";
  app.engine().composer().registerScene("scenes.demoSelect",
                                        [] { return std::make_unique<testsupport::StubScene>(); });
  return dynamic_cast<LetterTracingDemoScene*>(app.engine().composer().gotoScene("scenes.letterTracingDemo"));
}
}  // namespace

TEST(LetterTracingDemo, GoesRoundThePoolAndBuildsNothingOnceLeft) {
  testsupport::AppFixture app;
  auto* demo = openDigitsDemo(app);
  ASSERT_TRUE(demo && demo->letter());
  // A one-point stroke is traced by any touch: each tap finishes a key.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(demo->index(), i);
    EXPECT_EQ(demo->letter()->key(), std::string(1, static_cast<char>('0' + i - 1)));
    app.tapAt(700, 500);
    app.advance(3600);
  }
  EXPECT_EQ(demo->index(), 1);  // after 9 comes 0
  EXPECT_EQ(demo->letter()->key(), "0");
  // Left during the pause after a completion: no further letter.
  app.tapAt(700, 500);
  TraceLetter* last = demo->letter();
  const eng::LifeToken life = demo->token();
  app.tap(*app.find("letterTracingDemo.back"));
  EXPECT_TRUE(
      app.runUntil([&] { return app.engine().composer().currentName() == "scenes.demoSelect"; }, 3000));
  app.advance(4000);
  EXPECT_TRUE(life.expired() || demo->letter() == last);
  EXPECT_EQ(app.engine().errorCount(), 0u);
}

TEST(LetterTracingDemo, AKeyWithoutAStrokeFileIsPassedOver) {
  testsupport::AppFixture app;
  auto* demo = openDigitsDemo(app, "03");  // no stroke files for "0" and "3"
  ASSERT_TRUE(demo && demo->letter());
  std::string order;
  for (int i = 0; i < 10; ++i) {
    order += demo->letter()->key();
    app.tapAt(700, 500);
    app.advance(3600);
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
