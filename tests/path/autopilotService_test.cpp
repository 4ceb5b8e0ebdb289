/*
 * Exercises the autopilot's daily round and its choice of single games. nextChallenges builds the
 * round and keeps it; finished plays take entries off its front, and the reward at the end goes
 * only by its own code. resetChallenges drops the kept list, so the next build has to work out its
 * size from the stored results, the clock and the connection. Several tests compare the kept list
 * with a rebuilt one, and random choices are checked by their frequency over many picks.
 */
#include <gtest/gtest.h>

#include <map>

#include "pathFixture.h"

using namespace pathtest;

namespace {

constexpr int64_t hourMs = 3600000;

// Eight literacy and eight numeracy games. Those numbered 1, 3, 5 and 7 are prepackaged, which
// leaves eight games to fill the five places before the reward when offline.
bool gamesContent(db::Database& d) {
  bool ok = true;
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i);
    // Odd ones come with the app: the offline generator can play them.
    ok &=
        cat(d, "L" + n, "en_read", "Literacy", "Activity", "R1", i, i % 2) && question(d, i, "L" + n, "cat");
    ok &= cat(d, "N" + n, "en_math", "Numeracy", "Activity", "p1", 10 + i, i % 2) &&
          question(d, 10 + i, "N" + n, "3");
  }
  return ok && rewards(d);
}

}  // namespace

TEST(AutopilotRound, NewDayHasSixWithARewardAndPlaysShrinkTheRebuild) {
  PathFixture f(gamesContent);
  f.child();
  auto list = f.autopilot.nextChallenges();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list.back()->category.type, "Reward");
  EXPECT_EQ(f.autopilot.getPendingChallengeIndex(), 1);
  // Overrides 7 and 2 both count as plays: 6 less 2 leaves 4 entries, and the pending index moves
  // from 1 to 3.
  f.play("L1", "en_read", 7);
  f.play("N1", "en_math", 2);
  EXPECT_EQ(f.autopilot.challenges().size(), 4u);
  EXPECT_EQ(f.autopilot.getPendingChallengeIndex(), 3);
  // Forces a new build, which must reach the same 4 from the stored results alone.
  f.autopilot.resetChallenges();
  EXPECT_EQ(f.autopilot.nextChallenges().size(), 4u);
  // Replays and unfinished media do not count.
  f.play("L2", "en_read", 4);
  f.play("L3", "en_read", 444);
  f.autopilot.resetChallenges();
  EXPECT_EQ(f.autopilot.nextChallenges().size(), 4u);
}

TEST(AutopilotRound, TodayStartsAtLocalMidnightAcrossZonesAndDaylightSaving) {
  struct Case {
    const char* what;
    int64_t playedAt, askedAt;  // UTC ms
    // Minutes ahead of UTC at a given moment; 120 is two hours.
    std::function<int(int64_t)> offset;
    // A play on the same local day takes one place, giving 5; a play on the day before leaves 6.
    size_t size;  // of the round built when asked
  };
  const int64_t day = 1767225600000;  // 2026-01-01 00:00 UTC
  // A zone two hours ahead that springs forward one more hour at 01:00 UTC on 2 January.
  auto dst = [day](int64_t t) { return t >= day + 25 * hourMs ? 180 : 120; };
  // The last two rows pin down which offset midnight uses. The round is asked for at 02:00 UTC,
  // when the offset is already 180, but midnight fell under 120, at 22:00 UTC. Using 180 would put
  // it at 21:00, and the play at 21:30 would wrongly count as today's.
  const Case cases[] = {
      {"same UTC day, before midnight", day + 20 * hourMs, day + 23 * hourMs, nullptr, 5},
      {"across UTC midnight", day + 23 * hourMs, day + 25 * hourMs, nullptr, 6},
      // 21:30 UTC is 23:30 at +2; 22:30 UTC is the next local day.
      {"local midnight two hours ahead", day + 21 * hourMs + 1800000, day + 22 * hourMs + 1800000,
       [](int64_t) { return 120; }, 6},
      {"local day before UTC midnight", day + 22 * hourMs + 1800000, day + 23 * hourMs + 1800000,
       [](int64_t) { return 120; }, 5},
      // At +2 going to +3: local midnight of 2 January is 22:00 UTC of the 1st.
      {"daylight saving that day", day + 22 * hourMs + 1800000, day + 26 * hourMs, dst, 5},
      {"daylight saving, the evening before", day + 21 * hourMs + 1800000, day + 26 * hourMs, dst, 6},
  };
  for (const Case& c : cases) {
    PathFixture f(gamesContent);
    f.clock().setOffsetRule(c.offset);
    f.child();
    // The clock is set before the play, because the result is stored with the time it shows.
    f.clock().set(c.playedAt);
    f.play("L1", "en_read", 2);
    f.clock().set(c.askedAt);
    f.autopilot.resetChallenges();
    EXPECT_EQ(f.autopilot.nextChallenges().size(), c.size) << c.what;
  }
}

TEST(AutopilotRound, ConnectivityChangeRebuildsWithTheSameSize) {
  PathFixture f(gamesContent);
  f.links.isProVersion = true;
  f.child();
  f.autopilot.nextChallenges();
  f.play("L1", "en_read", 2);
  f.play("N1", "en_math", 2);
  ASSERT_EQ(f.autopilot.challenges().size(), 4u);
  f.online = false;
  // No reset here: the lost connection alone must make the service build again.
  auto offline = f.autopilot.nextChallenges();
  EXPECT_FALSE(f.autopilot.isConnectedToInternet());
  ASSERT_EQ(offline.size(), 4u);
  // Stops before the last entry, the reward, which is checked by its type instead.
  for (size_t i = 0; i + 1 < offline.size(); ++i)
    EXPECT_EQ(offline[i]->category.prepackaged, 1) << offline[i]->category.categoryCode;
  EXPECT_EQ(offline.back()->category.type, "Reward");
  f.online = true;
  auto again = f.autopilot.nextChallenges();
  EXPECT_TRUE(f.autopilot.isConnectedToInternet());
  EXPECT_EQ(again.size(), 4u);
  // Compares the records, not their codes. A new record proves a rebuild even if the same category
  // was drawn again, and offline still holds the old one, so its address cannot be reused.
  EXPECT_NE(again.front(), offline.front());
}

TEST(AutopilotRound, FinishingRemovesTheFirstButTheRewardOnlyByItsCode) {
  PathFixture f(gamesContent);
  f.child();
  auto list = f.autopilot.nextChallenges();
  // Kept as a pointer, to show that the list is shortened in place and not built anew.
  const auto second = list[1];
  f.play("N8", "en_math", 2);  // any category moves the round on
  EXPECT_EQ(f.autopilot.challenges().front(), second);
  while (f.autopilot.challenges().size() > 1) f.play("N8", "en_math", 2);
  const std::string reward = f.autopilot.challenges().front()->category.categoryCode;
  // Only the reward is left now, and a play of another category must not remove it.
  f.play("N8", "en_math", 2);
  EXPECT_EQ(f.autopilot.challenges().size(), 1u);
  EXPECT_EQ(f.autopilot.takeFinishedChallenge(std::string("nope")), nullptr);
  auto removed = f.autopilot.takeFinishedChallenge(reward);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->category.categoryCode, reward);
  // Both questions have to be answered with false on an empty list.
  EXPECT_FALSE(f.autopilot.isNextChallengeRewardGame());
  EXPECT_FALSE(f.autopilot.isNextChallengeDaySong());
  EXPECT_EQ(f.autopilot.takeFinishedChallenge(reward), nullptr);
}

TEST(AutopilotRewards, AlternateAndThePendingIndexFollowsTheDay) {
  PathFixture f(gamesContent);
  f.child();
  std::vector<std::string> rewardTypes;
  std::vector<int> firstIndex;
  for (int round = 0; round < 4; ++round) {
    auto list = f.autopilot.nextChallenges();
    // Read before the round is played. Six finished entries move the index from 1 to 7, and after
    // twelve it is back at 1, so it runs over a pair of rounds.
    firstIndex.push_back(f.autopilot.getPendingChallengeIndex());
    rewardTypes.push_back(list.back()->category.type.value_or(""));
    while (f.autopilot.challenges().size() > 1) f.play("N8", "en_math", 2);
    const auto& last = *f.autopilot.challenges().front();
    f.play(last.category.categoryCode, "en_rew", 7);
  }
  EXPECT_EQ(rewardTypes, (std::vector<std::string>{"Reward", "Wobbet Reward", "Reward", "Wobbet Reward"}));
  EXPECT_EQ(firstIndex, (std::vector<int>{1, 7, 1, 7}));
  // Four rewards were finished, but the last one came after the fourth build, which had seen
  // three.
  EXPECT_EQ(f.autopilot.todayRewardCount(), 3u);  // counted at the last build
}

TEST(AutopilotRewards, PetItemGivenOnceAndChosenAgainForAnotherChild) {
  PathFixture f(gamesContent);
  const int64_t ann = f.child("Ann");
  f.autopilot.nextChallenges();
  auto item = f.autopilot.nextWobbetItem();
  ASSERT_TRUE(item);
  // Bea already owns Ann's pending item: she is offered another one.
  f.child("Bea");
  f.inventory.addUserInventory(item->inventorySlot.value_or(""), item->inventoryId);
  auto beas = f.autopilot.nextWobbetItem();
  ASSERT_TRUE(beas);
  EXPECT_NE(beas->inventoryId, item->inventoryId);
  EXPECT_TRUE(f.inventory.getUserInventories(beas->inventorySlot, beas->inventoryId).empty());

  // Back with Ann: a finished pet reward adds her item once and clears it.
  f.users.setUser(ann);
  // Asked for again after the change of child, since it need not be the item Ann was offered
  // first; the checks below use this one.
  auto annItem = f.autopilot.nextWobbetItem();
  ASSERT_TRUE(annItem);
  while (f.autopilot.challenges().size() > 1) f.play("N8", "en_math", 2);
  // The first round ends with a reward game, so the entry is turned into a pet reward by hand. The
  // list shares its records, so the service sees the change.
  f.autopilot.challenges().front()->category.type = "Wobbet Reward";
  const std::string code = f.autopilot.challenges().front()->category.categoryCode;
  ASSERT_NE(f.autopilot.takeFinishedChallenge(code), nullptr);
  EXPECT_EQ(f.inventory.getUserInventories(annItem->inventorySlot, annItem->inventoryId).size(), 1u);
  // The list is empty by now, so finishing again returns null and must not add the item a second
  // time.
  EXPECT_EQ(f.autopilot.takeFinishedChallenge(code), nullptr);
  EXPECT_EQ(f.inventory.getUserInventories(annItem->inventorySlot, annItem->inventoryId).size(), 1u);
  auto next = f.autopilot.nextWobbetItem();
  EXPECT_FALSE(next && next->inventoryId == annItem->inventoryId);
}

TEST(AutopilotNextGame, WeightsByMastery) {
  // A, B, C played at level 40 (weight 2), D never played (weight 6).
  PathFixture f([](db::Database& d) {
    bool ok = true;
    int o = 1;
    for (const char* c : {"A", "B", "C", "D"}) ok &= cat(d, c, "en_read", "Literacy", "Activity", "R1", o++);
    return ok;
  });
  const int64_t child = f.child();
  f.autopilot.nextChallenges();  // an online build: every category counts
  auto stat = [&](const char* code, int64_t level) {
    f.users.exec(
        "INSERT INTO StatisticCategory (UserId, Course, Category, MasteryLevel, CreatedDate) "
        "VALUES (?, 'en_read', ?, ?, '2025-01-01 00:00:00')",
        {child, code, level});
  };
  for (const char* c : {"A", "B", "C"}) stat(c, 40);
  std::map<std::string, int> wins;
  // With 4000 picks chance moves a share by about 0.007, so a tolerance of 0.03 leaves ample room.
  for (int i = 0; i < 4000; ++i) ++wins[f.autopilot.nextGame({"Literacy"}).value().categoryCode];
  // The weight belongs to the level and not to each game. D is alone at its level and gets 6 / (6
  // + 2) = 0.75; A, B and C share the other 0.25, about 0.083 each.
  EXPECT_NEAR(wins["D"] / 4000.0, 6.0 / 8, 0.03);
  for (const char* c : {"A", "B", "C"}) EXPECT_NEAR(wins[c] / 4000.0, 2.0 / 8 / 3, 0.03) << c;

  // Everything at level 100: any of them, evenly.
  stat("D", 100);
  f.users.exec("UPDATE StatisticCategory SET MasteryLevel = 100");
  // Cleared so that the picks made under the old levels do not count.
  wins.clear();
  for (int i = 0; i < 4000; ++i) ++wins[f.autopilot.nextGame({"Literacy"}).value().categoryCode];
  for (const char* c : {"A", "B", "C", "D"}) EXPECT_NEAR(wins[c] / 4000.0, 0.25, 0.03) << c;
  // Played at another level (or only excluded ones): nothing.
  f.users.exec("UPDATE StatisticCategory SET MasteryLevel = 50");
  // Level 50 carries no weight, so there is nothing to choose and the result is empty.
  EXPECT_FALSE(f.autopilot.nextGame({"Literacy"}));
}

TEST(AutopilotNextGame, OfflineOnlyWhatIsOnTheDevice) {
  PathFixture f(gamesContent);
  f.links.isProVersion = true;
  f.child();
  // L2 is not prepackaged; the manifest entry alone makes it playable offline.
  f.manifest.add("L2", ManifestService::Types::category);
  f.online = false;
  f.autopilot.resetChallenges();
  f.autopilot.nextChallenges();  // offline build: the service's connectivity is now false
  // The choice is random, so many picks are needed before a game that is not on the device would
  // be likely to show up.
  for (int i = 0; i < 200; ++i) {
    auto c = f.autopilot.nextGame({"Literacy", "Numeracy"});
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->prepackaged == 1 || c->categoryCode == "L2") << c->categoryCode;
  }
}

// An unfinished challenge book or video is skipped: the list is made again
// without it; an empty list stays empty.
TEST(AutopilotRound, SkippingBuildsTheListAgainWithoutTheSkippedOne) {
  PathFixture f(gamesContent);
  f.child();
  // Nothing has been built yet, and skipping must not build a round by itself.
  EXPECT_TRUE(f.autopilot.skipChallenge().empty());
  const auto before = f.autopilot.nextChallenges();
  ASSERT_FALSE(before.empty());
  const std::string skipped = before.front()->category.categoryCode;
  const ActivityList after = f.autopilot.skipChallenge();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.size(), before.size()) << "a skip is no play";
  // The skipped code must be gone from the whole list, not just from its front.
  for (const auto& a : after) EXPECT_NE(a->category.categoryCode, skipped);
  // The list returned is also the one the service keeps.
  EXPECT_EQ(f.autopilot.challenges().size(), after.size());
}
