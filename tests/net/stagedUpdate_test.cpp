// The asset pack across two starts: installed from the shipped archive, a
// newer one staged from the server, installed at the next start.
#include <gtest/gtest.h>

#include "engine/Zip.h"
#include "net/netFixture.h"

using nettest::NetFixture;
using testsupport::Fault;

namespace {

struct StagedUpdateTest : ::testing::Test, NetFixture {
  testsupport::TempDir work;
  const std::string staticPath = "/assets/app/rarovavozadoz1/";

  std::string archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<eng::zip::ArchiveEntry> list;
    for (auto& [entry, content] : entries) {
      const std::string src = work.file("src/" + std::to_string(list.size()));
      testsupport::writeFile(src, content);
      list.push_back({entry, src});
    }
    const std::string path = work.file(name);
    EXPECT_TRUE(eng::zip::createArchive(path, list));
    return testsupport::readFile(path);
  }
  void ship(const std::string& version, const std::string& zipBytes) {
    testsupport::writeFile(app.resources() + "/assets/export-version.txt", version);
    testsupport::writeFile(app.resources() + "/exports.zip", zipBytes);
  }
  // One start: init, then the background check runs out.
  void start() {
    loader = std::make_unique<Loader>(app.engine(), http, links, lf.get());
    bool done = false;
    loader->init([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(waitFor([&] { return http.inFlight() == 0; }));
  }
  std::string installed() { return testsupport::readFile(doc("export-version.txt")); }
};

TEST_F(StagedUpdateTest, NewerPackIsStagedThenInstalledAtTheNextStart) {
  ship("12", archive("s.zip", {{"assets/a.txt", "v12"}}));
  server.addRoute(staticPath + "export-version.txt", "13\n");
  server.addRoute(staticPath + "exports.zip", archive("p.zip", {{"assets/a.txt", "v13"}, {"assets/b.txt", "new"}}));
  testsupport::writeFile(doc("assets/keep.txt"), "mine");
  start();
  EXPECT_EQ(installed(), "12");
  EXPECT_EQ(testsupport::readFile(doc("assets/a.txt")), "v12");
  EXPECT_TRUE(present("pending/exports.zip"));
  EXPECT_EQ(testsupport::readFile(doc("pending/export-version.txt")), "13\n");
  start();
  EXPECT_EQ(installed(), "13\n");
  EXPECT_EQ(testsupport::readFile(doc("assets/a.txt")), "v13");
  EXPECT_EQ(testsupport::readFile(doc("assets/keep.txt")), "mine");
  // Nothing newer on the server: no archive is fetched again.
  server.clearLog();
  start();
  EXPECT_EQ(server.countFor(staticPath + "exports.zip"), 0u);
  EXPECT_EQ(installed(), "13\n");
}

TEST_F(StagedUpdateTest, FailedOrGarbageStagingKeepsTheInstalledPack) {
  ship("12", archive("s.zip", {{"assets/a.txt", "v12"}}));
  // An archive staged by an earlier run, older than the version about to come.
  testsupport::writeFile(doc("pending/exports.zip"), archive("old.zip", {{"assets/a.txt", "stale"}}));
  struct Case {
    const char* name;
    std::string version;
    Fault archiveFault;
  };
  const Case cases[] = {
      {"archive download fails", "13", {.status = 500}},
      {"archive cut", "13", {.drop = true}},
      {"garbage version", "<html>oops</html>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.addRoute(staticPath + "export-version.txt", c.version);
    server.addRoute(staticPath + "exports.zip", archive("p.zip", {{"assets/a.txt", "v13"}}));
    server.setFault(staticPath + "exports.zip", c.archiveFault);
    start();
    start();
    EXPECT_EQ(installed(), "12");
    EXPECT_EQ(testsupport::readFile(doc("assets/a.txt")), "v12");
  }
}

TEST_F(StagedUpdateTest, UnsafeOrBrokenArchivesWriteNothing) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"climbs out", archive("u1.zip", {{"assets/a.txt", "x"}, {"../outside.txt", "x"}})},
      {"a database", archive("u2.zip", {{"assets/a.txt", "x"}, {"user_data.db", "x"}})},
      {"not a zip", "PK garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::files::remove(doc("export-version.txt"));
    eng::files::remove(doc("assets"));
    ship("12", c.bytes);
    start();
    EXPECT_FALSE(eng::files::exists(app.documents() + "/../outside.txt"));
    if (std::string(c.name) == "a database") {
      // Entries outside "assets/" are skipped, the rest installs.
      EXPECT_FALSE(present("user_data.db.x"));
      EXPECT_NE(testsupport::readFile(doc("user_data.db")), "x");
      EXPECT_EQ(installed(), "12");
    } else {
      EXPECT_FALSE(present("assets/a.txt"));
      EXPECT_FALSE(present("export-version.txt"));
    }
  }
}

}  // namespace

namespace {

// The archive with one byte of its last entry's data flipped: whole to look
// at, but that entry fails its check when it is unpacked.
std::string damageLastEntry(std::string zip) {
  const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(eocd, std::string::npos);
  uint32_t directory = 0;
  for (int i = 3; i >= 0; --i) directory = directory * 256 + static_cast<unsigned char>(zip[eocd + 16 + i]);
  zip[directory - 3] = static_cast<char>(zip[directory - 3] ^ 0x5a);
  return zip;
}

}  // namespace

TEST_F(StagedUpdateTest, AnArchiveCutShortIsNeverStaged) {
  ship("12", archive("s.zip", {{"assets/a.txt", "v12"}}));
  const std::string whole =
      archive("p.zip", {{"assets/a.txt", "v13"}, {"assets/b.txt", std::string(5000, 'b')}});
  server.addRoute(staticPath + "export-version.txt", "13\n");
  // Sent as if complete (a body without a length that the connection ended early).
  server.addRoute(staticPath + "exports.zip", whole.substr(0, whole.size() / 2));
  start();
  EXPECT_FALSE(present("pending/exports.zip"));
  start();
  EXPECT_EQ(installed(), "12");
  EXPECT_EQ(testsupport::readFile(doc("assets/a.txt")), "v12");
}

TEST_F(StagedUpdateTest, AFailedUnpackMixesNoFilesAndAKilledSwapIsFinished) {
  ship("12", archive("s.zip", {{"assets/a.txt", "v12"}, {"assets/b.txt", "v12"}}));
  start();
  ASSERT_EQ(installed(), "12");
  // A staged pack whose second file is damaged: the first must not be taken.
  testsupport::writeFile(doc("pending/export-version.txt"), "13");
  testsupport::writeFile(
      doc("pending/exports.zip"),
      damageLastEntry(archive("p.zip", {{"assets/a.txt", "v13"}, {"assets/b.txt", "v13 v13 v13"}})));
  start();
  EXPECT_EQ(installed(), "12");
  EXPECT_EQ(testsupport::readFile(doc("assets/a.txt")), "v12");
  EXPECT_EQ(testsupport::readFile(doc("assets/b.txt")), "v12");
  EXPECT_FALSE(eng::files::exists(doc(Loader::assetStagingFolder)));

  // Killed half way through a swap: one file moved, one still staged.
  testsupport::writeFile(doc("assets/a.txt"), "v14");
  testsupport::writeFile(doc(std::string(Loader::assetStagingFolder) + "/assets/b.txt"), "v14");
  testsupport::writeFile(doc(Loader::assetSwapMarker), "14");
  start();
  EXPECT_EQ(installed(), "14");
  EXPECT_EQ(testsupport::readFile(doc("assets/b.txt")), "v14");
  EXPECT_FALSE(eng::files::exists(doc(Loader::assetSwapMarker)));
  EXPECT_FALSE(eng::files::exists(doc(Loader::assetStagingFolder)));
}
