/*
 * Runs the real start-up on a headless engine and checks which database, child and scene come out
 * of it, first with no saved data and then with two saved children. The folders must be filled
 * before start(), which keeps the engine running until the learning settings service exists.
 */
#include <gtest/gtest.h>

#include "../../tools/demo/contentDb.h"
#include "app/globals.h"
#include "app/startUp.h"
#include "classes/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "support/HeadlessApp.h"

namespace {
// Start-up on an engine whose folders the test has prepared.
struct Started {
  testsupport::HeadlessApp app;
  // Runs before the member app is destroyed, so the globals are released while the engine still
  // exists.
  ~Started() { resetGlobals(); }
  void start() {
    startApp(Settings{});
    ASSERT_TRUE(app.runUntil([] { return globals().learningSettingService != nullptr; }, 10000));
  }
};
}  // namespace

TEST(StartUpData, ShippedDatabasesAreInstalledOnTheFirstRun) {
  Started s;
  ASSERT_TRUE(demo::writeResourceDatabases(s.app.resources(), 4));
  s.start();
  EXPECT_EQ(QuestionService::readVersionFile(s.app.documents() + "/staticdb-version.txt"), 4);
  EXPECT_TRUE(questionService().getCategory("10984"));
  EXPECT_TRUE(userDataService().getAllUsers().empty());
  EXPECT_EQ(sceneManager().loadingSceneName, "scenes.setPlayerName");
}

TEST(StartUpData, SavedChildIsChosenAndTheEntryScreenOpens) {
  Started s;
  ASSERT_TRUE(demo::writeResourceDatabases(s.app.resources(), 4));
  {
    // The inner block closes this connection before start-up opens the same file.
    db::Database d;
    ASSERT_TRUE(d.open(s.app.documents() + "/user_data.db", db::Database::Mode::ReadWriteCreate));
    ASSERT_TRUE(UserDataService::createSchema(d));
    d.exec("INSERT INTO \"User\" (Name, Avatar) VALUES ('A', 'pig'), ('B', 'cow')");
    // Picks the second child, so a start-up that took the first row would fail below.
    d.exec("INSERT INTO UserPrefs (\"Key\", Value) VALUES ('currentUser', '2')");
  }
  s.start();
  EXPECT_EQ(userDataService().currentUser().name, "B");
  EXPECT_FALSE(persistentData().sub("playerProfile").isTrue("create"));
  EXPECT_FALSE(persistentData().isTrue("shouldPlayTutorial"));
  EXPECT_EQ(sceneManager().loadingSceneName, "scenes.appIntro");
  EXPECT_EQ(userDataService().getAllUsers().size(), 2u);  // the existing file was kept
}
