#include "classes/GameAnswerService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/stateKeys.h"
#include "dataFixture.h"

namespace {
// The answer service paces the computer's answers with the fixture's timers.
struct Play : ::testing::Test {
  datatest::DataFixture f;
  int64_t child = 0;
  void SetUp() override {
    child = *f.users.createUser("A", "pig");
    select("R1");
  }
  void select(const std::string& tmpl) {
    f.store.sub(state::selectedGame).set("course", "en_read").set("category", "10984").set("template", tmpl).set(
        "gameOverride", 2);
  }
  int64_t count(const std::string& sql, const db::Params& p = {}) {
    return f.users.db().queryOne(sql, p)->integerOr("n", -1);
  }
  int64_t rows(const std::string& table) { return count("SELECT count(*) AS n FROM " + table); }
  // A play of `answers` answers, stored, with what it said on the console.
  std::optional<StatisticRecord> storedPlay(int answers, std::string* console = nullptr) {
    GameAnswerService g(f.links);
    for (int i = 0; i < answers; ++i) g.addAnswer(nullptr, i % 3 != 0, 900 + i);
    testing::internal::CaptureStderr();
    auto s = g.storeResult(60);
    const std::string err = testing::internal::GetCapturedStderr();
    if (console) *console = err;
    return s;
  }
};
}  // namespace

TEST_F(Play, ScoreRules) {
  GameAnswerService g(f.links);
  EXPECT_EQ(g.gameId().size(), 36u);
  EXPECT_EQ(g.gameId()[14], '4');
  g.updateScore(false);
  EXPECT_EQ(g.playerScore(), 0);  // never below 0
  g.updateScore(true, 2);
  EXPECT_EQ(g.playerScore(), 2);
  EXPECT_EQ(g.correctAnswers(), 1);
  g.updateScore(false);
  EXPECT_EQ(g.playerScore(), 1);
  select("P11");  // two-choice templates never take a point away
  g.updateScore(false);
  EXPECT_EQ(g.playerScore(), 1);
  EXPECT_EQ(g.incorrectAnswers(), 3);
  EXPECT_EQ(g.totalAnswers(), 4);
  EXPECT_EQ(g.getScoreRanks(), (GameAnswerService::ScoreRanks{2, 1}));
}

TEST_F(Play, StoredOnceWithOrdinalsWhenNoQuestionRows) {
  GameAnswerService g(f.links);
  Question q;
  q.questionId = 77;
  g.addAnswer(&q, true, 1234.9);
  g.addAnswer(nullptr, false, 800);
  g.addAnswer(nullptr, true, 900);
  auto s = g.storeResult(45);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 1);
  auto again = g.stop(45);
  EXPECT_EQ(again->totalGames, 1);
  EXPECT_EQ(count("SELECT count(*) AS n FROM GameResult"), 1);
  auto answers = f.results.getAnswersForGame(g.gameId());
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].questionId, 77);
  EXPECT_EQ(answers[0].answerTime, 1234);
  EXPECT_EQ(answers[1].questionId, 2);
  EXPECT_EQ(answers[2].questionId, 3);
  EXPECT_EQ(answers[2].answerOrder, 3);
  auto last = f.results.getLastResult();
  EXPECT_EQ(last->userId, child);
  EXPECT_EQ(last->gameOverride, 2);
  EXPECT_EQ(last->position, 1);
  EXPECT_EQ(last->playingTime, 45);
}

TEST_F(Play, PlayWithoutAnswersStillStoresItsResult) {
  GameAnswerService g(f.links);
  EXPECT_TRUE(g.storeResult(10));
  EXPECT_EQ(count("SELECT count(*) AS n FROM Answer"), 0);
  EXPECT_EQ(count("SELECT count(*) AS n FROM GameResult"), 1);
}

TEST_F(Play, OpponentNeverFasterThanAThirdNorSlowerThanThreeSeconds) {
  for (double fastest : {9000.0, 1500.0}) {
    GameAnswerService g(f.links, {true, 60});
    std::vector<double> at;
    g.aiAnswerCB = [&](GameAnswerService::ScoreRanks) { at.push_back(f.nowMs()); };
    const double start = f.nowMs();
    for (int i = 0; i < 5; ++i) g.addAnswer(nullptr, true, fastest);
    const int64_t target = g.aiTargetScore();
    EXPECT_GE(target, 2);
    EXPECT_LE(target, 6);
    f.advance(target * 3000 + 100);
    ASSERT_EQ(static_cast<int64_t>(at.size()), target) << fastest;
    EXPECT_EQ(g.ai1Score(), target);
    const double frame = 1000.0 / 60;
    double previous = start;
    for (double t : at) {
      const double gap = t - previous;
      if (fastest == 9000) {
        EXPECT_NEAR(gap, 3000, frame + 1);  // min(9000 / k, 3000)
      } else {
        EXPECT_GE(gap, 500 - frame - 1);
        EXPECT_LE(gap, 1500 + frame + 1);
      }
      previous = t;
    }
    g.stop(30);
  }
}

TEST_F(Play, NoOpponentPointsAfterStopOrDestruction) {
  for (bool destroy : {false, true}) {
    auto g = std::make_unique<GameAnswerService>(f.links, GameAnswerOptions{true, std::nullopt});
    int calls = 0;
    g->aiAnswerCB = [&](GameAnswerService::ScoreRanks) { ++calls; };
    for (int i = 0; i < 6; ++i) g->addAnswer(nullptr, true, 9000);
    ASSERT_GT(g->aiTargetScore(), 0);
    f.advance(3100);
    const int before = calls;
    EXPECT_EQ(before, 1);
    if (destroy)
      g.reset();
    else
      g->stop(20);
    f.advance(30000);
    EXPECT_EQ(calls, before) << (destroy ? "destroyed" : "stopped");
    if (!destroy) {
      EXPECT_EQ(g->ai1Score(), 1);
      EXPECT_EQ(f.results.getLastResult()->position, 1);
    }
  }
}

TEST_F(Play, WithoutTheOptionThereIsNoOpponent) {
  GameAnswerService g(f.links, {std::nullopt, 60});
  for (int i = 0; i < 5; ++i) g.addAnswer(nullptr, true, 100);
  f.advance(10000);
  EXPECT_EQ(g.ai1Score(), 0);
  EXPECT_EQ(f.timers.count(), 0u);
}

// A play is stored whole or not at all, and one that cannot be stored is said,
// kept and stored with the next result.
TEST_F(Play, AFailedResultInsertLeavesNoAnswersAndTheRetryStoresThePlayWhole) {
  ASSERT_TRUE(f.users.db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  std::string console;
  EXPECT_FALSE(storedPlay(5, &console));
  EXPECT_EQ(rows("Answer"), 0);
  EXPECT_EQ(rows("GameResult"), 0);
  EXPECT_FALSE(f.results.lastStoreFailed()) << "the journal keeps it";
  EXPECT_EQ(f.results.unsavedPlays(), 1u);
  EXPECT_NE(console.find("could not be saved"), std::string::npos) << console;

  ASSERT_TRUE(f.users.db().execScript("DROP TRIGGER refuse;"));
  auto s = storedPlay(2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 2);  // the kept play went first
  EXPECT_EQ(rows("GameResult"), 2);
  EXPECT_EQ(rows("Answer"), 7);
  EXPECT_FALSE(f.results.lastStoreFailed());
  EXPECT_EQ(f.results.unsavedPlays(), 0u);
}

TEST_F(Play, AFullDiskLosesNoPlay) {
  auto& db = f.users.db();
  const int64_t pages = db.queryOne("PRAGMA page_count")->integerOr("page_count", 0);
  ASSERT_GT(pages, 0);
  // The database may not grow by a page: a full disk as SQLite meets it.
  ASSERT_TRUE(db.execScript("PRAGMA max_page_count = " + std::to_string(pages) + ";"));
  EXPECT_FALSE(storedPlay(3000));
  EXPECT_EQ(f.results.unsavedPlays(), 1u);
  EXPECT_EQ(rows("GameResult"), 0);
  EXPECT_EQ(rows("Answer"), 0);

  ASSERT_TRUE(db.execScript("PRAGMA max_page_count = 1073741823;"));
  auto s = storedPlay(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 2);
  EXPECT_EQ(rows("Answer"), 3001);
}

// A play the database cannot take is kept in a journal beside it: a restart
// stores it, with its answers and the time it was played, exactly once, even
// when the journal outlives the store (a kill before its rewrite) and is
// replayed again.
TEST_F(Play, AnUnsavedPlaySurvivesARestartAndIsStoredOnce) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(f.users.db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  std::string console;
  EXPECT_FALSE(storedPlay(12, &console));
  const std::string journal = f.results.journalPath();
  ASSERT_TRUE(fs::exists(journal)) << console;
  EXPECT_NE(console.find(GameResultService::journalFile), std::string::npos) << console;
  EXPECT_EQ(f.path.finished.size(), 1u) << "the learning path moves on once, saved or not";
  const std::string kept = testsupport::readFile(journal);
  ASSERT_TRUE(f.users.db().execScript("DROP TRIGGER refuse;"));
  f.clock.advance(3600 * 1000);  // a later start: the play keeps its own time

  GameResultService restarted(f.links);
  restarted.storeUnsaved();
  EXPECT_EQ(rows("GameResult"), 1);
  EXPECT_EQ(rows("Answer"), 12);
  EXPECT_EQ(f.results.getLastResult()->createdDate, "2026-01-01 00:00:00");
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(restarted.unsavedPlays(), 0u);
  EXPECT_EQ(f.path.finished.size(), 1u) << "a stored kept play does not move the path again";

  testsupport::writeFile(journal, kept);  // killed before the journal was rewritten
  GameResultService again(f.links);
  again.storeUnsaved();
  EXPECT_EQ(rows("GameResult"), 1);
  EXPECT_EQ(rows("Answer"), 12);
  EXPECT_FALSE(fs::exists(journal));

  // The first service still holds it in memory: its next store drops it too.
  auto s = storedPlay(2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 2);
  EXPECT_EQ(rows("Answer"), 14);
  EXPECT_EQ(f.results.unsavedPlays(), 0u);
}

// Only when the journal cannot be written either is the play kept in memory
// alone, and the result screen told.
TEST_F(Play, APlayNeitherTheDatabaseNorTheJournalTakesIsSaidAndKeptInMemory) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(f.users.db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  const std::string journal = f.results.journalPath();
  fs::create_directories(journal + "/x");  // nothing can be written there
  std::string console;
  EXPECT_FALSE(storedPlay(3, &console));
  EXPECT_TRUE(f.results.lastStoreFailed());
  EXPECT_NE(console.find("nor kept"), std::string::npos) << console;
  fs::remove_all(journal);
  ASSERT_TRUE(f.users.db().execScript("DROP TRIGGER refuse;"));
  ASSERT_TRUE(storedPlay(1));
  EXPECT_FALSE(f.results.lastStoreFailed());
  EXPECT_EQ(rows("GameResult"), 2);
  EXPECT_EQ(rows("Answer"), 4);
}

// A journal that cannot be read is moved aside, never lost, and a new one kept.
TEST_F(Play, AnUnreadableJournalIsKeptAside) {
  namespace fs = std::filesystem;
  const std::string journal = f.results.journalPath();
  testsupport::writeFile(journal, "{\"plays\": [{\"gameId\": 5}]}");
  ASSERT_TRUE(f.users.db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  std::string console;
  EXPECT_FALSE(storedPlay(2, &console));
  EXPECT_NE(console.find("is not used"), std::string::npos) << console;
  EXPECT_FALSE(f.results.lastStoreFailed());
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(f.documents()))
    if (e.path().filename().string().starts_with(std::string(GameResultService::journalFile) +
                                                 ".unreadable-"))
      aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testsupport::readFile(aside[0]), "{\"plays\": [{\"gameId\": 5}]}");
  std::string why;
  auto plays = GameResultService::parseJournal(testsupport::readFile(journal), why);
  ASSERT_TRUE(plays) << why;
  EXPECT_EQ(plays->size(), 1u);
}
