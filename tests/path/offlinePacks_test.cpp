/*
 * Runs the offline packs "basic" and "everything" against a loopback server and checks how they
 * end, stop and go on. PackFixture marks the small items as completed in the manifest, so the
 * games' pictures and the video are what is left to fetch. A test starts a pack, pumps the engine
 * until isRunning turns false, then compares three things: the pack's manifest row, the count in
 * the download log and the requests the server saw. Faults and the mobile data switch are set
 * before the start, as the first task begins inside the call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "pathFixture.h"

using namespace pathtest;
using Types = ManifestService::Types;
using Status = ManifestService::Status;

namespace {

const char* const imgPath = "/assets/bimbly/img/questions/";
// Must match the graphic name packContent gives the question: game 2 has "C2img", served as
// /assets/bimbly/img/questions/C2img.jpg.
std::string img(int i) { return imgPath + ("C" + std::to_string(i)) + "img.jpg"; }

// Three literacy games with a picture each, one book and one video; the pets'
// and Turvels' sprites are on the device already (10 bytes a set).
bool packContent(db::Database& d) {
  bool ok = true;
  for (int i = 1; i <= 3; ++i) {
    const std::string c = "C" + std::to_string(i);
    ok &= cat(d, c, "en_read", "Literacy", "Activity", "R1", i, 0, "Game " + c) &&
          question(d, i, c, "cat", c + "img");
  }
  ok &= cat(d, "book5", "en_book", "Story Time", "Book", "", 10, 0, "Five");
  demo::CategorySpec v = demo::categorySpec("V1", "Song", "en_video", "Music", "Video", "", 11);
  // The request does not go to this address: it reaches the loopback server as
  // /videos/videos/V1.mp4.
  v.video = "http://127.0.0.1:1/videos/V1.mp4";
  ok &= demo::addCategory(d, v);
  return ok && demo::addCatalogue(d);
}

struct PackFixture : PathFixture {
  PackFixture() : PathFixture(packContent) {
    links.isProVersion = true;
    for (const auto& pet : constants().wobbetList) {
      manifest.add(pet, Types::wobbet, 10, Status::completed);
      std::string turvel = pet;
      // Swaps the first six characters of the pet's id, so the rest of the id is shared by the pet
      // and its Turvel.
      turvel.replace(0, 6, "TURVEL");
      manifest.add(turvel, Types::turvel, 10, Status::completed);
    }
    // The manifest knows book5 by its number alone.
    manifest.add("5", Types::book, 100, Status::completed);
    for (int i = 1; i <= 3; ++i) server.addRoute(img(i), "picture-" + std::to_string(i));
  }
  PersistentData& log() { return appServices().ctx.persistentData->sub(state::downloadLog); }
  // A pack has a manifest row of its own, under its name and the type everythingDL. No row means
  // it was never started.
  std::optional<ManifestRecord> pack(const std::string& id) { return manifest.get(id, Types::everythingDL); }
  std::vector<std::string> completed() {
    std::vector<std::string> out;
    if (auto* l = log().list("completed"))
      for (const auto& v : *l) out.push_back(v.text());
    return out;
  }
  bool runningPack() { return packs.isRunning(); }
  // The log's count as the panel shows it.
  std::pair<double, double> count() {
    // The default -1 keeps a missing number apart from a real count of 0.
    return {log().number("completedTasks", -1), log().number("totalTasks", -1)};
  }
};

// The basic pack's items: the pets' and Turvels' sets, three games and the book.
const double basicItems = 2.0 * constants().wobbetList.size() + 4;
// The byte sums below (80 for a set of ten-byte rows) mean eight pets: basicItems is 2 * 8 + 4 =
// 20 and onDevice is 17.
const double onDevice = basicItems - 3;  // all but the games

}  // namespace

TEST(OfflinePacks, AlreadyCompletePackEndsAtOnceWithTheSummedBytes) {
  PackFixture f;
  // Rows alone make the pack complete here; no file is written.
  for (int i = 1; i <= 3; ++i) f.manifest.add("C" + std::to_string(i), Types::category, 1000, Status::completed);
  f.manifest.add("V1.mp4", Types::video, 5000, Status::completed);
  f.packs.downloadEverything("basic");
  auto basic = f.pack("basic");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->status, Status::completed);
  // Eight pets and eight Turvels at 10 bytes, the book's 100 and three games at 1000 give 3260.
  // With the video, the other pack has 8260.
  EXPECT_EQ(basic->bytes, 80 + 80 + 100 + 3000);  // the video's bytes are not the basic pack's
  EXPECT_FALSE(f.runningPack());
  EXPECT_EQ(f.count(), std::make_pair(basicItems, basicItems)) << "all of the pack, all done";
  // The finished pack leaves no handle: the other one starts (and ends as well).
  f.packs.downloadEverything("everything");
  ASSERT_TRUE(f.pack("everything"));
  EXPECT_EQ(f.pack("everything")->status, Status::completed);
  EXPECT_EQ(f.pack("everything")->bytes, 80 + 80 + 100 + 3000 + 5000);
  EXPECT_TRUE(f.server.log().empty());
}

TEST(OfflinePacks, FailureInterruptsAndTheResumeRetriesThatItemFirst) {
  PackFixture f;
  testsupport::Fault missing;
  missing.status = 404;
  f.server.setFault(img(2), missing);
  f.packs.downloadEverything("basic");
  EXPECT_TRUE(f.runningPack());
  EXPECT_EQ(f.count(), std::make_pair(onDevice, basicItems)) << "what is on the device counts";
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }));
  // Gives a wrongly chained third game time to reach the server before its requests are counted.
  f.advance(500);
  EXPECT_EQ(f.pack("basic")->status, Status::interrupted);
  EXPECT_EQ(f.count(), std::make_pair(onDevice + 1, basicItems)) << "the failed game is not downloaded";
  EXPECT_EQ(f.completed(), (std::vector<std::string>{"contents for Literacy Game : Game C1"}));
  EXPECT_EQ(f.server.countFor(img(3)), 0u);
  EXPECT_FALSE(f.loader.hasCriticalDownloadError().hasError);  // quiet

  f.server.clearFaults();
  // With the log emptied, the requests below are those of the resumed run only.
  f.server.clearLog();
  f.packs.resumeAnyPendingAssetPackDownloads();
  EXPECT_EQ(f.count(), std::make_pair(onDevice + 1, basicItems)) << "the resumed pack goes on from there";
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }));
  EXPECT_EQ(f.count(), std::make_pair(basicItems, basicItems));
  auto log = f.server.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].path, img(2));
  EXPECT_EQ(f.pack("basic")->status, Status::completed);
  EXPECT_EQ(f.log().text("downloading", "?"), "");
  // The list holds only the resumed run's two games, C2 and C3, while the count covers the whole
  // pack.
  EXPECT_EQ(f.completed().size(), 2u);
}

// With the fault on the last game no task follows that could show the stop, so the end of the list
// must not be taken for success: 19 of 20 and interrupted.
TEST(OfflinePacks, ALastTaskThatFailsLeavesThePackInterrupted) {
  PackFixture f;
  testsupport::Fault missing;
  missing.status = 404;
  f.server.setFault(img(3), missing);
  f.packs.downloadEverything("basic");
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }));
  f.advance(200);
  EXPECT_EQ(f.count(), std::make_pair(basicItems - 1, basicItems));
  EXPECT_EQ(f.pack("basic")->status, Status::interrupted);
  EXPECT_FALSE(f.runningPack());
}

// The first game is fetched and logged, then the pack stops as interrupted with two games still to
// do.
TEST(OfflinePacks, MobileDataStopsAfterTheFirstSuccess) {
  PackFixture f;
  f.http.setOnMobileData(true);
  f.packs.downloadEverything("basic");
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }));
  f.advance(500);
  EXPECT_EQ(f.server.countFor(img(1)), 1u);
  EXPECT_EQ(f.server.countFor(img(2)), 0u);
  EXPECT_EQ(f.pack("basic")->status, Status::interrupted);
  EXPECT_EQ(f.completed().size(), 1u);
}

TEST(OfflinePacks, BasicNeverAsksForVideosAndDownloadEverythingWhileRunningChangesNothing) {
  PackFixture f;
  f.packs.downloadEverything("basic");
  EXPECT_EQ(f.log().number("totalTasks"), basicItems);
  f.log().set("completedTasks", 99);  // a marker: a second start would reset the log
  f.packs.downloadEverything("everything");
  EXPECT_EQ(f.log().number("completedTasks"), 99);
  EXPECT_FALSE(f.pack("everything"));
  // Takes the marker out again. The count no longer starts from the items on the device, so it is
  // not checked after this.
  f.log().set("completedTasks", 0);
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }));
  for (const auto& r : f.server.log()) EXPECT_EQ(r.path.rfind("/videos/", 0), std::string::npos) << r.path;
  EXPECT_EQ(f.pack("basic")->status, Status::completed);
}

TEST(OfflinePacks, PausedRunsLateCallbackNeitherChainsNorPausesTheNewRun) {
  PackFixture f;
  for (int i = 1; i <= 3; ++i) f.manifest.add("C" + std::to_string(i), Types::category, 1000, Status::completed);
  // Only the video is left; the large-file worker is slow to answer.
  f.server.addRoute("/videos/videos/V1.mp4", std::string(300000, 'v'), "video/mp4");
  testsupport::Fault slow;
  slow.delayMs = 800;
  // Only the first request is slow; the second run's request is answered without the delay.
  slow.times = 1;
  f.server.setFault("/videos/videos/V1.mp4", slow);
  f.packs.downloadEverything("everything");
  ASSERT_TRUE(f.runningPack());
  // The pack may only be cancelled once the request is out, or there would be no late callback to
  // test.
  ASSERT_TRUE(f.runUntil([&] { return f.server.countFor("/videos/videos/V1.mp4") >= 1; }));
  f.activities.cancelBGDownloads();  // a game starts: the pack pauses as interrupted
  EXPECT_EQ(f.pack("everything")->status, Status::interrupted);
  EXPECT_FALSE(f.runningPack());
  // The panel starts the pack again at once; the old video job reports its cancel later.
  f.packs.downloadEverything("everything");
  ASSERT_TRUE(f.runningPack());
  ASSERT_TRUE(f.runUntil([&] { return !f.runningPack(); }, 120000));
  EXPECT_EQ(f.pack("everything")->status, Status::completed);
  EXPECT_EQ(f.count(), std::make_pair(basicItems + 1, basicItems + 1)) << "the basic items and the video";
  // A single entry shows that the cancelled job did not log the video as well.
  EXPECT_EQ(f.completed(), (std::vector<std::string>{"video : Song"}));
  EXPECT_TRUE(eng::files::isFile(f.doc("assets/videos/V1.mp4")));
}

// The panel's Pause and Continue: the count only goes up and keeps its total.
TEST(OfflinePacks, PauseAndContinueNeverSetTheCountBack) {
  PackFixture f;
  std::vector<double> seen;
  // Runs at each poll and keeps a count only when it differs from the last, so a step back stays
  // visible in seen.
  auto watch = [&] {
    const auto [c, t] = f.count();
    EXPECT_EQ(t, basicItems);
    if (seen.empty() || seen.back() != c) seen.push_back(c);
  };
  f.packs.downloadEverything("basic");
  ASSERT_TRUE(f.runUntil([&] {
    watch();
    return !f.completed().empty();
  }));
  f.packs.pause(false);
  // Pause does not cut off the running task. Its late end must still raise the count, which the
  // next watch records.
  f.advance(500);  // the running task ends and is logged
  watch();
  f.packs.downloadEverything("basic");
  ASSERT_TRUE(f.runUntil([&] {
    watch();
    return !f.runningPack();
  }));
  EXPECT_EQ(f.pack("basic")->status, Status::completed);
  // Equal neighbours were dropped, so sorted means the count rose at each change, over the pause
  // and the second start too.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << testing::PrintToString(seen);
  EXPECT_EQ(seen.back(), basicItems);
}

// Goes through a pack's states without letting it finish: no row, paused, then cancelled. Unlike
// an interrupted pack, neither a paused nor a cancelled one is started by
// resumeAnyPendingAssetPackDownloads.
TEST(OfflinePacks, CancelOnlyMarksTheRow) {
  PackFixture f;
  f.packs.cancelOfflineDownload("basic");
  EXPECT_FALSE(f.pack("basic"));  // no row, nothing to mark
  f.packs.downloadEverything("basic");
  f.packs.pause(false);  // the panel's Pause
  EXPECT_EQ(f.pack("basic")->status, Status::paused);
  f.packs.resumeAnyPendingAssetPackDownloads();  // a paused pack waits for the panel
  EXPECT_FALSE(f.runningPack());
  f.packs.cancelOfflineDownload("basic");
  EXPECT_EQ(f.pack("basic")->status, Status::cancelled);
  f.packs.resumeAnyPendingAssetPackDownloads();
  EXPECT_FALSE(f.runningPack());
}
