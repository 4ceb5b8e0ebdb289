// The whole start-up with the demo content and the demo server's tree on a
// loopback server: every service in order, a round of six for the saved
// child, its prefetch, and the first challenge reached by name.
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "../../tools/demo/bookMedia.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/serverTree.h"
#include "app/startUp.h"
#include "classes/ActivityService.h"
#include "classes/AutopilotService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/StorluxFiles.h"
#include "lib/utils.h"
#include "pathFixture.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

TEST(LearningPathRun, StartUpBuildsPrefetchesAndStartsTheFirstChallenge) {
  testsupport::LoopbackServer server;
  testsupport::TempDir tree;
  ASSERT_TRUE(demo::writeServerTree(tree.path(), {server.base()}));
  ASSERT_TRUE(demo::writeBooksAndVideos(tree.path(), server.base()));
  server.serveFolder("/", tree.path());

  testsupport::HeadlessOptions opts;
  opts.wallClockMs = pathtest::PathFixture::noon;
  testsupport::HeadlessApp app(opts);
  ASSERT_TRUE(demo::writeResourceDatabases(app.resources(), 1));
  {
    // The saved child has to be in user_data.db before startApp runs. The preference currentUser
    // holds 1, the id the first row of a new User table gets. The inner scope ends this handle
    // before the services start.
    db::Database d;
    ASSERT_TRUE(d.open(app.documents() + "/user_data.db", db::Database::Mode::ReadWriteCreate));
    ASSERT_TRUE(UserDataService::createSchema(d));
    d.exec("INSERT INTO \"User\" (Name, Avatar) VALUES ('Demo', 'pig')");
    d.exec("INSERT INTO UserPrefs (\"Key\", Value) VALUES ('currentUser', '1')");
  }
  startApp(pathtest::serverSettings(server));
  // Runs endServices on any way out, also when an ASSERT returns early. It is declared after app
  // and server, so it is destroyed first, while both still exist.
  struct Reset {
    ~Reset() { endServices(); }
  } reset;
  // Start-up goes on over later engine turns, so the test pumps until this service is in the
  // context.
  ASSERT_TRUE(app.runUntil([] { return appServices().ctx.learningSettingService != nullptr; }, 20000));
  auto& log = app.engine().platform().log;
  EXPECT_NE(std::find(log.begin(), log.end(), "appEvent app_start"), log.end());
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.appIntro");
  // The connection has to be known before the round is asked for, because an offline round is
  // drawn by another generator.
  ASSERT_TRUE(app.runUntil([] { return appServices().ctx.loader->isConnectedToInternet(); }, 20000));

  auto list = appServices().ctx.autopilotService->nextChallenges();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(appServices().ctx.autopilotService->getPendingChallengeIndex(), 1);
  RunState& pd = *appServices().ctx.persistentData;
  // No key and an empty value both count as no running prefetch.
  auto running = [&] { return pd.contains(state::challengeDownloader) && !utils::isEmpty(pd.get(state::challengeDownloader)); };
  ASSERT_TRUE(app.runUntil([&] { return !running(); }, 60000));
  for (const auto& a : list) {
    // Only the courses listed here and books are checked, since puzzles and rewards have no
    // download task.
    if (a->category.course == "en_read" || a->category.course == "en_math") {
      EXPECT_TRUE(appServices().ctx.manifestService->get(a->category.categoryCode, ManifestService::Types::category))
          << a->category.categoryCode;
    }
    if (a->category.course == "en_book") {
      // A code that gives no book number makes value() throw, which fails the test.
      const auto n = StorluxFiles::bookNumber(a->category.categoryCode).value();
      EXPECT_TRUE(eng::files::isFile(app.documents() + "/" + StorluxFiles::bookFolder(n) + "lipsync/lipsync.js"));
    }
  }

  // The intro scene does not exist yet.
  AppServices& s = appServices();
  // The old scene changer is still held by the change to the missing intro scene. own replaces it
  // and the context's pointer together, so the checks below read the pointer anew.
  s.own(s.sceneManager, s.ctx.sceneManager, std::make_unique<SceneManager>(app.engine(), s.ctx));
  const auto first = appServices().ctx.autopilotService->nextChallenge();
  ASSERT_TRUE(first);
  // The expected scene is taken before the change starts, to compare it with what
  // goToNextChallenge asked for.
  const auto scene = appServices().ctx.activityService->sceneFor(*first);
  ASSERT_TRUE(scene) << first->category.categoryCode << " has no scene";
  EXPECT_TRUE(appServices().ctx.activityService->goToNextChallenge("scenes.mainMenu"));
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, *scene);
  std::printf("first challenge %s goes to %s\n", first->category.categoryCode.c_str(),
              appServices().ctx.sceneManager->loadingSceneName.c_str());
}
