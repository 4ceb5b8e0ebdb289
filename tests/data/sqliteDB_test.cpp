/*
 * Pins down the behaviour of the SQLite wrapper: how columns are read, which statements it
 * refuses, how transactions nest, how files are judged and how large its statement cache may grow.
 * Refusals are expected as return values, that is false, an empty optional or no rows, not as
 * exceptions. Tests on the Db fixture begin with an open, empty table t; the others make their own
 * files or need none.
 */
#include "lib/sqliteDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempDir.h"
#include "support/unprivileged.h"

namespace {

struct Db : ::testing::Test {
  // Declared before the database, so the connection is closed before the folder is removed.
  testsupport::TempDir dir;
  db::Database d;
  // Set up here and not in a constructor: ASSERT needs a function it can return from, and a fatal
  // failure in SetUp skips the test body.
  void SetUp() override {
    ASSERT_TRUE(d.open(dir.file("t.db"), db::Database::Mode::ReadWriteCreate));
    // Column x has no type on purpose. SQLite then keeps a value as it was bound, so the text "12"
    // stays text and reading it as a number is up to the row.
    ASSERT_TRUE(d.execScript("CREATE TABLE t (n INTEGER, s TEXT, r REAL, x);"));
  }
};

}  // namespace

TEST_F(Db, NullAndEmptyColumnsAreAbsentZeroIsNot) {
  ASSERT_TRUE(d.exec("INSERT INTO t VALUES (?, ?, ?, ?)", {0, "", std::nullopt, "12"}));
  auto row = d.queryOne("SELECT * FROM t");
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->has("s"));  // "" is absent, like NULL
  EXPECT_FALSE(row->has("r"));
  ASSERT_TRUE(row->has("n"));
  EXPECT_EQ(row->integer("n"), 0);
  EXPECT_EQ(row->text("x"), "12");
  EXPECT_EQ(row->integer("x"), 12);  // a whole numeric text reads as a number
  ASSERT_TRUE(d.exec("UPDATE t SET x = ?", {"12abc"}));
  EXPECT_EQ(d.queryOne("SELECT * FROM t")->integer("x"), std::nullopt);  // never silently 0
}

TEST(SqliteLimit, OnlyTheClauseLimitOneCounts) {
  struct Case {
    const char* sql;
    bool one;
  };
  // A plain search for "limit 1" would get the false rows wrong: it also matches the start of
  // LIMIT 10, quoted text, a comment and a subquery. Only a limit of the outer statement may
  // count, since the others can return more than one row.
  for (const Case& c : {
           Case{"SELECT * FROM t LIMIT 1", true},
           Case{"select * from t limit 1", true},
           Case{"SELECT * FROM t ORDER BY n Limit 1 ;", true},
           Case{"SELECT * FROM t LIMIT 1 OFFSET 3", true},
           Case{"SELECT * FROM t LIMIT 1 OFFSET ?", true},
           Case{"SELECT * FROM t LIMIT 10", false},
           Case{"SELECT * FROM t limit 100", false},
           Case{"SELECT * FROM t LIMIT 3", false},
           Case{"SELECT * FROM t LIMIT 1, 5", false},  // offset 1, five rows
           Case{"SELECT * FROM t WHERE s = 'x limit 1'", false},
           Case{"SELECT \"limit 1\" FROM t", false},
           Case{"SELECT * FROM t -- limit 1", false},
           Case{"SELECT * FROM (SELECT * FROM t LIMIT 1) AS u WHERE n > 0", false},
       })
    EXPECT_EQ(db::limitsToOneRow(c.sql), c.one) << c.sql;
}

TEST_F(Db, LimitTenIsTenRows) {
  d.transaction([&] {
    for (int i = 0; i < 20; ++i) d.exec("INSERT INTO t (n) VALUES (?)", {i});
    // The body's result decides: true commits, false would undo the inserts.
    return true;
  });
  EXPECT_EQ(d.query("SELECT * FROM t ORDER BY n LIMIT 10").size(), 10u);
  EXPECT_EQ(d.query("SELECT * FROM t ORDER BY n limit 100").size(), 20u);
  auto one = d.query("SELECT * FROM t ORDER BY n LIMIT 1 OFFSET 4");
  ASSERT_EQ(one.size(), 1u);
  // OFFSET 4 skips 0 to 3, so the single row holds 4.
  EXPECT_EQ(one[0].integer("n"), 4);
  EXPECT_TRUE(d.query("SELECT * FROM t WHERE n > 99 LIMIT 1").empty());
}

TEST_F(Db, InListsAreBoundValues) {
  d.exec("INSERT INTO t (n, s) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  db::Params vals{"a", "c", "x') OR 1=1 --"};
  // One placeholder for each value. The third value contains SQL but is compared as text, matches
  // nothing, and leaves the rows a and c.
  auto rows = d.query("SELECT * FROM t WHERE s IN (" + db::placeholders(vals.size()) + ") ORDER BY n", vals);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text("s"), "c");
  // With no values the result is no rows, not the whole table.
  EXPECT_TRUE(d.query("SELECT * FROM t WHERE s IN (" + db::placeholders(0) + ")").empty());
}

TEST_F(Db, RefusesSecondStatementsAndWrongValueCounts) {
  // Refused as a whole: the queries below show that the table still exists and that not even the
  // first insert ran.
  EXPECT_FALSE(d.exec("INSERT INTO t (n) VALUES (1); DROP TABLE t"));
  EXPECT_FALSE(d.exec("INSERT INTO t (n) VALUES (?)", {1, 2}));
  EXPECT_TRUE(d.queryOne("SELECT name FROM sqlite_master WHERE name = 't'"));
  EXPECT_TRUE(d.query("SELECT * FROM t").empty());
}

TEST_F(Db, TransactionRollsBackWhenTheBodySaysNo) {
  EXPECT_FALSE(d.transaction([&] {
    d.exec("INSERT INTO t (n) VALUES (1)");
    return false;
  }));
  EXPECT_TRUE(d.query("SELECT * FROM t").empty());
  // Handing on the result of exec makes a failed statement roll back as well.
  EXPECT_TRUE(d.transaction([&] { return d.exec("INSERT INTO t (n) VALUES (2)"); }));
  EXPECT_EQ(d.query("SELECT * FROM t").size(), 1u);
}

TEST(SqliteFiles, AFileThatIsNoDatabaseIsRefused) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("junk.db"), std::string(4096, 'x'));
  db::Database d;
  // SQLite itself opens a file without reading it, so a refusal at this point means that the
  // content was looked at.
  EXPECT_FALSE(d.open(dir.file("junk.db"), db::Database::Mode::ReadOnly));
  EXPECT_FALSE(db::Database::isValidDatabaseFile(dir.file("junk.db")));
  EXPECT_FALSE(db::Database::isValidDatabaseFile(dir.file("missing.db")));
}

// A WAL database in a folder that takes no writes cannot make its shared-memory
// file beside it: that says nothing about the file, which is still read.
TEST(SqliteFiles, AFolderThatTakesNoWritesIsNoSignOfDamage) {
  testsupport::TempDir dir;
  const std::string folder = dir.file("docs");
  std::filesystem::create_directories(folder);
  const std::string sound = folder + "/sound.db", junk = folder + "/junk.db", live = folder + "/live.db";
  {
    db::Database d;
    ASSERT_TRUE(d.open(sound, db::Database::Mode::ReadWriteCreate));
    // WAL mode is recorded in the file and outlives the connection. Closing the last connection
    // moves the log into the database, so this one is complete without its log.
    ASSERT_TRUE(d.execScript("PRAGMA journal_mode = WAL; CREATE TABLE t (n); INSERT INTO t VALUES (7);"));
  }
  // The length is passed because the signature ends in a zero byte, which a plain literal would
  // lose. 16 and 4080 bytes make 4096: a right beginning with nonsense after it.
  testsupport::writeFile(junk, std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'));
  {
    // A log that holds a transaction and no shared-memory file: as a kill leaves it, moved.
    db::Database d;
    ASSERT_TRUE(d.open(dir.file("w.db"), db::Database::Mode::ReadWriteCreate));
    // Automatic checkpoints are switched off so that the writes stay in the log.
    ASSERT_TRUE(
        d.execScript("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (n);"));
    // Copied while the connection is open; closing it would empty the log into the database and
    // delete it.
    std::filesystem::copy_file(dir.file("w.db"), live);
    std::filesystem::copy_file(dir.file("w.db-wal"), live + "-wal");
  }
  ASSERT_GT(std::filesystem::file_size(live + "-wal"), 0u);
  // Another user must be able to read the files and reach the folder, while the folder itself
  // refuses new entries.
  for (const std::string& f : {sound, junk, live, live + "-wal"}) ::chmod(f.c_str(), 0644);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(folder.c_str(), 0555);
  // Permission bits don't hold back root, so the checks run without privileges. They are collected
  // in one text that is compared afterwards.
  const std::string report = testsupport::runUnprivileged([&] {
    auto name = [](db::Database::FileState s) {
      return s == db::Database::FileState::Sound     ? "sound"
             : s == db::Database::FileState::Damaged ? "damaged"
                                                     : "unreadable";
    };
    std::string r = std::string(name(db::Database::checkFile(sound))) + " " +
                    name(db::Database::checkFile(junk)) + " " + name(db::Database::checkFile(live));
    db::Database d;
    if (!d.open(sound, db::Database::Mode::ReadOnly)) return r + " not opened";
    auto row = d.queryOne("SELECT n FROM t LIMIT 1");
    r += " read " + std::to_string(row ? row->integerOr("n", -1) : -1);
    r += d.isReadOnly() ? " read-only" : " writable";
    return r;
  });
  ::chmod(folder.c_str(), 0755);
  // The live database is unreadable, not damaged: its log needs a shared-memory file that can't be
  // created there. The sound one still opens and gives its 7.
  EXPECT_EQ(report, "sound damaged unreadable read 7 read-only");
  EXPECT_FALSE(std::filesystem::exists(sound + "-shm")) << "nothing is made beside the file";
}

TEST(SqliteDates, UtcTextForm) {
  EXPECT_EQ(db::utcDateTime(1767225600000), "2026-01-01 00:00:00");
  // 3723999 ms are 1 h, 2 min, 3 s and 999 ms; the fraction is cut off, not rounded up.
  EXPECT_EQ(db::utcDateTime(1767225600000 + 3723999), "2026-01-01 01:02:03");
}

TEST_F(Db, AFailingNestedTransactionUndoesOnlyItsOwnWritesAndSaysSo) {
  // Starts as true, so false at the end can only come from the inner call.
  bool inner = true;
  EXPECT_TRUE(d.transaction([&] {
    d.exec("INSERT INTO t (n) VALUES (1)");
    inner = d.transaction([&] {
      d.exec("INSERT INTO t (n) VALUES (2)");
      return false;
    });
    // The outer transaction is still usable after the failed inner one, so 1 and 3 remain and 2 is
    // gone.
    EXPECT_TRUE(d.transaction([&] { return d.exec("INSERT INTO t (n) VALUES (3)"); }));
    return true;
  }));
  EXPECT_FALSE(inner);
  auto rows = d.query("SELECT n FROM t ORDER BY n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].integer("n"), 1);
  EXPECT_EQ(rows[1].integer("n"), 3);
  // An inner failure handed on fails the whole transaction.
  EXPECT_FALSE(d.transaction([&] {
    d.exec("INSERT INTO t (n) VALUES (4)");
    // The table doesn't exist, so the inner call fails, the outer body returns that failure, and
    // the 4 is undone too.
    return d.transaction([&] { return d.exec("INSERT INTO nowhere VALUES (5)"); });
  }));
  EXPECT_EQ(d.query("SELECT n FROM t").size(), 2u);
}

// int64 ends near 9.22e18, so 9.3e18 is out and -9.2e18 is in. Converting a real beyond the range
// is undefined in C++, which is why it has to read as absent. Within the range the fraction is
// dropped towards zero: -7.9 gives -7.
TEST_F(Db, RealsOutsideInt64AreNoIntegers) {
  struct Case {
    db::Param stored;
    std::optional<int64_t> integer;
  };
  for (const Case& c : {Case{1e300, std::nullopt}, Case{-1e300, std::nullopt}, Case{"1e300", std::nullopt},
                        Case{"nan", std::nullopt}, Case{"inf", std::nullopt}, Case{9.3e18, std::nullopt},
                        Case{-9.2e18, int64_t(-9200000000000000000)}, Case{"-7.9", -7}, Case{42.5, 42}}) {
    d.exec("DELETE FROM t");
    ASSERT_TRUE(d.exec("INSERT INTO t (x) VALUES (?)", {c.stored}));
    EXPECT_EQ(d.queryOne("SELECT x FROM t")->integer("x"), c.integer)
        << d.queryOne("SELECT x FROM t")->textOr("x");
  }
}

TEST_F(Db, TheStatementCacheStaysBounded) {
  // One statement text per value count, as a multi-row insert makes them.
  for (size_t n = 1; n <= 3 * db::Database::maxCachedStatements; ++n) {
    std::string sql = "INSERT INTO t (n) VALUES (?)";
    db::Params values{int64_t(n)};
    for (size_t i = 1; i < n; ++i) {
      sql += ", (?)";
      values.push_back(int64_t(n));
    }
    ASSERT_TRUE(d.exec(sql, values));
    // Checked after each new text, up to three times the limit, so old statements have to be
    // dropped on the way.
    ASSERT_LE(d.cachedStatements(), db::Database::maxCachedStatements);
  }
  // Round n inserts n rows, which adds up to N(N+1)/2 for N rounds. With a limit of 2, N would be
  // 6 and the total 21. The match shows that no insert was lost while statements were dropped.
  EXPECT_EQ(d.queryOne("SELECT count(*) AS c FROM t")->integer("c"),
            int64_t(3 * db::Database::maxCachedStatements * (3 * db::Database::maxCachedStatements + 1) / 2));
}
