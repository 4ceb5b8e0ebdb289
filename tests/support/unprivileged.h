#pragma once
// Runs a piece of a test where folder and file permissions bind: in a child
// process that, when the tests run as root (who ignores permissions), gives
// up root for the "nobody" user first. The child reports through a pipe; the
// parent waits for it and gets its report, or "(the child failed)". The
// child has only the calling thread, so the body must keep to work done on
// it (files, databases) and leave what other threads serve (unpacking,
// downloads) alone; a child that hangs all the same is ended after 20 s.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

inline std::string runUnprivileged(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid < 0) return "(no child)";
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(20);
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      ::_exit(2);
    const std::string report = body();
    const bool written = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 3);  // no destructors, no exit handlers: they belong to the parent
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : "(the child failed)";
}

}  // namespace testsupport
