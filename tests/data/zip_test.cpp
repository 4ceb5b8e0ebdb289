#include "engine/Zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <memory>

#include "support/HeadlessApp.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// An archive with arbitrary entry names (libzip writes what it is given).
std::string rawArchive(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries,
                       bool symlinkFirst = false) {
  const std::string path = dir.file("raw.zip");
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  bool first = true;
  for (const auto& [name, data] : entries) {
    auto* copy = static_cast<char*>(malloc(data.size() + 1));
    memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    if (first && symlinkFirst)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    first = false;
  }
  zip_close(z);
  return path;
}

}  // namespace

TEST(Zip, EntryNames) {
  for (const char* ok : {"static.db", "assets/img/a.png", "a/b/", "..x", "a..b"})
    EXPECT_TRUE(eng::zip::isSafeEntryName(ok)) << ok;
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/..", "a\\b", "C:/x", "a//b"})
    EXPECT_FALSE(eng::zip::isSafeEntryName(bad)) << bad;
}

TEST(Zip, UnpacksFoldersAndFiles) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.txt", "one"}, {"sub/b.txt", "two"}});
  auto r = eng::zip::unzip(archive, dir.file("out"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(readFile(dir.file("out/a.txt")), "one");
  EXPECT_EQ(readFile(dir.file("out/sub/b.txt")), "two");
}

TEST(Zip, HostileArchivesWriteNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    bool symlink;
  };
  for (const Case& c : {Case{"parent", {{"good.txt", "x"}, {"../evil.txt", "x"}}, false},
                        Case{"absolute", {{"good.txt", "x"}, {"/tmp/evil.txt", "x"}}, false},
                        Case{"backslash", {{"good.txt", "x"}, {"..\\evil.txt", "x"}}, false},
                        Case{"symlink", {{"link", "/etc/passwd"}, {"good.txt", "x"}}, true}}) {
    TempDir dir;
    auto archive = rawArchive(dir, c.entries, c.symlink);
    auto r = eng::zip::unzip(archive, dir.file("out"));
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_FALSE(fs::exists(dir.file("out/good.txt"))) << c.what;
    EXPECT_FALSE(fs::exists(dir.file("evil.txt"))) << c.what;
  }
}

TEST(Zip, OnlyNamedRootEntries) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"static.db", "db"}, {"other.txt", "x"}, {"deep/static.db", "no"}});
  eng::zip::UnzipOptions opts;
  opts.onlyEntries = {"static.db"};
  auto r = eng::zip::unzip(archive, dir.file("out"), opts);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.extracted, std::vector<std::string>{"static.db"});
  EXPECT_FALSE(fs::exists(dir.file("out/other.txt")));
  EXPECT_FALSE(fs::exists(dir.file("out/deep")));
  opts.onlyEntries = {"user_data.db"};
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out2"), opts).ok);
}

TEST(Zip, SizeCapsCountTheBytesUnpacked) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"big.bin", std::string(100000, 'a')}});
  eng::zip::UnzipOptions opts;
  opts.maxEntryBytes = 1000;
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out"), opts).ok);
  opts = {};
  opts.maxTotalBytes = 1000;
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out"), opts).ok);
  EXPECT_FALSE(fs::exists(dir.file("out/big.bin")));
}

TEST(Zip, TruncatedAndJunkArchivesFailAndLeaveTheOldFile) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.txt", std::string(50000, 'q')}});
  std::string bytes = readFile(archive);
  writeFile(dir.file("cut.zip"), bytes.substr(0, bytes.size() / 2));
  writeFile(dir.file("junk.zip"), "not a zip at all");
  writeFile(dir.file("out/a.txt"), "old");
  for (const char* name : {"cut.zip", "junk.zip", "missing.zip"}) {
    auto r = eng::zip::unzip(dir.file(name), dir.file("out"));
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "old") << name;
  }
}

TEST(Zip, AsyncCompletionArrivesOnTheEventThread) {
  testsupport::HeadlessApp app;
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.txt", "one"}});
  bool done = false, ok = false;
  eng::zip::unzipAsync(archive, dir.file("out"), {}, [&](bool success, std::string) {
    done = true;
    ok = success;
  });
  EXPECT_FALSE(done);  // never called back before the unpacking has run
  ASSERT_TRUE(app.runUntil([&] { return done; }, 5000));
  EXPECT_TRUE(ok);
  EXPECT_EQ(readFile(dir.file("out/a.txt")), "one");

  // An owner that goes while the unpacking runs hears nothing of it.
  bool heard = false;
  auto owner = std::make_unique<eng::Lifetime>();
  eng::zip::unzipAsync(archive, dir.file("out2"), {}, [&](bool, std::string) { heard = true; }, owner->token());
  owner.reset();
  ASSERT_TRUE(app.runUntil([&] { return app.engine().workInFlight() == 0; }, 5000));
  app.advance(50);
  EXPECT_FALSE(heard);
  EXPECT_EQ(readFile(dir.file("out2/a.txt")), "one");  // the work itself is done
}
