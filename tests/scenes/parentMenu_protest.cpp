#include <gtest/gtest.h>

#include <cmath>

#include "app/AppServices.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "classes/OfflinePacks.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "engine/Http.h"
#include "scenes/parentFixture.h"

using parenttest::ParentApp;
using Status = ManifestService::Status;
using Types = ManifestService::Types;

namespace {

std::optional<int64_t> packStatus(const std::string& id) {
  auto row = appServices().ctx.manifestService->get(id, Types::everythingDL);
  if (!row) return std::nullopt;
  return row->status;
}

}  // namespace

TEST(ParentAreaPaid, TabsAndTheTabOpenedOnArrival) {
  struct Case {
    bool learning, downloads;
    std::string opened;
  } cases[] = {{false, false, "Settings"},
               {true, false, "Settings"},
               {false, true, "Offline"},
               {true, true, "Settings"}};
  ParentApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    // Each visit builds the parent area afresh.
    ASSERT_TRUE(app.open("scenes.mainMenu", ParentMenuScene::sceneName));
    if (c.learning) appServices().ctx.persistentData->sub(state::parentMenu).set("goToLearningSettings", true);
    if (c.downloads) appServices().ctx.persistentData->sub(state::parentMenu).set("goToDownloadOptions", true);
    ParentMenuScene* s = app.enter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tabLabels(), (std::vector<std::string>{"Reports", "Settings", "Add-Child", "Offline"}));
    EXPECT_EQ(s->activeTab(), c.opened);
    EXPECT_FALSE(appServices().ctx.persistentData->contains(state::parentMenu)) << "the keys are cleared";
    app.tapTab("Add-Child");
    EXPECT_EQ(s->visiblePanel(), s->addChildPanel());
    EXPECT_FALSE(s->settingsPanel()->isVisible);
    if (c.downloads) {
      app.shot("parentMenu.addChild");
      app.tapTab("Offline");
      app.shot("parentMenu.offline");
      app.tapTab("Reports");
      app.shot("parentMenu.pro.reports");
      app.tapTab("Settings");
      app.shot("parentMenu.pro.settings");
    }
  }
}

// Slots up to four; "Add Child" goes through the name form and comes back,
// and the back key there belongs to the name form, not to the parent area left behind.
TEST(ParentAreaPaid, ChildrenPanelSlotsAndItsWaysOut) {
  ParentApp app;
  appServices().ctx.persistentData->sub(state::playerProfile).set("firstCreate", false);  // the fixture's child is made
  {
    ParentMenuScene* s = app.enter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->addChildPanel()->children().size(), 1u);
    EXPECT_EQ(s->addChildPanel()->addChildSlots(), 3);
    app.tapTab("Add-Child");
    app.tapOn("addChild.add2");
    ASSERT_TRUE(app.settle("scenes.setPlayerName"));
  }
  EXPECT_TRUE(appServices().ctx.persistentData->sub(state::playerProfile).isTrue("create"));
  EXPECT_EQ(appServices().ctx.sceneManager->sceneToReturn["scenes.setPlayerName"], ParentMenuScene::sceneName);
  app.key("back");
  ASSERT_TRUE(app.settle(ParentMenuScene::sceneName))
      << "the name form returns; no leftover listener left for the entry screen";

  const int64_t kim = *appServices().ctx.userDataService->createUser("Kim", "cow");
  appServices().ctx.userDataService->createUser("Lou", "cat");
  appServices().ctx.userDataService->createUser("Max", "lion");
  EXPECT_FALSE(appServices().ctx.userDataService->createUser("Ned", "pig").has_value()) << "four at most";
  ASSERT_TRUE(app.open("scenes.mainMenu", ParentMenuScene::sceneName));
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->addChildPanel()->children().size(), 4u);
  EXPECT_EQ(s->addChildPanel()->addChildSlots(), 0);
  EXPECT_EQ(app.find("addChild.add5"), nullptr);
  app.tapTab("Add-Child");
  app.shot("parentMenu.addChild.four");
  // The edit button makes its child current before the chooser opens, in its change mode.
  appServices().ctx.userDataService->setUser(appServices().ctx.userDataService->getFirstUser()->userId);
  app.tapOn("addChild.edit2");
  ASSERT_TRUE(app.settle("scenes.avatarSelect"));
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().userId, kim);
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::playerProfile).isTrue("create"));
}

TEST(ParentAreaPaid, OfflinePanelShowsProgressAndTheLog) {
  ParentApp app;
  // A pack past its size that is not completed reads 99 %.
  const int64_t total = constants().offlineDownloader.totalSize.basic;
  appServices().ctx.manifestService->add("basic", Types::everythingDL, total + 5, Status::paused);
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  OfflinePanel* p = s->offlinePanel();
  app.tapTab("Offline");
  ASSERT_EQ(p->activeOption(), p->essentials()) << "a paused pack is shown again";
  EXPECT_EQ(p->percentShown(), 99);
  EXPECT_EQ(p->essentials()->label()->text(), "Downloading\n99%");
  EXPECT_FALSE(p->pauseButton()->isVisible);
  EXPECT_TRUE(p->continueButton()->isVisible);
  EXPECT_TRUE(p->stopButton()->isVisible);
  EXPECT_FALSE(p->everything()->isVisible);

  const struct {
    std::optional<double> completed, totalTasks;
    std::vector<std::string> done;
    std::string downloading, text;
  } logs[] = {
      {std::nullopt, std::nullopt, {}, "", "Downloaded 0 of 1 files\n"},
      {5,
       3,
       {"a", "b", "c", "d"},
       "e",
       "Downloaded 5 of 6 files\n\nCompleted downloading b\nCompleted downloading c\nCompleted downloading "
       "d\n"
       "Downloading e"},
  };
  for (const auto& l : logs) {
    appServices().ctx.persistentData->clear(state::downloadLog);
    PersistentData& log = appServices().ctx.persistentData->sub(state::downloadLog);
    if (l.completed) log.set("completedTasks", *l.completed);
    if (l.totalTasks) log.set("totalTasks", *l.totalTasks);
    StoreValue::List list;
    for (const auto& d : l.done) list.push_back(d);
    if (!l.done.empty()) log.set("completed", list);
    if (!l.downloading.empty()) log.set("downloading", l.downloading);
    app.advance(1100);
    EXPECT_EQ(p->log()->text(), l.text);
  }
  app.shot("parentMenu.offline.paused");

  // Stop cancels the row; the next visit leaves it alone and nothing polls.
  app.tap(*p->stopButton());
  app.advance(50);
  EXPECT_EQ(packStatus("basic"), Status::cancelled);
  EXPECT_EQ(p->activeOption(), nullptr);
  EXPECT_TRUE(p->everything()->isVisible);
  EXPECT_FALSE(p->isPolling());

  // A completed pack ends the polls and reads "Downloaded!"; a tap on it starts nothing.
  p->everything()->enable(true);
  EXPECT_TRUE(p->isPolling());
  p->everything()->enable(true);  // a second enable starts no second pair
  const size_t timers = eng::engine().timers().count();
  appServices().ctx.manifestService->add("everything", Types::everythingDL, 10, Status::completed);
  app.advance(OfflinePanel::progressPollMs + 100);
  EXPECT_FALSE(p->isPolling());
  EXPECT_LT(eng::engine().timers().count(), timers);
  EXPECT_EQ(p->everything()->label()->text(), "Downloaded!");
  EXPECT_EQ(p->essentials()->label()->text(), "Downloaded!");
  app.tap(*p->everything()->picture());
  app.advance(50);
  EXPECT_EQ(p->activeOption(), nullptr);
  EXPECT_FALSE(appServices().ctx.offlinePacks->isRunning());
}

// The demo's packs are far smaller than the catalogue's nominal sizes: the
// percentage follows the count the log shows, and the end shows within a second.
TEST(ParentAreaPaid, OfflinePercentageAgreesWithTheCount) {
  ParentApp app;
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 1000, Status::paused);
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  const double pollsFrom = app.engine().nowMs();  // the arrival started the polls
  OfflinePanel* p = s->offlinePanel();
  app.tapTab("Offline");
  ASSERT_EQ(p->activeOption(), p->essentials());
  EXPECT_EQ(p->percentShown(), 0);
  PersistentData& log = appServices().ctx.persistentData->sub(state::downloadLog);
  const struct {
    double done, total;
    int percent;
  } counts[] = {{7, 20, 35}, {19, 20, 95}, {20, 20, 99}};
  for (const auto& c : counts) {
    log.set("completedTasks", c.done);
    log.set("totalTasks", c.total);
    app.advance(OfflinePanel::logPollMs + 100);
    EXPECT_EQ(p->percentShown(), c.percent) << c.done;
    EXPECT_EQ(p->essentials()->label()->text(), "Downloading\n" + std::to_string(c.percent) + "%");
  }
  // A row past the count reads by its bytes.
  appServices().ctx.manifestService->add("basic", Types::everythingDL,
                        constants().offlineDownloader.totalSize.basic / 2 + 1000, Status::paused);
  log.set("completedTasks", 1);
  app.advance(OfflinePanel::progressPollMs + 100);
  EXPECT_EQ(p->percentShown(), 50);
  // The last item in: "Downloaded!" follows within a second, not at the next poll.
  const double sincePoll = std::fmod(app.engine().nowMs() - pollsFrom, OfflinePanel::progressPollMs);
  app.advance(OfflinePanel::progressPollMs - sincePoll + 3000);
  EXPECT_EQ(p->activeOption(), p->essentials());
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 5000, Status::completed);
  log.set("completedTasks", 20);
  app.advance(OfflinePanel::logPollMs + 100);
  EXPECT_EQ(p->activeOption(), nullptr);
  EXPECT_EQ(p->essentials()->label()->text(), "Downloaded!");
  EXPECT_FALSE(p->isPolling());
}

TEST(ParentAreaPaid, PauseWithoutARowAndMobileDataShowsTheWifiWindow) {
  ParentApp app;
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  OfflinePanel* p = s->offlinePanel();
  app.tapTab("Offline");
  // Shown as paused before any row exists: Pause writes a paused row at 0 bytes.
  p->essentials()->enable(false);
  ASSERT_EQ(p->activeOption(), p->essentials());
  appServices().ctx.offlinePacks->pause(false);
  appServices().ctx.userDataService->exec("DELETE FROM Manifest WHERE Type = ?", {Types::everythingDL});
  p->pause();
  EXPECT_EQ(packStatus("basic"), Status::paused);
  EXPECT_EQ(appServices().ctx.manifestService->get("basic", Types::everythingDL)->bytes, 0);
  EXPECT_TRUE(p->continueButton()->isVisible);

  // On mobile data neither Continue nor the poll's resume starts the pack.
  eng::Http::current().setOnMobileData(true);
  app.tap(*p->continueButton());
  app.advance(50);
  EXPECT_TRUE(p->wifiWindow()->isVisible);
  EXPECT_FALSE(s->isInteractionEnabled);
  EXPECT_FALSE(appServices().ctx.offlinePacks->isRunning());
  EXPECT_EQ(packStatus("basic"), Status::paused);
  app.shot("parentMenu.offline.wifi");
  app.tap(*p->wifiWindow()->yesButton());
  app.advance(150);
  EXPECT_FALSE(p->wifiWindow()->isVisible);
  EXPECT_TRUE(s->isInteractionEnabled);
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::interrupted);
  app.advance(OfflinePanel::progressPollMs + 100);
  EXPECT_TRUE(p->wifiWindow()->isVisible);
  EXPECT_FALSE(appServices().ctx.offlinePacks->isRunning());
  EXPECT_EQ(packStatus("basic"), Status::interrupted);
  // Once an interruption: the next polls leave the tabs and Home alone.
  app.tap(*p->wifiWindow()->yesButton());
  app.advance(2 * OfflinePanel::progressPollMs + 100);
  EXPECT_FALSE(p->wifiWindow()->isVisible);
  EXPECT_TRUE(s->isInteractionEnabled);
  // The pack ran again and was interrupted again: the parent is told again.
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::downloading);
  app.advance(OfflinePanel::progressPollMs);
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::interrupted);
  app.advance(OfflinePanel::progressPollMs);
  EXPECT_TRUE(p->wifiWindow()->isVisible);
  // Leaving ends the polls: none fires on the screen that follows.
  eng::Http::current().setOnMobileData(false);
  ASSERT_TRUE(app.open("scenes.mainMenu", ParentMenuScene::sceneName));
  appServices().ctx.offlinePacks->pause(false);
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::paused);
  app.advance(OfflinePanel::progressPollMs + 100);
  EXPECT_EQ(packStatus("basic"), Status::paused);
}

// With the essentials completed and everything still pending, a visit shows
// the everything option alone as active; when it completes, both read "Downloaded!".
TEST(ParentAreaPaid, CompletedEssentialsWithEverythingPending) {
  ParentApp app;
  appServices().ctx.manifestService->add("basic", Types::everythingDL, constants().offlineDownloader.totalSize.basic,
                        Status::completed);
  appServices().ctx.manifestService->add("everything", Types::everythingDL, 1000, Status::paused);
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  OfflinePanel* p = s->offlinePanel();
  app.tapTab("Offline");
  ASSERT_EQ(p->activeOption(), p->everything());
  EXPECT_TRUE(p->everything()->isVisible);
  EXPECT_FALSE(p->essentials()->isVisible);
  EXPECT_EQ(p->everything()->label()->text(), "Downloading\n0%");
  EXPECT_TRUE(p->continueButton()->isVisible);
  appServices().ctx.manifestService->add("everything", Types::everythingDL, constants().offlineDownloader.totalSize.everything,
                        Status::completed);
  app.advance(OfflinePanel::progressPollMs + 100);
  EXPECT_EQ(p->activeOption(), nullptr);
  EXPECT_TRUE(p->essentials()->isVisible && p->everything()->isVisible);
  EXPECT_EQ(p->essentials()->label()->text(), "Downloaded!");
  EXPECT_EQ(p->everything()->label()->text(), "Downloaded!");
  EXPECT_FALSE(p->isPolling());
}

// Pause on a pack the loader interrupted: the poll's resume restarts it and
// the pause then stops it, so the row ends paused; Continue starts it again.
TEST(ParentAreaPaid, PauseOnAnInterruptedPack) {
  ParentApp app;
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::interrupted);
  ParentMenuScene* s = app.enter();
  ASSERT_NE(s, nullptr);
  OfflinePanel* p = s->offlinePanel();
  app.tapTab("Offline");
  ASSERT_EQ(p->activeOption(), p->essentials()) << "an interrupted pack is shown as running";
  EXPECT_TRUE(p->pauseButton()->isVisible);
  // Interrupted again, as a failed task leaves it.
  appServices().ctx.offlinePacks->pause(false);
  appServices().ctx.manifestService->add("basic", Types::everythingDL, 100, Status::interrupted);
  app.tap(*p->pauseButton());
  app.advance(50);
  EXPECT_EQ(packStatus("basic"), Status::paused);
  EXPECT_FALSE(appServices().ctx.offlinePacks->isRunning());
  EXPECT_FALSE(p->pauseButton()->isVisible);
  EXPECT_TRUE(p->continueButton()->isVisible && p->stopButton()->isVisible);
  // Continue starts it again (here with no server to reach it soon stops, interrupted).
  app.tap(*p->continueButton());
  app.advance(50);
  EXPECT_NE(packStatus("basic"), Status::paused);
  EXPECT_TRUE(p->pauseButton()->isVisible);
  EXPECT_FALSE(p->continueButton()->isVisible);
  appServices().ctx.offlinePacks->pause(false);
}

// The main menu's "Downloads" on its offline prompt leads through the gate to the Offline tab.
TEST(ParentAreaPaid, DownloadsOfTheOfflinePromptOpenTheOfflineTab) {
  ParentApp app;
  ASSERT_TRUE(app.open("scenes.avatarSelect"));
  // Offline content that is not on the device: the next change lands on the main menu.
  appServices().ctx.loader->setCriticalDownloadError(std::nullopt, std::nullopt, "downloadOffline");
  appServices().ctx.sceneManager->gotoScene("scenes.categorySelect", "scenes.avatarSelect");
  ASSERT_TRUE(app.settle("scenes.mainMenu"));
  auto* prompt = dynamic_cast<PromptWindow*>(app.find("mainMenu.prompt.downloadOffline"));
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(prompt->isVisible);
  app.tap(*prompt->noButton()->face());
  app.advance(50);
  auto* gate = dynamic_cast<ParentalGate*>(app.find("mainMenu.gate"));
  ASSERT_NE(gate, nullptr);
  app.tap(*gate->field());
  app.typeText(ParentalGate::questions()[gate->questionIndex()].answer);
  app.tap(*gate->submitButton()->face());
  ASSERT_TRUE(app.settle(ParentMenuScene::sceneName));
  EXPECT_EQ(app.scene()->activeTab(), "Offline");
  EXPECT_TRUE(app.scene()->offlinePanel()->isVisible);
}
