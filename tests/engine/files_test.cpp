/*
 * Runs the file helpers against a real temporary folder, one fresh TempDir for each test. Each
 * test changes the disk through the writing calls and then checks it through the reading and
 * listing calls, so the two sides confirm each other. The writing calls report failure as false,
 * while the readers return a result that tests as false, which keeps an empty file or folder
 * distinct from a failed read.
 */
#include "engine/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace files = eng::files;
using testsupport::TempDir;

TEST(Files, WriteReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  TempDir dir;
  const std::string f = dir.file("data.json");
  // The longer text goes first so that writing over it without cutting the file would show: the
  // tail of the old text would follow "short" and the size would exceed 5.
  ASSERT_TRUE(files::writeFile(f, "a much longer first content"));
  ASSERT_TRUE(files::writeFile(f, "short"));
  EXPECT_EQ(files::readFile(f), "short");
  EXPECT_EQ(files::size(f), 5u);
  ASSERT_TRUE(files::writeFile(f, ""));
  EXPECT_EQ(files::readFile(f), "");
  // The listing covers the whole folder, so a leftover working file fails here whatever its name
  // is.
  EXPECT_EQ(files::listFolder(dir.path()), (std::vector<std::string>{"data.json"}));
}

TEST(Files, AFailedWriteKeepsWhatWasThere) {
  TempDir dir;
  ASSERT_TRUE(files::writeFile(dir.file("blocker"), "a plain file"));
  ASSERT_TRUE(files::createFolders(dir.file("folder/inner")));
  const std::vector<std::string> refused = {
      dir.file("blocker/child.txt"),  // the parent is a regular file
      dir.file("missing/child.txt"),  // the parent does not exist
      dir.file("folder"),             // the destination is a folder
      "",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files::writeFile(path, "new"));
  }
  // The listing below must hold just the two entries made at the start, which also proves that a
  // refused write did not create the folder "missing".
  EXPECT_EQ(files::readFile(dir.file("blocker")), "a plain file");
  EXPECT_TRUE(files::isFolder(dir.file("folder/inner")));
  EXPECT_EQ(files::listFolder(dir.path()), (std::vector<std::string>{"blocker", "folder"}));
}

TEST(Files, MoveAndCopyAcrossFolders) {
  TempDir dir;
  const std::string src = dir.file("a/one.bin");
  std::string payload(200000, '\0');
  // Multiplying by 7 runs through all 256 byte values, zero included, so a copy that stops at a
  // zero byte or treats the data as text would differ.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(files::createFolders(dir.file("a")));
  ASSERT_TRUE(files::createFolders(dir.file("b/c")));
  ASSERT_TRUE(files::writeFile(src, payload));

  ASSERT_TRUE(files::copy(src, dir.file("b/copy.bin")));
  EXPECT_EQ(files::readFile(dir.file("b/copy.bin")), payload);
  EXPECT_TRUE(files::isFile(src));

  // The destination exists beforehand to show that a move replaces a file.
  ASSERT_TRUE(files::writeFile(dir.file("b/c/two.bin"), "old"));
  ASSERT_TRUE(files::move(src, dir.file("b/c/two.bin")));
  EXPECT_EQ(files::readFile(dir.file("b/c/two.bin")), payload);
  EXPECT_FALSE(files::exists(src));
  EXPECT_EQ(files::listFolder(dir.file("a")), std::vector<std::string>{});

  // Refused: no source, a folder as the destination, a destination without a folder.
  EXPECT_FALSE(files::move(src, dir.file("b/x")));
  // src was moved away above, so it now serves as the missing source.
  EXPECT_FALSE(files::copy(src, dir.file("b/x")));
  EXPECT_FALSE(files::move(dir.file("b/copy.bin"), dir.file("b/c")));
  EXPECT_FALSE(files::copy(dir.file("b/copy.bin"), dir.file("b/c")));
  EXPECT_FALSE(files::copy(dir.file("b/copy.bin"), dir.file("nowhere/x")));
  EXPECT_EQ(files::readFile(dir.file("b/copy.bin")), payload);
  EXPECT_EQ(files::listFolder(dir.file("b")), (std::vector<std::string>{"c", "copy.bin"}));
}

TEST(Files, MoveToAnotherFileSystemCopiesThenDeletes) {
  TempDir dir;
  // Only a folder on another device makes the rename fail and the copy run.
  struct stat here {
  }, there{};
  if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  const std::string src = dir.file("big.bin");
  const std::string dest =
      "/dev/shm/wobbet-files-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  ASSERT_TRUE(files::writeFile(src, std::string(70000, 'x')));
  ASSERT_TRUE(files::move(src, dest));
  EXPECT_FALSE(files::exists(src));
  EXPECT_EQ(files::size(dest), 70000u);
  // dest lies outside the TempDir, so the test has to delete it itself.
  EXPECT_TRUE(files::remove(dest));
}

TEST(Files, FoldersAreMadeListedAndDeletedWithTheirContent) {
  TempDir dir;
  ASSERT_TRUE(files::createFolders(dir.file("x/y/z")));
  EXPECT_TRUE(files::createFolders(dir.file("x/y/z")));  // already there
  ASSERT_TRUE(files::writeFile(dir.file("x/y/f.txt"), "1"));
  ASSERT_TRUE(files::writeFile(dir.file("x/e.txt"), "2"));
  // "y" was made before "e.txt", so this order shows sorting by name, and the absence of "f.txt"
  // shows that only direct children are listed.
  EXPECT_EQ(files::listFolder(dir.file("x")), (std::vector<std::string>{"e.txt", "y"}));
  EXPECT_FALSE(files::listFolder(dir.file("x/e.txt")));
  EXPECT_FALSE(files::listFolder(dir.file("none")));
  EXPECT_FALSE(files::createFolders(dir.file("x/e.txt/sub")));
  EXPECT_FALSE(files::readFile(dir.file("x")));
  EXPECT_FALSE(files::size(dir.file("none")));

  EXPECT_TRUE(files::remove(dir.file("x/e.txt")));
  // The folder still holds y/f.txt and y/z, so this removal has to be recursive.
  EXPECT_TRUE(files::remove(dir.file("x")));
  EXPECT_FALSE(files::exists(dir.file("x")));
  EXPECT_TRUE(files::remove(dir.file("x")));  // gone already
}
