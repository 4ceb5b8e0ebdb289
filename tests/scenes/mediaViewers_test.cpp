// The book and video viewers through the fake web view: the page that is
// opened, its signals, the stored result and where the child goes next.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/constants.h"
#include "app/AppServices.h"
#include "classes/AdService.h"
#include "classes/GameResultService.h"
#include "classes/Loader.h"
#include "classes/AutopilotService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "base/stateKeys.h"
#include "lib/utils.h"
#include "engine/Files.h"
#include "menuFixture.h"
#include "scenes/mediaViewer.h"

namespace {

using menutest::MenuApp;
using Signal = StorluxFiles::PageSignal;

// The newest fake web view, or null when there is none. The tests rely on the null both ways: they
// wait for it to end while a viewer opens, and expect it again once the viewer has gone.
eng::FakeWebView* page(MenuApp& app) {
  auto& fakes = dynamic_cast<eng::FakeWebViews&>(app.engine().webViews());
  return fakes.last();
}

// Creates the folders before the last '/' and then writes the file, so the path must contain a
// '/'. False if either step fails.
bool put(const std::string& path, const std::string& data) {
  return eng::files::createFolders(path.substr(0, path.rfind('/'))) && eng::files::writeFile(path, data);
}

// The rows come in no stated order, which does not matter here: the tests that read a row first
// assert that there is exactly one.
std::vector<GameResultRecord> results() {
  std::vector<GameResultRecord> out;
  for (const auto& row : appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")) out.push_back(GameResultRecord::fromRow(row));
  return out;
}

// Sets up what the viewer is to play, so it has to run before the change of scene. A missing
// override is written as an empty value, so that one from an earlier call does not linger. The
// challenge flag lives in its own sub-store, not beside the selection.
void select(StateKey key, const std::string& course, const std::string& code, std::optional<int> override,
            bool challenge) {
  auto& sel = appServices().ctx.persistentData->sub(key);
  sel.set("course", course);
  sel.set("category", code);
  sel.set("gameOverride", override ? StoreValue(*override) : StoreValue());
  appServices().ctx.persistentData->sub(state::challenges).set("isChallenge", challenge);
}

// Each case applies one signal to a new record of score 60 and time 30. A good time is taken even
// if it is shorter, while the score only goes up. A bad time refuses the whole signal: score 75
// with -1 seconds leaves 60 and 30. A whole day, 86400 s, is still accepted; 90000 s is not.
TEST(MediaViewer, ProgressKeepsTheBestScoreTakesDecimalSecondsAndRefusesOddPlayingTimes) {
  struct Case {
    const char* what;
    std::optional<int> score;
    double seconds;
    int64_t wantScore;
    double wantTime;
  };
  // Every ordered comparison with NaN is false, so a check that only rejects times below 0 or
  // above a day would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a higher key", 75, 40, 75, 40},
      {"a lower key after paging back keeps the best and takes its time", 50, 45.5, 60, 45.5},
      {"an unknown key sets the time only", {}, 33, 60, 33},
      {"decimal seconds", 75, 2.5, 75, 2.5},
      {"under a second", 1, 0.4, 60, 0.4},
      {"negative", 75, -1, 60, 30},
      {"more than a day", 100, 90000, 60, 30},
      {"not a number", 100, nan, 60, 30},
      {"a whole day", 100, 86400, 100, 86400},
  };
  for (const auto& c : cases) {
    ResultRecord r;
    r.playerScore = 60;
    r.playingTime = 30;
    Signal s;
    s.kind = Signal::Kind::progress;
    s.score = c.score;
    s.seconds = c.seconds;
    MediaViewerScene::applyProgress(r, s);
    EXPECT_EQ(r.playerScore, c.wantScore) << c.what;
    // Compared exactly: the time has to be taken over as sent, with no rounding at this stage.
    // Whole seconds come only with the stored result.
    EXPECT_EQ(r.playingTime, c.wantTime) << c.what;
  }
}

// The device counts as online: the test's server answers the connectivity check.
struct OnlineServer {
  OnlineServer() { server.addRoute("assets/", "ok"); }
  testsupport::LoopbackServer server;
};
// The server is a base class listed before MenuApp, not a member, because bases are built in order
// and before members. It therefore exists when settingsFor(server) runs, and it is destroyed only
// after the app that talks to it.
struct OnlineApp : OnlineServer, MenuApp {
  OnlineApp() : MenuApp({}, testsupport::settingsFor(server)) {
    // Waiting here lets each test start with the connectivity check already answered, rather than
    // race against it.
    EXPECT_TRUE(runUntil([] { return appServices().ctx.loader->isConnectedToInternet(); }, 15000));
    // The result screen itself is tested elsewhere; here it only has to be reached.
    engine().composer().registerScene("scenes.challengeSegway", [] { return std::make_unique<menutest::StandIn>(); });
  }
};

// A video whose file is on the device plays from the offline page; no
// connection is watched.
class OfflineVideo : public ::testing::Test {
 protected:
  // Works from `code`, so a test that changes it must call SetUp() again, as LeavingMatrix does.
  // Otherwise the file of the new video would not be on the device and `file` would still name the
  // old one.
  void SetUp() override {
    const auto cat = appServices().ctx.questionService->getCategory(code);
    ASSERT_TRUE(cat && cat->video);
    file = *utils::getFilenameFromUrl(*cat->video);
    ASSERT_TRUE(put(app.documents() + "/" + constants().docPath.video + file, "video"));
  }
  // Opens the viewer and lets the page say it is ready.
  bool play(std::optional<int> override, bool challenge) {
    select(state::selectedVideo, "en_video", code, override, challenge);
    appServices().ctx.sceneManager->gotoScene("scenes.videoViewer");
    // The page is created some time after the scene change is asked for, so "ready" can be sent
    // only once it exists. No page within 5000 ms makes play() return false.
    if (!app.runUntil([&] { return page(app) != nullptr; }, 5000)) return false;
    page(app)->signal("ready");
    return app.settle("scenes.videoViewer");
  }
  OnlineApp app;
  std::string code = "vid50";
  std::string file;
};

TEST_F(OfflineVideo, OpensTheOfflinePageAndLeavesOnTheLastKey) {
  ASSERT_TRUE(play(constants().gameOverride.Custom, false));
  auto* view = page(app);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->address(), "file://" + app.documents() + "/assets/html/video/offline_viewer.html?filename=" + utils::urlEncode(file));
  EXPECT_TRUE(view->properties["allowsInlineMediaPlayback"]);
  EXPECT_TRUE(view->isVisible());
  const auto& s = constants().viewDefs.screen;
  EXPECT_FLOAT_EQ(view->frame().width, static_cast<float>(s.width) + 4);

  // The page sends decimal seconds.
  view->signal("vid1-0.4");
  // A signal is a key and the seconds played, joined by a dash: this one means score 90 after 54.2
  // s.
  view->signal("vid90-54.2");
  view->signal("vid50-55.3");  // sought back: the best score stays
  // Score 100 makes the viewer leave by itself; no "exit" is sent in this test.
  view->signal("vid100-61.7");
  ASSERT_TRUE(app.settle("scenes.categorySelect"));
  auto r = results();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].score, 100);
  // 61.7 is cut to 61, not rounded to 62.
  EXPECT_EQ(r[0].playingTime, 61);  // stored in whole seconds
  EXPECT_EQ(r[0].gameOverride, constants().gameOverride.Custom);
  EXPECT_EQ(page(app), nullptr) << "the web view outlived the viewer";
}

// Checks for each way of leaving which score and override are stored, which scene follows and
// whether the challenge list moves on. All cases run in the same app, one after the other.
TEST_F(OfflineVideo, LeavingMatrix) {
  const auto& go = constants().gameOverride;
  struct Case {
    const char* what;
    const char* code;
    const char* signal;  // the last progress signal before "exit"
    std::optional<int> override;
    bool challenge;
    int64_t wantScore;
    int64_t wantOverride;
    const char* wantScene;
    bool skipped;
  };
  // In these cases 90 counts as finished and keeps its override, while 50 or 1 is stored as
  // Incomplete. VEGG3 is the exception: 50 is enough for it within a challenge, but not when it is
  // played from the grid. With no progress signal the stored score is 1. A finished challenge goes
  // on to the result screen, an unfinished one to the main menu, and a play from the grid back to
  // the grid.
  const Case cases[] = {
      {"finished challenge", "vid50", "vid90-40", go.Quest, true, 90, go.Quest, "scenes.challengeSegway",
       false},
      {"finished challenge in decimal seconds", "vid50", "vid90-54.2", go.Quest, true, 90, go.Quest,
       "scenes.challengeSegway", false},
      {"unfinished challenge", "vid50", "vid50-20", go.Quest, true, 50, go.Incomplete, "scenes.mainMenu",
       true},
      {"unfinished replay", "vid50", "vid1-2", go.Replay, true, 1, go.Incomplete, "scenes.mainMenu", false},
      {"song of the day", "VEGG3", "vid50-20", go.Quest, true, 50, go.Quest, "scenes.challengeSegway", false},
      {"song of the day from the grid", "VEGG3", "vid50-20", go.Custom, false, 50, go.Incomplete,
       "scenes.categorySelect", false},
      {"no signal at all", "vid50", "", go.Custom, false, 1, go.Incomplete, "scenes.categorySelect", false},
  };
  for (const auto& c : cases) {
    code = c.code;
    SetUp();
    // Each case expects exactly one row, so those of the case before have to go.
    appServices().ctx.userDataService->db().exec("DELETE FROM GameResult");
    // The category code at the head of the coming challenges, or an empty string if there are
    // none. A change between two calls shows that a challenge was skipped.
    auto front = [] {
      const auto& list = appServices().ctx.autopilotService->nextChallenges();
      return list.empty() ? std::string() : list.front()->category.categoryCode;
    };
    const std::string before = front();
    ASSERT_TRUE(play(c.override, c.challenge)) << c.what;
    auto* view = page(app);
    if (*c.signal) view->signal(c.signal);
    view->signal("exit");
    // If it did do something, a second row would break the count below.
    view->signal("exit");  // a second exit does nothing
    ASSERT_TRUE(app.settle(c.wantScene)) << c.what << ": at " << app.current();
    auto r = results();
    ASSERT_EQ(r.size(), 1u) << c.what;
    EXPECT_EQ(r[0].score, c.wantScore) << c.what;
    EXPECT_EQ(r[0].gameOverride, c.wantOverride) << c.what;
    if (c.skipped) {
      EXPECT_NE(front(), before) << c.what << ": the challenge was not skipped";
    } else if (std::string(c.wantScene) == "scenes.mainMenu") {
      // An unfinished replay ends on the main menu too, but must leave the list as it was. Cases
      // that end on other scenes do not check the list.
      EXPECT_EQ(front(), before) << c.what << ": a replay was skipped";
    }
  }
}

// The page can send signals while the change of scene is still under way. Here "exit" comes
// without any "ready", and the viewer must still store its one result and move on.
TEST_F(OfflineVideo, AnExitBeforeTheViewerIsShownStillLeaves) {
  select(state::selectedVideo, "en_video", code, constants().gameOverride.Custom, false);
  appServices().ctx.sceneManager->gotoScene("scenes.videoViewer");
  ASSERT_TRUE(app.runUntil([&] { return page(app) != nullptr; }, 5000));
  page(app)->signal("exit");
  ASSERT_TRUE(app.settle("scenes.categorySelect")) << app.current();
  EXPECT_EQ(results().size(), 1u);
}

// Uses the plain MenuApp, without the server that OnlineApp starts, and puts no video file on the
// device, so the viewer has to stream.
TEST(OnlineVideo, StreamsWithTheQueryKeysAndLeavesWhenTheConnectionGoes) {
  MenuApp app;
  select(state::selectedVideo, "en_video", "vid51", constants().gameOverride.Quest, true);
  appServices().ctx.sceneManager->gotoScene("scenes.videoViewer");
  ASSERT_TRUE(app.runUntil([&] { return page(app) != nullptr; }, 5000));
  const std::string address = page(app)->address();
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. The value after "?v=" is left open.
  EXPECT_EQ(address.rfind(constants().remotePaths.videoViewerPage.address() + "?v=", 0), 0u) << address;
  EXPECT_NE(address.find("&category=vid51&type=1"), std::string::npos) << address;
  page(app)->signal("ready");
  ASSERT_TRUE(app.settle("scenes.videoViewer"));
  page(app)->signal("vid75-30");
  // The test's server cannot be reached: the device counts as offline.
  ASSERT_TRUE(app.settle("scenes.mainMenu")) << app.current();
  auto r = results();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].score, 75);
  // Score 75 still counts as finished, so Quest is kept, although the lost connection leads to the
  // main menu and not to the result screen.
  EXPECT_EQ(r[0].gameOverride, constants().gameOverride.Quest);
}

// A video played outside a challenge carries play type 0; in the free
// edition the video ad type of the ad settings goes into the address too, and
// the viewer asks the network of that type for its ad.
TEST(OnlineVideo, APlainPlayCarriesPlayTypeZeroAndTheVideoAdType) {
  for (const std::string type : {"panel", "banner"}) {
    SCOPED_TRACE(type);
    MenuApp app;
    ASSERT_NE(appServices().ctx.adService, nullptr);
    // Both networks have to be loaded first, so that the outcome below depends on the configured
    // type and not on which network was ready.
    ASSERT_TRUE(app.runUntil([] { return appServices().ctx.adService->isKidozLoaded() && appServices().ctx.adService->isAdmobLoaded(); }, 10000));
    ASSERT_TRUE(put(app.engine().documentsPath(constants().docPath.adConfigFile),
                    R"({"video":{"show":true,"type":")" + type +
                        R"("},"book":{"show":true},"showInterstitial":true,"interstitialFrequency":5})"));
    // The file was written while the app was running, so it has to be read again. A load that
    // gives no value counts as a failure.
    ASSERT_TRUE(appServices().ctx.adService->loadAdServeConfig().value_or(false));
    ASSERT_EQ(appServices().ctx.adService->adServeConfig().videoType, type);
    select(state::selectedVideo, "en_video", "vid51", constants().gameOverride.Custom, false);
    appServices().ctx.sceneManager->gotoScene("scenes.videoViewer");
    ASSERT_TRUE(app.runUntil([&] { return page(app) != nullptr; }, 5000));
    const std::string address = page(app)->address();
    EXPECT_NE(address.find("&category=vid51&type=0&adType=" + type), std::string::npos) << address;
    page(app)->signal("ready");
    ASSERT_TRUE(app.settle("scenes.videoViewer"));
    if (type == "panel") {
      EXPECT_EQ(appServices().ctx.adService->curKidozAdType(), "panelView");
      // This network may hold some other kind of ad at this point; only a banner would be wrong
      // for the panel type.
      EXPECT_NE(appServices().ctx.adService->curAdmobAdType(), "banner");
    } else {
      EXPECT_EQ(appServices().ctx.adService->curAdmobAdType(), "banner");
      EXPECT_FALSE(appServices().ctx.adService->curKidozAdType().has_value());
    }
  }
}

// Opens book 1810, whose files are on the device already: its page, or nothing.
eng::FakeWebView* openBook(MenuApp& app, int override, bool challenge) {
  // The files must be in place before the scene opens. The page content is itself JSON inside a
  // JSON string, hence the escaped quotes, and the audio, highlight and lipsync files share the
  // page's stem, p1. Any step that fails gives null, which the callers assert on.
  const std::string dir = app.documents() + "/assets/books/downloads/b1810/";
  if (!StorluxFiles::processContent(
          1810, std::string(R"({"bookversion": {"tags": "no pet"}, "pages": [{"page_name": "p1.mp3",
                "page_content": "[{\"type\": \"text\", \"text\": \"Hi\"}]"}]})")) ||
      !put(dir + "audio/p1.mp3", "sound") || !put(dir + "highlight/p1.hi", "0.0 0.5 Hi\n") ||
      !put(dir + "lipsync/p1.sil", "0.0 A\n"))
    return nullptr;
  select(state::selectedBook, "en_book", "book1810", override, challenge);
  return app.open("scenes.bookViewer") ? page(app) : nullptr;
}

TEST(BookViewer, OpensTheReaderPageForTheBookAndStoresWhatWasRead) {
  OnlineApp app;
  auto* view = openBook(app, constants().gameOverride.Quest, true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->address().rfind("file://" + app.documents() + "/assets/books/storlux/index.html?book=" +
                                      utils::urlEncode("Ym9vay4xODEw") + "&v=",
                                  0),
            0u)
      << view->address();
  // The reader page keeps a fixed shape: 1.3 times as wide as it is high.
  EXPECT_FLOAT_EQ(view->frame().width, 1.3f * view->frame().height);
  EXPECT_GE(dynamic_cast<eng::FakeWebViews&>(app.engine().webViews()).prepared, 1)
      << "no web view started ahead";
  // Shown once it has drawn itself, not blank before.
  EXPECT_FALSE(view->isVisible());
  view->signal("ready");
  app.advance(50);
  EXPECT_TRUE(view->isVisible());
  view->signal("book50-12");
  view->signal("book75-20");
  app.advance(50);
  // The back key ends the reading as an "exit" signal would. At score 75 the challenge counts as
  // finished, so the result screen follows.
  app.key("back");
  ASSERT_TRUE(app.settle("scenes.challengeSegway")) << app.current();
  auto r = results();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].score, 75);
  EXPECT_EQ(r[0].playingTime, 20);
  EXPECT_EQ(r[0].gameOverride, constants().gameOverride.Quest);
}

TEST(BookViewer, APageThatNeverSaysItIsReadyShowsAfterAWhile) {
  OnlineApp app;
  auto* view = openBook(app, constants().gameOverride.Custom, false);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->isVisible());
  // "ready" is never sent, so only a time limit of the viewer's own can show the page, and it has
  // to run out within these 6000 ms.
  EXPECT_TRUE(app.runUntil([&] { return view->isVisible(); }, 6000));
}

TEST(BookViewer, WithoutThePageListTheMainMenuExplains) {
  MenuApp app;
  select(state::selectedBook, "en_book", "book1811", constants().gameOverride.Custom, false);
  // Goes through the scene manager and not through openBook(), which would first put the book's
  // files in place. Book 1811 has none here, so the viewer must give up before it makes a web view
  // or stores a result.
  appServices().ctx.sceneManager->gotoScene("scenes.bookViewer");
  ASSERT_TRUE(app.settle("scenes.mainMenu")) << app.current();
  EXPECT_EQ(page(app), nullptr);
  EXPECT_TRUE(results().empty());
}

}  // namespace
