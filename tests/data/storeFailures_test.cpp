// A play is stored whole or not at all, and one that cannot be stored is said,
// kept and stored with the next result.
#include <gtest/gtest.h>

#include "classes/GameAnswerService.h"
#include "dataFixture.h"

using datatest::DataFixture;

namespace {

struct StoreFailure : ::testing::Test {
  DataFixture f;
  int64_t child = 0;
  void SetUp() override {
    child = *f.users.createUser("A", "pig");
    f.store.sub("selectedGame")
        .set("course", "en_read")
        .set("category", "10984")
        .set("template", "R1")
        .set("gameOverride", 2);
  }
  int64_t count(const std::string& table) {
    return f.users.db().queryOne("SELECT count(*) AS n FROM " + table)->integerOr("n", -1);
  }
  // A play of `answers` answers, stored; whether the service kept it unsaved.
  std::optional<StatisticRecord> play(int answers, std::string* console = nullptr) {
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

TEST_F(StoreFailure, AFailedResultInsertLeavesNoAnswersAndTheRetryStoresThePlayWhole) {
  ASSERT_TRUE(f.users.db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  std::string console;
  EXPECT_FALSE(play(5, &console));
  EXPECT_EQ(count("Answer"), 0);
  EXPECT_EQ(count("GameResult"), 0);
  EXPECT_TRUE(f.results.lastStoreFailed());
  EXPECT_EQ(f.results.unsavedPlays(), 1u);
  EXPECT_NE(console.find("could not be saved"), std::string::npos) << console;

  ASSERT_TRUE(f.users.db().execScript("DROP TRIGGER refuse;"));
  auto s = play(2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 2);  // the kept play went first
  EXPECT_EQ(count("GameResult"), 2);
  EXPECT_EQ(count("Answer"), 7);
  EXPECT_FALSE(f.results.lastStoreFailed());
  EXPECT_EQ(f.results.unsavedPlays(), 0u);
}

TEST_F(StoreFailure, AFullDiskLosesNoPlay) {
  auto& db = f.users.db();
  const int64_t pages = db.queryOne("PRAGMA page_count")->integerOr("page_count", 0);
  ASSERT_GT(pages, 0);
  // The database may not grow by a page: a full disk as SQLite meets it.
  ASSERT_TRUE(db.execScript("PRAGMA max_page_count = " + std::to_string(pages) + ";"));
  EXPECT_FALSE(play(3000));
  EXPECT_TRUE(f.results.lastStoreFailed());
  EXPECT_EQ(count("GameResult"), 0);
  EXPECT_EQ(count("Answer"), 0);

  ASSERT_TRUE(db.execScript("PRAGMA max_page_count = 1073741823;"));
  auto s = play(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->totalGames, 2);
  EXPECT_EQ(count("Answer"), 3001);
}
