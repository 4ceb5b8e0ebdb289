// Every scripted walk in tools/demo runs the real program headless on a fresh
// documents folder, on the demo content the generator made for this build and
// against a loopback server serving the demo server's tree. A walk must end
// on the scene its "# ends:" line names, and no file the app asked for may be
// missing on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/FolderLock.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The program takes its arguments from the walk's own "# run:" line.
struct Walk {
  std::string name;
  std::string file;
  std::string edition = "free";   // "# edition:"
  std::string ends;               // "# ends:"
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

// "# key: value" lines of a walk; the rest of the file is the program's input.
Walk readWalk(const fs::path& file) {
  Walk w;
  w.name = file.stem().string();
  w.file = file.string();
  std::ifstream in(file);
  std::string line;
  const std::regex header(R"(^#\s*(edition|ends):\s*(.*?)\s*$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, header)) continue;
    if (m[1] == "edition") {
      w.edition = m[2];
    } else {
      w.ends = m[2];
    }
  }
  return w;
}

std::vector<Walk> allWalks() {
  std::vector<Walk> walks;
  for (const auto& e : fs::directory_iterator(fs::path(WOBBET_SOURCE_DIR) / "tools" / "demo"))
    if (e.path().extension() == ".input") walks.push_back(readWalk(e.path()));
  std::sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& b) { return a.name < b.name; });
  return walks;
}

// Runs the program with its output in `log`; its exit status, or -1 when it
// had to be stopped.
int runProgram(const std::vector<std::string>& argv, const std::string& log, int limitSeconds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo settings with the demo server's port replaced by the loopback server's.
std::string settingsOn(int port) {
  std::string s = testsupport::readFile(std::string(WOBBET_WALK_DEMO) + "/settings.json");
  const std::string from = "127.0.0.1:8089", to = "127.0.0.1:" + std::to_string(port);
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

class ScriptedWalk : public testing::TestWithParam<Walk> {};

}  // namespace

TEST_P(ScriptedWalk, EndsWhereItSaysWithEveryFileFound) {
  const Walk& w = GetParam();
  ASSERT_FALSE(w.ends.empty()) << w.file << " has no \"# ends: SCENE\" line";
  ASSERT_TRUE(w.edition == "free" || w.edition == "pro") << w.file << ": edition " << w.edition;
  ASSERT_TRUE(fs::is_regular_file(std::string(WOBBET_WALK_DEMO) + "/.make_demo-stamp"))
      << "no demo content in " << WOBBET_WALK_DEMO << ": build the walk_demo target";

  testsupport::LoopbackServer server;
  server.serveFolder("/", std::string(WOBBET_WALK_DEMO) + "/server");
  server.addRoute("/", "ok", "text/plain");
  server.addHandler("/api/", [](const testsupport::LoggedRequest&) {
    return testsupport::Reply{200, R"({"status":"ok"})"};
  });
  testsupport::TempDir run;
  const std::string settings = testsupport::writeFile(run.file("settings.json"), settingsOn(server.port()));
  fs::create_directories("screens");
  std::vector<std::string> argv = {
      std::string(WOBBET_BIN_DIR) + (w.edition == "pro" ? "/wobbet-pro" : "/wobbet"),
      "--headless",
      "--resources",
      std::string(WOBBET_WALK_DEMO) + "/resources",
      "--settings",
      settings,
      "--documents",
      run.file("documents"),
      "--input",
      w.file,
      "--screenshot",
      (fs::absolute("screens") / ("walk-" + w.name + ".png")).string()};
  const std::string log = run.file("output.txt");
  const int status = runProgram(argv, log, 120);
  const std::string out = testsupport::readFile(log);
  ASSERT_EQ(status, 0) << out;

  std::string last;
  const std::regex view(R"(\[platform\] screenView (\S+))");
  // A file the app asked for that is not there, or an answer tile left blank.
  const std::regex missing(R"((could not|cannot) load|no object for the answer)", std::regex::icase);
  std::string notFound;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, view)) last = m[1];
    if (std::regex_search(line, missing)) notFound += line + "\n";
  }
  EXPECT_EQ(notFound, "") << w.name << " asked for files that are not there";
  EXPECT_EQ(last, w.ends) << w.name << " ended elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Demo, ScriptedWalk, testing::ValuesIn(allWalks()),
                         [](const testing::TestParamInfo<Walk>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A second copy on a documents folder in use says so and ends, touching nothing.
TEST(Program, ASecondCopyOnTheSameDocumentsFolderEnds) {
  testsupport::TempDir run;
  const std::string documents = run.file("documents");
  fs::create_directories(documents);
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    // The first copy, as far as the lock goes.
    const eng::FolderLock lock = eng::FolderLock::take(documents, "wobbet.lock");
    const char c = lock.state() == eng::FolderLock::State::Held ? 'y' : 'n';
    if (write(held[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const std::string log = run.file("output.txt");
  const int status = runProgram(
      {std::string(WOBBET_BIN_DIR) + "/wobbet", "--headless", "--resources",
       std::string(WOBBET_WALK_DEMO) + "/resources", "--documents", documents, "--run-for", "2000"},
      log, 60);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  close(held[0]);
  close(held[1]);
  const std::string out = testsupport::readFile(log);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("is already running on the documents folder"), std::string::npos) << out;
  EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1)
      << "nothing but the lock file";
}
