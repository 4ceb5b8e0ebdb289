#pragma once
// What the benchmarks that run the app itself share: the demo content and a
// demo server of their own, an X server of their own when there is no
// display, a documents folder as a child's use leaves it, and a run of the
// app whose frame trace ("[frame] present|scene MONOTONIC_US SCENE APP_US
// FRAME" on stderr, asked for with WOBBET_FRAME_TRACE) is read as it comes,
// with its CPU time and memory.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ownDisplay.h"
#include "lib/sqliteDB.h"

extern char** environ;

namespace bench {

// "--quick": each measurement once and briefly, as the test suite runs every
// benchmark (so that one that no longer runs fails there); its figures mean little.
inline bool quickRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--quick") return true;
  return false;
}

// "name: value unit", and what the figure was before and is meant to be.
inline void figure(const std::string& name, double value, const char* unit, int decimals,
                   const std::string& before = {}, const std::string& goal = {}) {
  std::printf("%s: %.*f %s", name.c_str(), decimals, value, unit);
  if (!before.empty() || !goal.empty()) {
    std::printf(" (");
    if (!before.empty()) std::printf("before: %s", before.c_str());
    if (!before.empty() && !goal.empty()) std::printf("; ");
    if (!goal.empty()) std::printf("goal: %s", goal.c_str());
    std::printf(")");
  }
  std::printf("\n");
  std::fflush(stdout);
}

// Where a run's input walk is written: inside its documents folder, so the
// walk goes when the folder's TempDir does.
inline std::string walkFile(const std::string& documents) { return documents + "/walk.input"; }

inline long long monotonicUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The build folder: where this benchmark lies, beside the app.
inline std::string buildDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

inline int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A child process with its stderr read line by line.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // What the caller sets replaces the inherited value.
      if (std::none_of(extraEnv.begin(), extraEnv.end(),
                       [&](const std::string& x) { return nameOf(x) == nameOf(entry); }))
        envStore.push_back(entry);
    }
    for (const auto& e : extraEnv) envStore.push_back(e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    startUs = monotonicUs();
    if (posix_spawn(&pid_, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Process() {
    stop();
    if (fd_ >= 0) close(fd_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool running() const { return pid_ > 0; }
  int pid() const { return pid_; }

  // Reads lines until `onLine` answers true or `timeoutMs` passes; false on timeout or end.
  bool readUntil(const std::function<bool(const std::string&)>& onLine, int timeoutMs) {
    const long long end = monotonicUs() + timeoutMs * 1000LL;
    for (;;) {
      size_t nl;
      while ((nl = buf_.find('\n')) != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        if (onLine(line)) return true;
      }
      const long long left = (end - monotonicUs()) / 1000;
      if (left <= 0 || fd_ < 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }
  // Keeps reading (and dropping) what comes for `ms`, calling `onLine` on each line.
  void drain(int ms, const std::function<void(const std::string&)>& onLine = {}) {
    readUntil(
        [&](const std::string& l) {
          if (onLine) onLine(l);
          return false;
        },
        ms);
  }

  // CPU seconds the process has run, its threads included (the scheduler's
  // nanosecond count, finer than the clock ticks of /proc/PID/stat).
  double cpuSeconds() const {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::ifstream f(task.path() / "schedstat");
      unsigned long long ns = 0;
      if (f >> ns) total += ns / 1e9;
    }
    return total;
  }

  // Waits up to `ms` for the process to end by itself, reading on; then stops it.
  void wait(int ms) {
    const long long end = monotonicUs() + ms * 1000LL;
    while (pid_ > 0 && monotonicUs() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      drain(20);
    }
    stop();
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  long long startUs = 0;  // just before the exec

 private:
  int pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

// A trace line of the app: kind ("present" or "scene"), time, scene, app
// time and frame number.
struct TraceLine {
  std::string kind, scene;
  long long us = 0;
  long long appUs = 0;
  unsigned long long frame = 0;
};
inline bool parseTrace(const std::string& line, TraceLine& out) {
  if (line.rfind("[frame] ", 0) != 0) return false;
  std::istringstream in(line.substr(8));
  if (!(in >> out.kind >> out.us)) return false;
  out.scene.clear();
  in >> out.scene;
  if (out.scene == "-") out.scene.clear();
  out.appUs = 0;
  out.frame = 0;
  in >> out.appUs >> out.frame;
  return true;
}

// The demo content of this build and a demo server of our own on a free port.
class Demo {
 public:
  // WOBBET_BENCH_DEMO names demo content made already (the test suite's);
  // otherwise this build's is made (or found up to date) in its "demo" folder.
  Demo() : dir_(buildDir()) {
    const char* made = std::getenv("WOBBET_BENCH_DEMO");
    demo_ = made && *made ? std::string(made) : dir_ + "/demo";
    const std::string make = dir_ + "/make_demo " + demo_ + " > /dev/null";
    if (!(made && *made) && std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "make_demo failed\n");
      return;
    }
    port_ = freePort();
    // Its request log goes to a file: a pipe nobody reads would stall it.
    log_ = demo_ + "/server-bench-" + std::to_string(port_) + ".log";
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec \"$0\" \"$1\" \"$2\" > \"$3\" 2>&1", dir_ + "/demo_server",
                                 demo_ + "/server", std::to_string(port_), log_},
        std::vector<std::string>{});
    bool serving = false;
    for (int i = 0; i < 200 && !serving; ++i) {
      usleep(50000);
      std::ifstream in(log_);
      std::string l;
      while (std::getline(in, l)) serving = serving || l.find("serving") != std::string::npos;
    }
    if (!serving) {
      std::fprintf(stderr, "the demo server did not start (see %s)\n", log_.c_str());
      port_ = 0;
      return;
    }
    // The settings name the server's port.
    std::ifstream in(demo_ + "/settings.json");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at; (at = s.find("127.0.0.1:8089")) != std::string::npos;)
      s.replace(at, 14, "127.0.0.1:" + std::to_string(port_));
    settings_ = demo_ + "/settings-bench-" + std::to_string(port_) + ".json";
    std::ofstream(settings_) << s;
  }
  ~Demo() {
    server_.reset();
    if (!settings_.empty()) std::filesystem::remove(settings_);
    if (!log_.empty()) std::filesystem::remove(log_);
  }
  bool ok() const { return port_ > 0; }

  // The app on a documents folder, with the frame trace on.
  std::unique_ptr<Process> start(const std::string& documents, std::vector<std::string> extra = {},
                                 std::vector<std::string> env = {}) const {
    std::vector<std::string> args{dir_ + "/wobbet", "--documents", documents, "--resources", demo_ + "/resources",
                                  "--settings", settings_, "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    env.push_back("WOBBET_FRAME_TRACE=1");
    return std::make_unique<Process>(args, env);
  }

  // A documents folder holding one child, made by a headless run of the
  // first-run walk (tools/demo/firstRun.input) up to the main menu: the name
  // form, the avatar, the consent, the learning-settings tour and the main
  // menu's tour, which the run lets end. False, with the reason, when the
  // walk did not reach the menu.
  bool makeWarmDocuments(const std::string& documents) const {
    std::ifstream walk(std::string(WOBBET_SOURCE_DIR) + "/tools/demo/firstRun.input");
    const std::string script = walkFile(documents);
    std::ofstream out(script);
    std::string line;
    long long menuTakesTaps = 0;
    bool atMenu = false;
    while (std::getline(walk, line)) {
      if (line.rfind("# Main menu", 0) == 0) atMenu = true;
      if (!atMenu) {
        out << line << "\n";
      } else if (!line.empty() && line[0] != '#') {
        menuTakesTaps = std::atoll(line.c_str());
        break;
      }
    }
    out.close();
    if (menuTakesTaps <= 0) {
      std::fprintf(stderr, "the first-run walk has no main menu step\n");
      return false;
    }
    // The run ends on its own, as a user's run ends: through the app's exit.
    auto p =
        start(documents, {"--headless", "--input", script, "--run-for", std::to_string(menuTakesTaps - 500)});
    bool menu = false;
    p->readUntil(
        [&](const std::string& l) {
          TraceLine t;
          if (parseTrace(l, t) && t.kind == "scene") menu = t.scene == "scenes.mainMenu";
          return false;
        },
        600000);
    p->wait(60000);
    std::filesystem::remove(script);
    if (!menu) std::fprintf(stderr, "the first-run walk did not end on the main menu\n");
    return menu;
  }

 private:
  std::string dir_, demo_, settings_, log_;
  int port_ = 0;
  std::unique_ptr<Process> server_;
};

inline bool copyDocuments(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy(
      from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  std::filesystem::remove(to + "/wobbet.lock", ec);
  return !ec;
}

// Adds `count` results of the folder's first child, each with its 12
// answers, over the last two years and the game categories of its content,
// with the statistics rows they make: the data of years of daily play.
inline bool addResults(const std::string& documents, int count) {
  db::Database content, user;
  if (!content.open(documents + "/static.db", db::Database::Mode::ReadOnly) ||
      !user.open(documents + "/user_data.db", db::Database::Mode::ReadWrite))
    return false;
  std::vector<std::pair<std::string, std::string>> categories;
  for (const auto& r : content.query("SELECT CategoryCode, Course FROM Category WHERE Course IN ('en_read', "
                                     "'en_math', 'en_brn') ORDER BY \"Order\""))
    categories.emplace_back(r.textOr("CategoryCode"), r.textOr("Course"));
  auto child = user.queryOne("SELECT UserId FROM \"User\" ORDER BY UserId LIMIT 1");
  if (categories.empty() || !child) return false;
  const int64_t userId = child->integerOr("UserId", 0);
  const int64_t overrides[] = {0, 2, 2, 4, 7};
  const long long nowS = static_cast<long long>(std::time(nullptr)) - 3600;
  const long long spanS = 730LL * 86400;
  return user.transaction([&] {
    for (int i = 0; i < count; ++i) {
      const auto& [code, course] = categories[static_cast<size_t>(i * 7) % categories.size()];
      const std::string game = "BENCH-" + std::to_string(i);
      const long long at = nowS - spanS + spanS * i / std::max(1, count);
      const int64_t right = 5 + i % 8, wrong = i % 4;
      if (!user.exec(
              "INSERT INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, IncorrectAnswers, "
              "TotalAnswers, Score, PlayingTime, GameOverride, Position, CreatedDate, IsSynced) VALUES (?, "
              "?, "
              "?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 1)",
              {game, userId, course, code, right, wrong, right + wrong, right, int64_t{40 + i % 50},
               overrides[i % 5], db::utcDateTime(at * 1000)}))
        return false;
      std::string sql =
          "INSERT INTO Answer (GameId, QuestionId, Correct, AnswerTime, AnswerOrder, IsSynced) VALUES ";
      for (int a = 0; a < 12; ++a)
        sql += (a ? ", (?, " : "(?, ") + std::to_string(a + 1) + ", " + (a < right ? "1" : "0") + ", " +
               std::to_string(900 + 37 * a) + ", " + std::to_string(a + 1) + ", 1)";
      if (!user.exec(sql, db::Params(12, game))) return false;
    }
    // The statistics rows a child's plays leave (sums and bests; the walk's finer points do not matter here).
    return user.exec(
        "INSERT OR REPLACE INTO StatisticCategory (UserId, Course, Category, FirstGameScore, "
        "StandardFirstScore, "
        "TopScore, StandardTopScore, CorrectAnswers, TotalAnswers, TotalScore, TotalGames, TotalPlayingTime, "
        "MasteryLevel, PersonalBests, LastGameCreatedDate, CreatedDate) SELECT UserId, Course, Category, "
        "min(Score), "
        "min(Score), max(Score), max(Score * 60 / PlayingTime), sum(CorrectAnswers), sum(TotalAnswers), "
        "sum(Score), "
        "count(*), sum(PlayingTime), 70, 3, max(CreatedDate), min(CreatedDate) FROM GameResult WHERE UserId "
        "= ? "
        "GROUP BY UserId, Course, Category",
        {userId});
  });
}

// The process and every process it started, and theirs.
inline std::vector<int> processTree(int pid) {
  std::vector<int> tree{pid};
  std::vector<std::pair<int, int>> parents;  // pid, parent
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int parent = 0;
    if (rest >> state >> parent) parents.emplace_back(std::stoi(name), parent);
  }
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto& [p, parent] : parents)
      if (parent == tree[i]) tree.push_back(p);
  return tree;
}

// A process's proportional set size in kB (0 when it is gone).
inline long long pssKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long long kb = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> kb;
      return kb;
    }
  }
  return 0;
}

inline std::string processName(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
