#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "lib/utils.h"
#include "pathFixture.h"

using namespace pathtest;

namespace {

const char* const imgPath = "/assets/bimbly/img/questions/";

// Literacy games only, each with one picture on the server: an online round
// is these games in order (every other draw finds nothing) and no reward.
std::function<bool(db::Database&)> literacy(int count) {
  return [count](db::Database& d) {
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
      const std::string c = "L" + std::to_string(i);
      ok &= cat(d, c, "en_read", "Literacy", "Activity", "R1", i) && question(d, i, c, "cat", c + "img");
    }
    return ok;
  };
}

void serve(PathFixture& f, int count) {
  for (int i = 1; i <= count; ++i)
    f.server.addRoute(imgPath + ("L" + std::to_string(i)) + "img.jpg", "jpeg-bytes-" + std::to_string(i));
}

size_t requests(PathFixture& f, int i) { return f.server.countFor(imgPath + ("L" + std::to_string(i)) + "img.jpg"); }

bool running() {
  RunState& pd = *appServices().ctx.persistentData;
  return pd.contains(state::challengeDownloader) && !utils::isEmpty(pd.get(state::challengeDownloader));
}

}  // namespace

TEST(Prefetch, DownloadsTheRoundInOrderAndLeavesNoHandle) {
  PathFixture f(literacy(3));
  serve(f, 3);
  f.child();
  ASSERT_EQ(f.codes(), (std::vector<std::string>{}));
  f.autopilot.nextChallenges();
  ASSERT_EQ(f.codes(), (std::vector<std::string>{"L1", "L2", "L3"}));
  EXPECT_TRUE(running());
  ASSERT_TRUE(f.runUntil([&] { return !running(); }));
  auto log = f.server.log();
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[i].path, imgPath + ("L" + std::to_string(i + 1)) + "img.jpg");
  EXPECT_TRUE(eng::files::isFile(f.doc("assets/img/questions/L3img.jpg")));
}

TEST(Prefetch, NothingToFetchOrAllPresentEndsAtOnce) {
  // Present files end the whole series inside the call: no handle stays behind.
  PathFixture f(literacy(3));
  eng::files::createFolders(f.doc("assets/img/questions"));
  for (int i = 1; i <= 3; ++i)
    eng::files::writeFile(f.doc("assets/img/questions/L" + std::to_string(i) + "img.jpg"), "x");
  f.child();
  f.autopilot.nextChallenges();
  EXPECT_FALSE(running());
  EXPECT_TRUE(f.server.log().empty());
  // And the next one can start.
  eng::files::remove(f.doc("assets/img/questions/L2img.jpg"));
  serve(f, 3);
  f.autopilot.downloadOnlineChallenges();
  EXPECT_TRUE(running());
  ASSERT_TRUE(f.runUntil([&] { return !running(); }));
  EXPECT_EQ(requests(f, 2), 1u);
}

TEST(Prefetch, PuzzlesRewardsAndVideosWithoutAPetHaveNoTask) {
  PathFixture f([](db::Database& d) {
    return cat(d, "BM1", "en_brn", "Puzzles", "Activity", "M1", 1) &&
           cat(d, "V1", "en_video", "Music", "Video", "", 2) &&
           cat(d, "REWARD01", "en_rew", "Reward Games", "Reward", "", 3);
  });
  f.child();
  auto list = f.autopilot.nextChallenges();
  ASSERT_FALSE(list.empty());
  EXPECT_FALSE(f.autopilot.nextWobbetItem());
  EXPECT_FALSE(running());
  EXPECT_FALSE(appServices().ctx.persistentData->contains(state::challengeDownloader));
}

TEST(Prefetch, CancelDuringTheSecondTaskStartsNoThird) {
  PathFixture f(literacy(3));
  serve(f, 3);
  testsupport::Fault slow;
  slow.delayMs = 400;
  f.server.setFault(imgPath + std::string("L2img.jpg"), slow);
  f.child();
  f.autopilot.nextChallenges();
  ASSERT_TRUE(f.runUntil([&] { return requests(f, 2) == 1; }));
  f.activities.cancelBGDownloads();  // what every game start does
  EXPECT_FALSE(running());
  // The running download completes on its own; nothing starts after it.
  ASSERT_TRUE(f.runUntil([&] { return eng::files::isFile(f.doc("assets/img/questions/L2img.jpg")); }));
  f.advance(1000);
  EXPECT_EQ(requests(f, 3), 0u);
  EXPECT_FALSE(running());
}

TEST(Prefetch, ACancelledRunEndingLateKeepsTheNewRunsHandle) {
  PathFixture f(literacy(4));
  serve(f, 4);
  testsupport::Fault slow;
  slow.delayMs = 500;
  f.server.setFault(imgPath + std::string("L1img.jpg"), slow);
  f.server.setFault(imgPath + std::string("L2img.jpg"), slow);
  f.child();
  // Four counted plays today leave a round of two, the reward (none here) and L1.
  for (int i = 0; i < 4; ++i) f.play("X", "en_math", 2);
  f.autopilot.nextChallenges();
  ASSERT_EQ(f.codes(), (std::vector<std::string>{"L1"}));
  ASSERT_TRUE(f.runUntil([&] { return requests(f, 1) == 1; }));
  f.activities.cancelBGDownloads();
  // The next day's round starts a new run while the old one's last download still runs.
  f.clock().advance(24 * 3600000LL);
  f.autopilot.resetChallenges();
  f.autopilot.nextChallenges();
  ASSERT_EQ(f.codes().size(), 4u);
  ASSERT_TRUE(running());
  auto newHandle = appServices().ctx.persistentData->get(state::challengeDownloader).record();
  // L1 ends for both runs; the new one goes on to L2 and still holds its handle.
  ASSERT_TRUE(f.runUntil([&] { return requests(f, 2) == 1; }));
  EXPECT_TRUE(running());
  EXPECT_EQ(appServices().ctx.persistentData->get(state::challengeDownloader).record(), newHandle);
  ASSERT_TRUE(f.runUntil([&] { return !running(); }));
  EXPECT_EQ(requests(f, 4), 1u);
  EXPECT_EQ(requests(f, 1), 1u);  // one download served both runs
}

TEST(Prefetch, FailuresAreQuietAndTheSeriesGoesOn) {
  PathFixture f(literacy(3));
  serve(f, 3);
  testsupport::Fault missing;
  missing.status = 404;
  f.server.setFault(imgPath + std::string("L1img.jpg"), missing);
  f.child();
  f.autopilot.nextChallenges();
  ASSERT_TRUE(f.runUntil([&] { return !running(); }));
  EXPECT_EQ(requests(f, 3), 1u);
  EXPECT_FALSE(f.loader.hasCriticalDownloadError().hasError);
}
