/*
 * Covers how the content database is picked, unpacked and queried. The first two tests check the
 * version parsing and the install decision as plain functions. The Install tests then lay out real
 * zip and version files, shipped ones in the resource folder and staged or installed ones in the
 * documents folder, run init until it calls back, and read which archive ended up in use. The last
 * two tests query questions and categories of a demo database.
 */
#include "classes/QuestionService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dataFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Source = QuestionService::Source;
using testsupport::readFile;
using testsupport::writeFile;

// -1 stands for "no usable number". Accepted are digits with an optional fraction that has digits
// on both sides of the point, with white space allowed around the whole. The row of 309 nines lies
// just under 1e309, past the largest double of about 1.8e308.
TEST(ContentVersion, VersionFilesAreReadStrictly) {
  struct Case {
    const char* text;
    double number;
  };
  for (const Case& c : {Case{"7", 7}, Case{" 7\n", 7}, Case{"\t12 \r\n", 12}, Case{"007", 7}, Case{"7.5", 7.5},
                        Case{"", -1}, Case{"  ", -1}, Case{"abc", -1}, Case{"7a", -1}, Case{"7 8", -1},
                        Case{"-3", -1}, Case{"+3", -1}, Case{"0x10", -1}, Case{"1e3", -1}, Case{".5", -1},
                        Case{"5.", -1}, Case{"inf", -1}, Case{"nan", -1}, Case{"1.2.3", -1}})
    EXPECT_EQ(QuestionService::parseVersion(c.text), c.number) << "\"" << c.text << "\"";
  // Too large for a number: refused, not thrown.
  EXPECT_EQ(QuestionService::parseVersion(std::string(309, '9')), -1);
  // Numbers, not texts: 10 is newer than 9.
  EXPECT_EQ(QuestionService::installPlan({9, 10, -1, false}), std::vector<Source>{Source::Shipped});
}

// The plan lists the sources to try in order; an empty one keeps what is installed. A source must
// carry a higher number than the installed one, and a staged one also needs its archive. With 7
// installed, 8 shipped and 9 staged both qualify and the higher goes first. With 10 shipped and 9
// staged only the shipped one is listed, although 9 is above 7 too.
TEST(ContentVersion, InstallDecision) {
  struct Case {
    double installed, shipped, pending;
    bool archiveUsable;
    std::vector<Source> plan;
  };
  const std::vector<Source> none, shipped{Source::Shipped}, pending{Source::Pending},
      pendingThenShipped{Source::Pending, Source::Shipped};
  for (const Case& c : {
           Case{-1, 7, -1, false, shipped},   // first start
           Case{7, 7, 9, true, pending},      // staged update
           Case{7, 10, 9, true, shipped},     // the shipped one is newer
           Case{9, 7, 9, true, none},         // already installed
           Case{7, 7, 9, false, none},        // staged number without its archive
           Case{7, 8, 9, false, shipped},     // ... does not block a newer shipped archive
           Case{7, 8, 9, true, pendingThenShipped},  // a failed staged install falls back
           Case{7, 7, 7, true, none},
           Case{-1, -1, -1, false, none},
       })
    EXPECT_EQ(QuestionService::installPlan({c.installed, c.shipped, c.pending, c.archiveUsable}), c.plan)
        << c.installed << " " << c.shipped << " " << c.pending << " " << c.archiveUsable;
}

namespace {

// A content database whose only category tells which archive it came from.
std::string contentArchive(const std::string& dir, const std::string& zipPath, const std::string& marker) {
  // The marker names the file as well as the category, so archives built in the same work folder
  // don't overwrite each other's source database.
  const std::string dbPath = dir + "/" + marker + ".db";
  db::Database d;
  d.open(dbPath, db::Database::Mode::ReadWriteCreate);
  demo::createContentSchema(d);
  demo::addCategory(d, demo::categorySpec(marker, marker, "en_read", "Literacy", "Activity", "R1", 1));
  // The zip step reads the file by its path, so the connection must have finished with it first.
  d.close();
  fs::create_directories(fs::path(zipPath).parent_path());
  // The entry is called static.db whatever the file on disk is called: the installer looks for
  // that name at the root of the zip.
  demo::zipSingle(zipPath, "static.db", dbPath);
  return zipPath;
}

// The content database is unpacked on a thread of its own and installed when
// that hands back to the fixture's event queue.
struct Install : ::testing::Test {
  // Members go in reverse order, so the service is destroyed before the links and the platform it
  // was built on.
  testsupport::DataPlatform platform;
  testsupport::TempDir work;
  AppContext links;
  std::unique_ptr<QuestionService> qs;
  Install() { platform.link(links); }

  std::string doc(const std::string& rel) { return platform.docs.file(rel); }
  std::string res(const std::string& rel) { return platform.res.file(rel); }
  void shipped(int version) {
    contentArchive(work.path(), res("static.db.zip"), "SHIPPED");
    writeFile(res("assets/staticdb-version.txt"), std::to_string(version));
  }
  // Recreates the result of an earlier install without running the installer: the database
  // unpacked straight into the documents folder, with its number beside it.
  void installed(int version) {
    contentArchive(work.path(), work.file("old.zip"), "OLD");
    eng::zip::unzip(work.file("old.zip"), platform.docs.path());
    writeFile(doc("staticdb-version.txt"), std::to_string(version));
  }
  void staged(int version, bool archive = true) {
    // The number is written before the archive, so the archive is not the older of the two. The
    // stale archive test turns this order round.
    writeFile(doc("pending/staticdb-version.txt"), std::to_string(version));
    if (archive) contentArchive(work.path(), doc("pending/static.db.zip"), "PENDING");
  }
  // Runs init; gives the marker category of the database in use and the installed number.
  std::pair<std::string, double> start() {
    // make_unique builds the new service before the assignment drops the old one, so a test that
    // starts twice resets qs in between.
    qs = std::make_unique<QuestionService>(links);
    bool done = false;
    qs->init([&] { done = true; });
    // init can return before the work is over; the callback arrives through the event queue, which
    // has to be kept running here.
    EXPECT_TRUE(platform.waitUntil([&] { return done; }));
    auto rows = qs->query("SELECT CategoryCode FROM Category LIMIT 1");
    // Without a row the marker is empty, so a missing database shows up as a failed comparison and
    // not as an access past the end.
    return {rows.empty() ? "" : rows[0].textOr("CategoryCode"),
            QuestionService::readVersionFile(doc("staticdb-version.txt"))};
  }
};

}  // namespace

TEST_F(Install, FirstStartInstallsTheShippedArchive) {
  shipped(7);
  EXPECT_EQ(start(), std::make_pair(std::string("SHIPPED"), 7.0));
  EXPECT_FALSE(fs::exists(doc(".staging-static")));
}

TEST_F(Install, StagedUpdateIsInstalledAndStaysInPending) {
  shipped(7);
  installed(7);
  staged(9);
  EXPECT_EQ(start(), std::make_pair(std::string("PENDING"), 9.0));
  // The archive is still there at the second start, so only the comparison of 9 with 9 keeps it
  // from being unpacked again.
  EXPECT_TRUE(fs::exists(doc("pending/static.db.zip")));
  // Equal numbers at the next start: nothing is installed again.
  qs.reset();
  EXPECT_EQ(start().second, 9.0);
}

TEST_F(Install, StagedNumberWithoutArchiveKeepsTheOldDatabase) {
  shipped(7);
  installed(7);
  // 9 is above 7 but has no archive, and shipped 7 equals installed 7, so the plan is empty.
  staged(9, false);
  EXPECT_EQ(start(), std::make_pair(std::string("OLD"), 7.0));
}

TEST_F(Install, StaleStagedArchiveIsNeverInstalledUnderTheNewerNumber) {
  shipped(8);
  installed(7);
  staged(9);
  // The version file of a later check arrived; its archive's download failed.
  auto later = fs::last_write_time(doc("pending/static.db.zip")) + std::chrono::seconds(5);
  writeFile(doc("pending/staticdb-version.txt"), "10");
  // Sets the time explicitly: two files written in quick succession could carry the same
  // timestamp. The number is now newer than the archive beside it, so the staged pair is passed
  // over and shipped 8 replaces 7.
  fs::last_write_time(doc("pending/staticdb-version.txt"), later);
  EXPECT_EQ(start(), std::make_pair(std::string("SHIPPED"), 8.0));
}

TEST_F(Install, BadArchivesLeaveTheInstalledDatabaseAndVersion) {
  installed(7);
  const std::string before = readFile(doc("static.db"));
  contentArchive(work.path(), work.file("good.zip"), "SHIPPED");
  const std::string good = readFile(work.file("good.zip"));
  // A zip whose static.db is no database.
  writeFile(work.file("junk.db"), std::string(5000, 'j'));
  demo::zipSingle(work.file("junkdb.zip"), "static.db", work.file("junk.db"));
  const std::string junkDb = readFile(work.file("junkdb.zip"));
  // A zip without static.db at its root.
  demo::zipSingle(work.file("wrong.zip"), "data/static.db", work.file("junk.db"));
  // Each input fails at another point: a zip cut in half loses the directory at its end, the text
  // is no zip, the third unpacks to something that is no database, the fourth has its entry in a
  // subfolder, and the last is an empty file.
  for (const std::string& bytes : {good.substr(0, good.size() / 2), std::string("garbage"), junkDb,
                                   readFile(work.file("wrong.zip")), std::string()}) {
    writeFile(res("static.db.zip"), bytes);
    // 8 is above the installed 7, so an install is really attempted in each round. As the number
    // must stay 7 afterwards, the next round starts from the same state.
    writeFile(res("assets/staticdb-version.txt"), "8");
    auto [marker, version] = start();
    EXPECT_EQ(marker, "OLD");
    EXPECT_EQ(version, 7.0);
    EXPECT_EQ(readFile(doc("static.db")), before);
    EXPECT_FALSE(fs::exists(doc(".staging-static")));
    qs.reset();
  }
}

// The rule value is the count of leading questions that keep their stored place; the rest are
// shuffled. With 2, questions 10 and 20 stay in front and the other four move.
TEST(Questions, PlayOrderKeepsTheFirstOrderRules) {
  auto content = [](int orderRules) {
    return [orderRules](db::Database& d) {
      auto c = demo::categorySpec("C", "C", "en_read", "Literacy", "Activity", "R1", 1, 1, orderRules);
      bool ok = demo::addCategory(d, c);
      for (int i = 1; i <= 6; ++i) {
        demo::QuestionSpec q;
        q.id = i * 10;
        q.categoryCode = "C";
        q.questionText = "q" + std::to_string(i);
        ok &= demo::addQuestion(d, q);
      }
      return ok;
    };
  };
  auto ids = [](const std::vector<Question>& qs) {
    std::vector<int64_t> out;
    for (const auto& q : qs) out.push_back(q.questionId);
    return out;
  };
  const std::vector<int64_t> stored{10, 20, 30, 40, 50, 60};
  {
    datatest::DataFixture f(content(2));
    bool reordered = false;
    for (int round = 0; round < 10; ++round) {
      auto got = ids(*f.questions.getQuestions("C"));
      // Must stop the test on a wrong size: the index reads and is_permutation below rely on six
      // elements.
      ASSERT_EQ(got.size(), 6u);
      EXPECT_EQ(got[0], 10);
      EXPECT_EQ(got[1], 20);
      EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), stored.begin()));
      // One round may give the stored order by chance, 1 in 24 for four shuffled questions, so a
      // single change in ten rounds is enough.
      reordered |= got != stored;
    }
    EXPECT_TRUE(reordered);  // the rest is shuffled anew on each call
    EXPECT_EQ(f.questions.getQuestions("NOPE"), std::nullopt);
  }
  {
    datatest::DataFixture f(content(0));
    bool firstMoved = false;
    // A fair shuffle leaves question 10 in front in one of six rounds, so ten times in a row is
    // about 1 in 60 million.
    for (int round = 0; round < 10; ++round) firstMoved |= ids(*f.questions.getQuestions("C"))[0] != 10;
    EXPECT_TRUE(firstMoved);
  }
  {
    // 8 is more than the six questions there are: all stay in place and nothing is left to
    // shuffle.
    datatest::DataFixture f(content(8));
    EXPECT_EQ(ids(*f.questions.getQuestions("C")), stored);
  }
}

TEST(Questions, CategoryQueries) {
  datatest::DataFixture f;
  auto& q = f.questions;
  auto all = q.getCategories();
  // An empty subject list means no filter, not an empty result.
  EXPECT_EQ(q.getCategories(std::vector<std::string>{}).size(), all.size());
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const Category& c) { return c.released != 1; }));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.order < b.order; }));
  auto lit = q.getCategories(std::vector<std::string>{"Literacy", "Numeracy"});
  EXPECT_TRUE(std::all_of(lit.begin(), lit.end(),
                          [](const Category& c) { return c.subject == "Literacy" || c.subject == "Numeracy"; }));
  // The announced category is offered for download but not played.
  auto dl = q.getAllCategoriesForDownload();
  EXPECT_TRUE(std::any_of(dl.begin(), dl.end(), [](const Category& c) { return c.categoryCode == "M999"; }));
  EXPECT_TRUE(std::none_of(lit.begin(), lit.end(), [](const Category& c) { return c.categoryCode == "M999"; }));
  for (const auto& c : q.getRacingGameCategories()) EXPECT_EQ(std::toupper(c.templateCode->at(0)), 'R');
  for (const auto& c : q.getBasicGameCategories()) EXPECT_EQ(std::toupper(c.templateCode->at(0)), 'P');
  // This count and the number of books below belong to the demo content and change with it.
  EXPECT_EQ(q.getAllVideosForDownload().size(), 11u);
  EXPECT_EQ(q.getTotalBooks(), 3);
  auto cat = q.getCategory("10984");
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->standardHighScore, 10.0);
  EXPECT_FALSE(cat->video);  // empty and NULL columns stay absent
  // The code is compared as a plain value. Spliced into the SQL, the quote would end the text and
  // OR 1=1 would match a row.
  EXPECT_FALSE(q.getCategory("' OR 1=1 --"));
}
