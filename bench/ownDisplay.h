#pragma once
// An X server of the benchmark's own (Xvfb) when there is no display, so
// the window figures can be taken anywhere Xvfb is installed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace bench {

// DISPLAY names it while this lives.
class OwnDisplay {
 public:
  explicit OwnDisplay(const std::string& screen = "1600x1000x24") {
    if (std::getenv("DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(fds[1]);
    char buf[32] = {};
    if (pid_ > 0 && read(fds[0], buf, sizeof buf - 1) > 0) {
      display_ = ":";
      display_ += std::to_string(std::atoi(buf));
      setenv("DISPLAY", display_.c_str(), 1);
    }
    close(fds[0]);
  }
  ~OwnDisplay() {
    if (pid_ <= 0) return;
    if (!display_.empty()) unsetenv("DISPLAY");
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  bool ok() const { return std::getenv("DISPLAY") != nullptr; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace bench
