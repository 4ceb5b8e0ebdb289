/*
 * Builds small archives on the spot, unpacks them with eng::zip and checks what lands on disk and
 * what is refused: bad names, links, sizes past a limit, broken files and too little space.
 * rawArchive writes each archive into the test's own temporary folder, and declareSize patches a
 * false size into one afterwards. Most refusals are checked twice, by the result and by the output
 * folder, since an error alone does not show that nothing was written. The asynchronous form hands
 * its result back through an EventQueue that the test has to drain.
 */
#include "engine/Zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "engine/EventQueue.h"
#include "engine/Files.h"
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
    // The last argument of zip_source_buffer hands the buffer to libzip, which releases it with
    // free, so it must come from malloc. The extra byte keeps the request above zero for an empty
    // entry.
    auto* copy = static_cast<char*>(malloc(data.size() + 1));
    memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    // The upper 16 bits of the external attributes hold the Unix mode, hence the shift. With
    // S_IFLNK set, the entry is a symbolic link and its data is the link's target.
    if (first && symlinkFirst)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    first = false;
  }
  // libzip writes the archive out only on closing; until then there is nothing at the path to
  // unpack.
  zip_close(z);
  return path;
}

}  // namespace

TEST(Zip, EntryNames) {
  // Dots are judged by whole path parts: "..x" and "a..b" pass, while ".." as a part of its own is
  // refused wherever it stands. A slash at the end names a folder, but an empty part inside, as in
  // "a//b", is refused.
  for (const char* ok : {"static.db", "assets/img/a.png", "a/b/", "..x", "a..b"})
    EXPECT_TRUE(eng::zip::isSafeEntryName(ok)) << ok;
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/..", "a\\b", "C:/x", "a//b"})
    EXPECT_FALSE(eng::zip::isSafeEntryName(bad)) << bad;
}

TEST(Zip, UnpacksFoldersAndFiles) {
  TempDir dir;
  // The archive has no entry for "sub" itself, so unzip must create the parent folder of a file as
  // well as the output folder.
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
  // The good entry mostly comes first, so its absence afterwards shows that all names are checked
  // before the first write. The link stands first because rawArchive can mark only the first entry
  // as one.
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
    // "../evil.txt" seen from "out" would land here, one folder up.
    EXPECT_FALSE(fs::exists(dir.file("evil.txt"))) << c.what;
  }
}

TEST(Zip, OnlyNamedRootEntries) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"static.db", "db"}, {"other.txt", "x"}, {"deep/static.db", "no"}});
  eng::zip::UnzipOptions opts;
  // Names are matched from the root, so "deep/static.db" is not taken although its file name is
  // the same.
  opts.onlyEntries = {"static.db"};
  auto r = eng::zip::unzip(archive, dir.file("out"), opts);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.extracted, std::vector<std::string>{"static.db"});
  EXPECT_FALSE(fs::exists(dir.file("out/other.txt")));
  EXPECT_FALSE(fs::exists(dir.file("out/deep")));
  // A wanted entry that the archive lacks is a failure, not a success with nothing extracted.
  opts.onlyEntries = {"user_data.db"};
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out2"), opts).ok);
}

TEST(Zip, SizeCapsCountTheBytesUnpacked) {
  TempDir dir;
  // 100000 equal letters deflate to far fewer than 1000 bytes, so a limit on the packed size would
  // let this entry through.
  auto archive = rawArchive(dir, {{"big.bin", std::string(100000, 'a')}});
  eng::zip::UnzipOptions opts;
  opts.maxEntryBytes = 1000;
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out"), opts).ok);
  // Resetting the options drops the entry limit, so the second refusal can only come from the
  // total.
  opts = {};
  opts.maxTotalBytes = 1000;
  EXPECT_FALSE(eng::zip::unzip(archive, dir.file("out"), opts).ok);
  EXPECT_FALSE(fs::exists(dir.file("out/big.bin")));
}

TEST(Zip, TruncatedAndJunkArchivesFailAndLeaveTheOldFile) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.txt", std::string(50000, 'q')}});
  std::string bytes = readFile(archive);
  // A zip is found by the record at its end, which the first half no longer has.
  writeFile(dir.file("cut.zip"), bytes.substr(0, bytes.size() / 2));
  writeFile(dir.file("junk.zip"), "not a zip at all");
  // An earlier file under the same name: a failed unpacking must not truncate or replace it.
  writeFile(dir.file("out/a.txt"), "old");
  for (const char* name : {"cut.zip", "junk.zip", "missing.zip"}) {
    auto r = eng::zip::unzip(dir.file(name), dir.file("out"));
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(readFile(dir.file("out/a.txt")), "old") << name;
  }
}

TEST(Zip, AsyncCompletionArrivesOnTheEventThread) {
  eng::EventQueue events;
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.txt", "one"}});
  const auto eventThread = std::this_thread::get_id();
  bool done = false, ok = false;
  // The callback writes to locals by reference, so the queue must be drained before they go out of
  // scope.
  eng::zip::unzipAsync(events, archive, dir.file("out"), {}, [&](bool success, std::string) {
    EXPECT_EQ(std::this_thread::get_id(), eventThread);
    done = true;
    ok = success;
  });
  EXPECT_FALSE(done);  // never called back before the unpacking has run
  ASSERT_TRUE(events.drain(5000));
  EXPECT_TRUE(done);
  EXPECT_TRUE(ok);
  EXPECT_EQ(readFile(dir.file("out/a.txt")), "one");

  // An owner that goes while the unpacking runs hears nothing of it.
  bool heard = false;
  auto owner = std::make_unique<eng::Lifetime>();
  eng::zip::unzipAsync(
      events, archive, dir.file("out2"), {}, [&](bool, std::string) { heard = true; }, owner->token());
  // The callback can be delivered only while draining, so dropping the owner first gives the same
  // outcome whether or not the unpacking has already finished.
  owner.reset();
  ASSERT_TRUE(events.drain(5000));
  EXPECT_FALSE(heard);
  EXPECT_EQ(readFile(dir.file("out2/a.txt")), "one");  // the work itself is done
}

namespace {
// Rewrites the uncompressed size that the first entry declares, in its local
// header and in the central directory alike, as a hostile archive would.
void declareSize(const std::string& archive, uint32_t size) {
  std::string bytes = readFile(archive);
  // Writes the size lowest byte first, as zip headers store it: 1000 is 0x3E8 and becomes E8 03 00
  // 00.
  auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
  // The uncompressed size lies 22 bytes into a local header but 24 bytes into a central directory
  // record, which has one more two-byte field before it.
  put(22);
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  put(central + 24);
  writeFile(archive, bytes);
}
}  // namespace

// An entry that declares 1000 bytes but inflates to megabytes stops at 1000:
// it is refused as a bomb before more is written, not by its CRC at the end.
TEST(Zip, AnEntryStopsAtTheSizeItDeclares) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"bomb.bin", std::string(8 << 20, '\0')}});
  declareSize(archive, 1000);
  auto r = eng::zip::unzip(archive, dir.file("out"));
  EXPECT_FALSE(r.ok);
  // The text matters here: a CRC error would also make the result fail, but only after the whole
  // entry had been inflated.
  EXPECT_NE(r.error.find("inflates past the 1000 bytes it declares"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(dir.file("out/bomb.bin")));
  EXPECT_FALSE(fs::exists(dir.file("out/bomb.bin.unzip-part")));
}

// What the entries declare must fit the disk with a margin to spare, or
// nothing is unpacked at all.
TEST(Zip, AnArchiveThatWouldFillTheDiskIsRefusedBeforeUnpacking) {
  TempDir dir;
  auto archive = rawArchive(dir, {{"a.bin", std::string(300000, 'a')}, {"b.bin", std::string(300000, 'b')}});
  eng::zip::UnzipOptions opts;
  // The entries declare 600000 bytes together, and the margin brings the need to 700000. So 650000
  // would hold the files but is refused, and exactly 700000 is enough. The fitting size comes
  // last, because its files stay in "out" and would upset a later check that nothing is there.
  opts.keepFreeBytes = 100000;
  for (uint64_t free : {uint64_t(0), uint64_t(650000), uint64_t(700000)}) {
    SCOPED_TRACE(free);
    eng::files::setFreeSpaceQuery([free](const std::string&) { return std::optional<uint64_t>(free); });
    // The failure mark outlives a call, so without clearing it the last round would still see the
    // one left by the round before.
    eng::files::clearNoSpaceFailure();
    auto r = eng::zip::unzip(archive, dir.file("out"), opts);
    // The real query is put back before the checks, so the faked free space does not reach other
    // tests.
    eng::files::setFreeSpaceQuery({});
    const bool fits = free >= 700000;
    EXPECT_EQ(r.ok, fits) << r.error;
    EXPECT_EQ(r.noSpace, !fits);
    EXPECT_EQ(eng::files::noSpaceFailureSeen(), !fits);
    EXPECT_EQ(fs::exists(dir.file("out/a.bin")), fits);
  }
}
