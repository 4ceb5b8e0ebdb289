#include <gtest/gtest.h>

#include <algorithm>

#include "pathFixture.h"

using namespace pathtest;

namespace {

// Some of the first-challenge codes, with books, videos, puzzles and rewards.
bool firstContent(db::Database& d) {
  bool ok = true;
  int o = 1;
  int64_t q = 1;
  for (const char* c : {"10984", "12031", "12887", "12010", "10069", "12832", "CC101", "10077"})
    ok &= cat(d, c, "en_read", "Literacy", "Activity", "R1", o++) && question(d, q++, c, "cat");
  for (const char* c : {"B04", "B12"}) ok &= cat(d, c, "en_brn", "Puzzles", "Activity", "M1", o++);
  ok &= cat(d, "VEGG750", "en_video", "Music", "Video", "", o++);
  ok &= cat(d, "book1810", "en_book", "Story Time", "Book", "", o++);
  for (const char* c : {"N1", "N2", "N3", "N4"})
    ok &= cat(d, c, "en_math", "Numeracy", "Activity", "p1", o++) && question(d, q++, c, "3");
  return ok && rewards(d);
}

void allOn(PathFixture& f) {
  for (const auto& row : AutopilotService::subjectChances()) f.settings.set(row.subject, row.type, 2);
}

}  // namespace

TEST(FirstChallenges, InListOrderSkippingPlayedAndSwitchedOff) {
  PathFixture f(firstContent);
  f.child();
  allOn(f);
  f.settings.set("Music", "Video", 0);  // VEGG750 is off
  f.play("12031", "en_read", 4);        // a replay: played, but not a counted play
  auto list = f.autopilot.nextChallenges();
  std::vector<std::string> want = {"10984", "12887", "12010", "10069", "B04"};
  ASSERT_EQ(list.size(), 6u);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(list[i]->category.categoryCode, want[i]) << i;
  EXPECT_EQ(list.back()->category.type, "Reward");
}

TEST(FirstChallenges, TooFewLeftFallsToTheOnlineGenerator) {
  PathFixture f(firstContent);
  f.child();
  f.settings.set("Literacy", "Activity", 0);  // leaves B04, B12, VEGG750, book1810: fewer than 6
  f.settings.set("Puzzles", "Activity", 2);
  f.settings.set("Music", "Video", 2);
  f.settings.set("Story Time", "Book", 2);
  auto list = f.autopilot.nextChallenges();
  ASSERT_FALSE(list.empty());
  for (const auto& a : list) EXPECT_NE(a->category.subject, "Literacy") << a->category.categoryCode;
  EXPECT_EQ(list.back()->category.type, "Reward");
}

TEST(OnlineGenerator, ChancesFollowTheLearningSettings) {
  auto chance = [](const std::vector<LearningSetting>& s, const std::string& subject) {
    for (const auto& row : AutopilotService::chancesWith(s))
      if (row.subject == subject) return row.chance;
    return -1;
  };
  auto setting = [](const char* subject, const char* type, int64_t frequency) {
    LearningSetting s;
    s.subject = subject;
    s.type = type;
    s.frequency = frequency;
    return s;
  };
  struct Case {
    const char* subject;
    const char* type;
    int base, little;
  };
  for (const Case& c : {Case{"Literacy", "Activity", 30, 8}, Case{"Puzzles", "Activity", 10, 3},
                        Case{"Story Time", "Book", 8, 2}, Case{"Music", "Video", 5, 2},
                        Case{"Our World", "Book", 4, 1}}) {
    EXPECT_EQ(chance({}, c.subject), c.base);
    EXPECT_EQ(chance({setting(c.subject, c.type, 1)}, c.subject), c.little);
    EXPECT_EQ(chance({setting(c.subject, c.type, 0)}, c.subject), 0);
    EXPECT_EQ(chance({setting(c.subject, c.type, 2)}, c.subject), c.base);
    EXPECT_EQ(chance({setting(c.subject, "Other", 0)}, c.subject), c.base);  // the type must match too
  }
}

TEST(OnlineGenerator, ADrawLandsOnTheRowWhoseRunningSumReachesIt) {
  const auto& base = AutopilotService::subjectChances();
  int total = 0;
  for (const auto& row : base) total += row.chance;
  // The first row covers 1..30, the second starts at 31, the last ends the total.
  EXPECT_EQ(base[AutopilotService::rowForDraw(base, 1)].subject, "Literacy");
  EXPECT_EQ(base[AutopilotService::rowForDraw(base, 30)].subject, "Literacy");
  EXPECT_EQ(AutopilotService::rowForDraw(base, 31), 1u);
  EXPECT_EQ(AutopilotService::rowForDraw(base, total), base.size() - 1);
  // A row switched off is stepped over: its share goes to the row after it.
  auto off = base;
  off[1].chance = 0;
  EXPECT_EQ(AutopilotService::rowForDraw(off, 31), 2u);
  // Every draw of the range lands on a row; each row takes as many as its chance.
  std::vector<int> hits(base.size(), 0);
  for (int r = 1; r <= total; ++r) ++hits[AutopilotService::rowForDraw(base, r)];
  for (size_t i = 0; i < base.size(); ++i) EXPECT_EQ(hits[i], base[i].chance) << base[i].subject;
}

TEST(OnlineGenerator, PreferredGameThenSongOfTheDay) {
  PathFixture f;  // the demo catalogue: its weekday videos are the songs
  f.child();
  for (int i = 0; i < 12; ++i) f.play("M102", "en_math", 4);  // old enough for the online generator
  f.clock().set(PathFixture::noon);                            // Thursday
  auto list = f.autopilot.nextChallenges({}, {"Numeracy"});
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0]->category.subject, "Numeracy");
  EXPECT_EQ(list[1]->category.title, "Thursday");
  EXPECT_TRUE([&] {
    f.play(list[0]->category.categoryCode, "en_math", 7);
    return f.autopilot.isNextChallengeDaySong();
  }());
  // Once played today, the song is not offered again.
  f.play(f.autopilot.challenges().front()->category.categoryCode, "en_video", 7);
  EXPECT_FALSE(f.autopilot.nextSongOfTheDay());
}

TEST(OnlineGenerator, EveryAreaOffGivesOnlyWhatWasPlacedAndExhaustionEnds) {
  PathFixture f(firstContent);
  f.child();
  for (const auto& row : AutopilotService::subjectChances()) f.settings.set(row.subject, row.type, 0);
  f.autopilot.nextChallenges();  // an online build first: the generators draw as online
  f.autopilot.resetChallenges();
  std::vector<std::string> exclude;
  f.autopilot.nextChallengesPaidOnline(6, exclude, {"Numeracy"});
  ASSERT_EQ(f.autopilot.challenges().size(), 1u);  // the preferred game, no reward
  EXPECT_EQ(f.autopilot.challenges()[0]->category.subject, "Numeracy");

  // Only books on, and the one book seen: no draw can fill a place; the round ends with its reward.
  f.autopilot.resetChallenges();
  f.settings.set("Story Time", "Book", 2);
  f.play("book1810", "en_book", 7);
  exclude.clear();
  f.autopilot.nextChallengesPaidOnline(6, exclude, {});
  ASSERT_EQ(f.autopilot.challenges().size(), 1u);
  EXPECT_EQ(f.autopilot.challenges()[0]->category.type, "Reward");
}

TEST(OfflineGenerator, FallsBackWithoutExclusionsAfterTwentyFailures) {
  // One literacy game on the device, already excluded: every draw fails until
  // the fallback, which may offer it again.
  PathFixture f([](db::Database& d) {
    return cat(d, "L1", "en_read", "Literacy", "Activity", "R1", 1, 1) && question(d, 1, "L1", "cat") &&
           cat(d, "L2", "en_read", "Literacy", "Activity", "R1", 2, 0) && rewards(d);
  });
  f.links.isProVersion = true;
  f.child();
  f.online = false;
  f.autopilot.resetChallenges();
  std::vector<std::string> exclude = {"L1"};
  f.autopilot.nextChallenges();  // learn that we are offline
  f.autopilot.resetChallenges();
  f.autopilot.nextChallengesPaidOffline(4, exclude);
  auto codes = f.codes();
  ASSERT_EQ(codes.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(codes[i], "L1");
  EXPECT_EQ(f.autopilot.challenges().back()->category.type, "Reward");
}

TEST(OfflineGenerator, NothingPlayableEndsTheBuild) {
  PathFixture g([](db::Database& d) { return cat(d, "L2", "en_read", "Literacy", "Activity", "R1", 2, 0); });
  g.links.isProVersion = true;
  g.child();
  g.online = false;
  EXPECT_TRUE(g.autopilot.nextChallenges().empty());
}
