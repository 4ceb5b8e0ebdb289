/*
 * Checks that a named lock in a folder has one holder at a time, first within one process and then
 * between a parent and a forked child. Moving the lock object passes the hold on, and the hold
 * ends with its last owner or with the process.
 */
#include "engine/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

using eng::FolderLock;
using State = FolderLock::State;

TEST(FolderLock, OneHolderAtATimeAndAnEndedHolderLeavesNoLock) {
  testsupport::TempDir dir;
  FolderLock first = FolderLock::take(dir.path(), "app.lock");
  EXPECT_EQ(first.state(), State::Held);
  EXPECT_EQ(FolderLock::take(dir.path(), "app.lock").state(), State::InUse);
  EXPECT_EQ(FolderLock::take(dir.path(), "other.lock").state(), State::Held) << "one lock a name";
  { FolderLock moved = std::move(first); }
  EXPECT_EQ(FolderLock::take(dir.path(), "app.lock").state(), State::Held) << "released with its holder";
  EXPECT_EQ(FolderLock::take(dir.file("missing"), "app.lock").state(), State::Unavailable);

  // A holder that is killed leaves nothing behind.
  int ready[2];
  // The pipe orders the two processes: the parent's read blocks until the child has tried for the
  // lock.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const FolderLock held = FolderLock::take(dir.path(), "app.lock");
    const char c = held.state() == State::Held ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(FolderLock::take(dir.path(), "app.lock").state(), State::InUse);
  kill(child, SIGKILL);
  // kill may return before the child has ended, so the wait must come before the lock is taken
  // again.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(FolderLock::take(dir.path(), "app.lock").state(), State::Held);
  close(ready[0]);
  close(ready[1]);
}
