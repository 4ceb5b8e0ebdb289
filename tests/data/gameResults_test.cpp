/*
 * Checks how a finished play becomes a stored result, category statistics and a synced mark. The
 * scoring rules are tested as static functions; the other tests store plays in a DataFixture,
 * where storeResult writes the play, updates the StatisticCategory row and returns the new
 * statistics, and then read the database back. They create a user before storing, and the clock
 * moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include "classes/GameAnswerService.h"
#include "base/stateKeys.h"
#include "dataFixture.h"
#include "lib/uuid.h"

using datatest::DataFixture;

// The score becomes points a minute: 12 in 40 s is 12 * 60 / 40 = 18. With 3 wrong answers instead
// of 2 the same play keeps its plain 12. A time of 0 gives the score itself, so nothing is divided
// by zero.
TEST(Scores, Standardisation) {
  struct Case {
    double score, time, wrong, perMinute;
  };
  for (const Case& c : {Case{12, 40, 3, 12}, Case{12, 40, 2, 18}, Case{10, 120, 0, 5}, Case{12, 60, 5, 12},
                        Case{6, 0, 0, 6}, Case{6, 0, 4, 6}, Case{3, 1, 0, 180}})
    EXPECT_DOUBLE_EQ(GameResultService::standardizeScore(c.score, c.time, c.wrong), c.perMinute)
        << c.score << " in " << c.time << " s, " << c.wrong << " wrong";
}

// The limits are strict: above high gives 100, above low 70, the rest 40, so exactly 10 is 70 and
// exactly 5 is 40. With neither limit, top decides and the standardized score is ignored. With
// high alone a lower bound still applies: 1.5 gives 70, 1 gives 40.
TEST(Scores, MasteryTable) {
  struct Case {
    double standardized;
    int64_t top;
    std::optional<double> high, low;
    int64_t mastery;
  };
  for (const Case& c : {Case{10, 0, 10.0, 5.0, 70}, Case{10.5, 0, 10.0, 5.0, 100}, Case{5, 0, 10.0, 5.0, 40},
                        Case{5.1, 0, 10.0, 5.0, 70}, Case{99, 3, std::nullopt, std::nullopt, 100},
                        Case{99, 2, std::nullopt, std::nullopt, 70}, Case{99, 1, std::nullopt, std::nullopt, 40},
                        Case{1.5, 0, 10.0, std::nullopt, 70}, Case{1, 0, 10.0, std::nullopt, 40}})
    EXPECT_EQ(GameResultService::masteryLevel(c.standardized, c.top, c.high, c.low), c.mastery)
        << c.standardized << " top " << c.top;
}

namespace {
ResultRecord result(int64_t user, const std::string& cat, int64_t score, double seconds, int64_t wrong = 0,
                    int64_t override = 2) {
  // Static, so that the generator moves on between calls: one made anew from the same seed would
  // repeat its first GameId, and a repeated GameId replaces the stored play.
  static eng::Random ids{5};  // no engine here: the ids come from a source of their own
  ResultRecord r;
  r.userId = user;
  r.gameId = utils::uuid4(ids);
  r.course = "en_read";
  r.category = cat;
  r.playerScore = score;
  r.correctAnswers = score;
  r.incorrectAnswers = wrong;
  r.totalAnswers = score + wrong;
  r.playingTime = seconds;
  r.gameOverride = override;
  return r;
}
}  // namespace

// At 60 s a standardized score equals the plain one. Of 8, 6, 9 and 12 the first sets the mark, 6
// misses it, 9 and 12 beat it: two personal bests, a count that depends on the order of the plays.
TEST(Results, PersonalBestsInInsertionOrderWithinOneSecond) {
  DataFixture f;  // the fake wall clock stands still: every row has the same CreatedDate
  auto id = *f.users.createUser("A", "pig");
  std::optional<StatisticRecord> s;
  for (int score : {8, 6, 9, 12}) s = f.results.storeResult(result(id, "10984", score, 60));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->personalBests, 2);
  EXPECT_DOUBLE_EQ(s->standardTopScore, 12);
  EXPECT_TRUE(s->isPersonalBest);
  EXPECT_EQ(s->firstGameScore, 8);
  EXPECT_EQ(s->totalGames, 4);
  EXPECT_EQ(s->totalScore, 35);
  EXPECT_EQ(s->masteryLevel, 100);  // 12 > 10
  s = f.results.storeResult(result(id, "10984", 11, 60));
  EXPECT_FALSE(s->isPersonalBest);
  EXPECT_EQ(s->masteryLevel, 100);
  s = f.results.storeResult(result(id, "10984", 3, 60));
  EXPECT_EQ(s->masteryLevel, 40);  // the newest result alone decides
  EXPECT_EQ(f.users.getStatisticCategory("10984")->totalGames, 6);
}

namespace {
// The statistics row as stored, every column.
std::string statisticRow(DataFixture& f, const std::string& cat) {
  std::string out;
  for (const auto& r : f.users.query("SELECT * FROM StatisticCategory WHERE Category = ?", {cat}))
    for (const char* c : {"FirstGameScore", "StandardFirstScore", "TopScore", "StandardTopScore",
                          "CorrectAnswers", "TotalAnswers", "TotalScore", "TotalGames", "TotalPlayingTime",
                          "MasteryLevel", "PersonalBests", "LastGameCreatedDate", "CreatedDate"})
      out += std::string(c) + "=" + r.textOr(c) + " ";
  return out;
}
}  // namespace

// A store adds the play to the stored statistics row; after every play of a
// long sequence (bests with and without fractions, near bests, short plays
// with many wrong answers, plays of one second, a clock set back, a play
// stored again under its GameId) the row is what the walk over every play makes.
TEST(Results, StatisticsUpdatedInPlaceEqualTheWalkOverEveryPlay) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  ResultRecord again;
  for (int i = 0; i < 160; ++i) {
    SCOPED_TRACE("play " + std::to_string(i));
    // The base runs from 0 to 12; every eleventh play adds i / 4, so bests can still come late:
    // play 44 scores 9 + 11 = 20.
    const int64_t score = (i * 7) % 13 + (i % 11 == 0 ? i / 4 : 0);
    const double seconds = 20 + (i * 17) % 70 + (i % 3) * 0.4;
    ResultRecord r = result(id, "10984", score, seconds, (i * 5) % 6);
    if (i == 40) again = r;
    if (i == 90) r.gameId = again.gameId;  // replaces a stored play
    // Every fourth play leaves the clock alone and so shares its date with the play before; play
    // 70 goes back one hour, the others move on 45 s.
    f.clock.advance(i % 4 == 0 ? 0 : i == 70 ? -3600000 : 45000);
    auto stored = f.results.storeResult(r);
    ASSERT_TRUE(stored);
    // Read before updateStatistic runs, because the walk rewrites the same row.
    const std::string inPlace = statisticRow(f, "10984");
    auto walked = f.results.updateStatistic(id, "en_read", "10984");
    ASSERT_TRUE(walked);
    EXPECT_EQ(inPlace, statisticRow(f, "10984"));
    EXPECT_EQ(stored->isPersonalBest, walked->isPersonalBest);
    EXPECT_EQ(stored->totalGames, walked->totalGames);
    EXPECT_EQ(stored->masteryLevel, walked->masteryLevel);
  }
  // The row is updated, not rebuilt: a sum set by hand stays off by as much.
  ASSERT_TRUE(f.users.exec("UPDATE StatisticCategory SET TotalScore = TotalScore + 1000"));
  const int64_t before = f.users.getStatisticCategory("10984")->totalScore;
  // Without this the clock would still be behind: the 45 s steps after play 70 have made up only
  // 67 * 45 = 3015 of the 3600 s.
  f.clock.advance(7200000);  // past the plays made before the clock was set back
  ASSERT_TRUE(f.results.storeResult(result(id, "10984", 1, 600)));
  EXPECT_EQ(f.users.getStatisticCategory("10984")->totalScore, before + 1);
}

TEST(Results, FirstResultIsNoPersonalBestAndStoredNumbersAreWhole) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  auto s = f.results.storeResult(result(id, "10984", 129, 600));  // 12.9 a minute
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->isPersonalBest);
  EXPECT_DOUBLE_EQ(s->standardTopScore, 12.9);
  // The returned statistics keep 12.9 while the column holds 12, cut off and not rounded. Its text
  // is read too, as an integer read alone could hide a stored fraction.
  auto row = f.users.query("SELECT StandardTopScore FROM StatisticCategory LIMIT 1");
  EXPECT_EQ(row[0].integer("StandardTopScore"), 12);
  EXPECT_EQ(row[0].textOr("StandardTopScore"), "12");
  EXPECT_EQ(f.results.getLastResult()->createdDate, "2026-01-01 00:00:00");
}

TEST(Results, UnknownCategoryIsStoredWithoutStatistics) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  // An empty return here means that no statistics were made, not that the play was lost: it is
  // stored and waits to be synced.
  EXPECT_FALSE(f.results.storeResult(result(id, "NOPE", 3, 60)));
  EXPECT_EQ(f.results.getUnsyncedResults().size(), 1u);
  EXPECT_FALSE(f.users.getStatisticCategory("NOPE"));
}

TEST(Results, OnlyCountedPlaysFinishAChallenge) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  // The category name carries the override, so the path's list shows which plays finished a
  // challenge.
  for (int64_t o : {7, 0, 2, 4, 444}) f.results.storeResult(result(id, "C" + std::to_string(o), 1, 60, 0, o));
  EXPECT_EQ(f.path.finished, (std::vector<std::string>{"C7", "C0", "C2"}));
}

TEST(Results, MarkingSyncedCoversResultsAndAnswers) {
  DataFixture f;
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  f.store.sub(state::selectedGame).set("course", "en_read").set("category", "10984").set("template", "R1");
  std::vector<std::string> ids;
  for (int g = 0; g < 3; ++g) {
    GameAnswerService play(f.links);
    play.addAnswer(nullptr, true, 1000);
    play.addAnswer(nullptr, false, 1000);
    play.storeResult(30);
    ids.push_back(play.gameId());
  }
  f.results.markResultsAsSynced({ids[0], ids[1]});
  auto unsynced = f.results.getUnsyncedResults();
  ASSERT_EQ(unsynced.size(), 1u);
  EXPECT_EQ(unsynced[0].gameId, ids[2]);
  for (int g = 0; g < 3; ++g)
    for (const auto& a : f.results.getAnswersForGame(ids[g])) EXPECT_EQ(a.isSynced, g < 2);
}

// Many results at once are marked in chunks of ids; every one of them, and
// no other, ends up synced with its answers.
TEST(Results, MarkingSyncedCoversEveryIdOfALongList) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  auto& db = f.users.db();
  std::vector<std::string> marked;
  ASSERT_TRUE(db.transaction([&] {
    for (int g = 0; g < 1000; ++g) {
      const std::string gameId = "G-" + std::to_string(g);
      if (!db.exec("INSERT INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, IncorrectAnswers, "
                   "TotalAnswers, Score, PlayingTime, Position) VALUES (?, ?, 'en_read', 'C1', 1, 0, 1, 1, 30, 1)",
                   {gameId, id}) ||
          !db.exec("INSERT INTO Answer (GameId, QuestionId, Correct, AnswerTime, AnswerOrder) VALUES (?, 1, 1, 500, 1)",
                   {gameId}))
        return false;
      // Leaves out the ids ending in 9, 100 of the 1000, spread evenly so that a chunk marking too
      // much shows wherever it falls in the list.
      if (g % 10 != 9) marked.push_back(gameId);
    }
    return true;
  }));
  ASSERT_EQ(marked.size(), 900u);
  ASSERT_TRUE(f.results.markResultsAsSynced(marked));
  const auto unsynced = f.results.getUnsyncedResults();
  ASSERT_EQ(unsynced.size(), 100u);
  for (const auto& r : unsynced) EXPECT_EQ(r.gameId.back(), '9') << r.gameId;
  // One answer was stored per result, so 900 marked results must give 900 synced answers.
  EXPECT_EQ(db.query("SELECT COUNT(*) AS N FROM Answer WHERE IsSynced = 1")[0].integerOr("N", -1), 900);
}
