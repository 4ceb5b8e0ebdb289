#include <gtest/gtest.h>

#include <filesystem>

#include "../../tools/demo/contentDb.h"
#include "app/AppServices.h"
#include "app/startUp.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "classes/GameResultService.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/PromptWindow.h"
#include "components/StorageNotice.h"
#include "support/HeadlessApp.h"
#include "support/TempDir.h"

namespace {
// Start-up on an engine whose folders the test has prepared.
struct Started {
  testsupport::HeadlessApp app;
  ~Started() { endServices(); }
  void start() {
    startApp(Settings{});
    ASSERT_TRUE(app.runUntil([] { return appServices().ctx.learningSettingService != nullptr; }, 10000));
  }
  // The shipped databases, and a user database of these children (SQL
  // values) with the saved current child.
  void saveChildren(const std::string& values, const std::string& current) {
    ASSERT_TRUE(demo::writeResourceDatabases(app.resources(), 4));
    db::Database d;
    ASSERT_TRUE(d.open(app.documents() + "/user_data.db", db::Database::Mode::ReadWriteCreate));
    ASSERT_TRUE(UserDataService::createSchema(d));
    ASSERT_TRUE(d.exec("INSERT INTO \"User\" (Name, Avatar) VALUES " + values));
    ASSERT_TRUE(d.exec("INSERT INTO UserPrefs (\"Key\", Value) VALUES ('currentUser', ?)", {current}));
  }
};
}  // namespace

TEST(StartUpData, ShippedDatabasesAreInstalledOnTheFirstRun) {
  Started s;
  ASSERT_TRUE(demo::writeResourceDatabases(s.app.resources(), 4));
  s.start();
  EXPECT_EQ(QuestionService::readVersionFile(s.app.documents() + "/staticdb-version.txt"), 4);
  EXPECT_TRUE(appServices().ctx.questionService->getCategory("10984"));
  EXPECT_TRUE(appServices().ctx.userDataService->getAllUsers().empty());
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.setPlayerName");
}

TEST(StartUpData, SavedChildIsChosenAndTheEntryScreenOpens) {
  Started s;
  s.saveChildren("('A', 'pig'), ('B', 'cow')", "2");
  s.start();
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().name, "B");
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::playerProfile).isTrue("create"));
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::shouldPlayTutorial));
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.appIntro");
  EXPECT_EQ(appServices().ctx.userDataService->getAllUsers().size(), 2u);  // the existing file was kept
}

// A play the disk could not take last time is stored at the next start.
TEST(StartUpData, KeptPlaysAreStoredAtStart) {
  Started s;
  s.saveChildren("('A', 'pig')", "1");
  GameResultService::Play play;
  play.result.userId = 1;
  play.result.gameId = "G-kept";
  play.result.course = "en_read";
  play.result.category = "10984";
  play.result.playerScore = play.result.correctAnswers = play.result.totalAnswers = 2;
  play.result.playingTime = 30;
  play.createdDate = "2025-12-31 23:00:00";
  for (int64_t i = 1; i <= 2; ++i) play.answers.push_back({"G-kept", i, 1, 800, i});
  testsupport::writeFile(s.app.documents() + "/" + GameResultService::journalFile,
                         GameResultService::journalText({play}));
  s.start();
  auto last = appServices().ctx.gameResultService->getLastResult();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->gameId, "G-kept");
  EXPECT_EQ(last->createdDate, "2025-12-31 23:00:00");
  EXPECT_EQ(appServices().ctx.gameResultService->getAnswersForGame("G-kept").size(), 2u);
  auto stat = appServices().ctx.userDataService->db().queryOne(
      "SELECT TotalGames FROM StatisticCategory WHERE UserId = 1 LIMIT 1");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->integerOr("TotalGames", 0), 1);
  EXPECT_FALSE(std::filesystem::exists(s.app.documents() + "/" + GameResultService::journalFile));
}

// A user database that cannot be used: a damaged one is kept under a dated
// name (never deleted) and a fresh one made; one that cannot be opened at all
// is left alone. Either way the parent reads it once, on the first screen.
TEST(StartUpData, AnUnusableUserDatabaseIsKeptAsideOrReportedOnScreen) {
  namespace fs = std::filesystem;
  using P = UserDataService::StorageProblem;
  struct Case {
    const char* what;
    std::string content;  // empty: a folder where the file should be
    P problem;
  } cases[] = {
      {"text", "these are not the child's results", P::DamagedAndKept},
      {"sqlite header over garbage", std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'),
       P::DamagedAndKept},
      {"cannot be opened", "", P::NotWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Started s;
    ASSERT_TRUE(demo::writeResourceDatabases(s.app.resources(), 4));
    const std::string path = s.app.documents() + "/user_data.db";
    if (c.content.empty())
      fs::create_directories(path + "/x");
    else
      testsupport::writeFile(path, c.content);
    s.start();
    EXPECT_EQ(appServices().ctx.userDataService->storageProblem(), c.problem);
    const std::string kept = path + ".damaged-20260101-000000";
    if (c.problem == P::DamagedAndKept) {
      EXPECT_EQ(appServices().ctx.userDataService->keptAs(), "user_data.db.damaged-20260101-000000");
      EXPECT_EQ(testsupport::readFile(kept), c.content);
      EXPECT_TRUE(appServices().ctx.userDataService->createUser("Sam", "pig").has_value())
          << "the fresh database takes a child";
    } else {
      EXPECT_FALSE(fs::exists(kept));
      EXPECT_TRUE(fs::exists(path + "/x")) << "what cannot be opened is not touched";
    }
    eng::DisplayObject* notice = nullptr;
    ASSERT_TRUE(
        s.app.runUntil([&] { return (notice = s.app.find("storageNotice.window")) != nullptr; }, 10000));
    auto* window = dynamic_cast<PromptWindow*>(notice);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->heading()->text(),
              storageNotice::textFor(c.problem, appServices().ctx.userDataService->keptAs()).heading);
    EXPECT_EQ(s.app.engine().composer().currentName(), "scenes.setPlayerName");
    s.app.tap(*window->yesButton()->face());
    s.app.advance(50);
    EXPECT_EQ(s.app.find("storageNotice"), nullptr);
  }
}

// Each start checks the user database's header and schema only; the full
// check of every page follows an end without the app's exit (the marker
// beside the database is still there), or a run that met damage. A database
// damaged where only the full check looks is then kept aside as any other.
TEST(StartUpData, TheFullCheckFollowsAnUncleanEnd) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool markerLeft, readDamage, keptAside, markerAfterExit;
  } cases[] = {
      {"clean end: header and schema only", false, false, false, false},
      {"unclean end: every page", true, false, true, false},
      {"damage met while running", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Started s;
    s.saveChildren("('A', 'pig')", "1");
    const std::string path = s.app.documents() + "/user_data.db";
    const std::string marker = s.app.documents() + "/" + UserDataService::openMarkerFile;
    {
      db::Database d;
      ASSERT_TRUE(d.open(path, db::Database::Mode::ReadWrite));
      ASSERT_TRUE(d.exec("CREATE TABLE Filler (v BLOB)"));
      ASSERT_TRUE(
          d.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO Filler SELECT randomblob(300) FROM n"));
    }
    // The last page, one of the filler's, turns to garbage; the header and the schema stay sound.
    std::string bytes = testsupport::readFile(path);
    ASSERT_GT(bytes.size(), 8 * 4096u);
    bytes.replace(bytes.size() - 4096, 4096, std::string(4096, '\x5a'));
    testsupport::writeFile(path, bytes);
    if (c.markerLeft) testsupport::writeFile(marker, "");
    s.start();
    EXPECT_EQ(appServices().ctx.userDataService->storageProblem(),
              c.keptAside ? UserDataService::StorageProblem::DamagedAndKept
                          : UserDataService::StorageProblem::None);
    EXPECT_EQ(fs::exists(path + ".damaged-20260101-000000"), c.keptAside);
    EXPECT_EQ(appServices().ctx.userDataService->getAllUsers().size(), c.keptAside ? 0u : 1u);
    EXPECT_TRUE(fs::exists(marker)) << "the marker stands while the app runs";
    if (c.readDamage) {
      EXPECT_TRUE(appServices().ctx.userDataService->query("SELECT count(v) AS n FROM Filler").empty());
    }
    s.app.engine().exit();
    EXPECT_EQ(fs::exists(marker), c.markerAfterExit);
  }
}

// A database that reads but takes no writes (a read-only documents folder, as
// the user database tests show) cannot remember the chosen child anew: the
// saved child is still chosen, and the app does not start as a first run.
TEST(StartUpData, ASavedChildThatCannotBeRememberedAnewIsStillChosen) {
  Started s;
  s.saveChildren("('A', 'pig')", "1");
  {
    db::Database d;
    ASSERT_TRUE(d.open(s.app.documents() + "/user_data.db", db::Database::Mode::ReadWrite));
    ASSERT_TRUE(d.execScript(
        "CREATE TRIGGER refuse BEFORE INSERT ON UserPrefs BEGIN SELECT RAISE(ABORT, 'read-only'); END;"));
  }
  s.start();
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().name, "A");
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.appIntro");
}
