// Memory of the app on the warm main menu (a saved child), in a window (run
// this under `xvfb-run -a`) and headless, and in a window on a book's page,
// where the web view host and the browser engine's processes run beside the
// app: Pss and RSS from /proc, and the window's Pss by where it lies: the
// heap and anonymous memory (our objects, decoded pictures and sounds, and
// the GL driver's textures, which live in ordinary memory on a software GL),
// the GL driver's code, other libraries, fonts and the rest; on the page, the
// Pss of the app with every process it started, and of each of them.
// Headless runs have no web view host (the page is a stand-in). Prints
// "name: value MB" lines; `--quick` lets each screen settle for 1 s only.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "appRun.h"
#include "support/TempDir.h"

namespace {

double kbToMb(long long kb) { return kb / 1024.0; }

// Pss by kind of mapping, and the totals.
std::map<std::string, long long> pssByKind(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long long> kinds;
  std::string line, kind = "other";
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string first;
    ls >> first;
    if (first.find('-') != std::string::npos && first.back() != ':') {
      // A mapping header: address perms offset dev inode [path]
      std::string perms, offset, dev, inode, path;
      ls >> perms >> offset >> dev >> inode;
      std::getline(ls, path);
      path.erase(0, path.find_first_not_of(' '));
      if (path.empty() || path == "[heap]" || path.rfind("[anon", 0) == 0) kind = "heap_and_anonymous";
      else if (path.find("dri") != std::string::npos || path.find("gallium") != std::string::npos ||
               path.find("LLVM") != std::string::npos || path.find("libGL") != std::string::npos ||
               path.find("mesa") != std::string::npos)
        kind = "gl_driver_code";
      else if (path.find(".ttf") != std::string::npos || path.find(".otf") != std::string::npos) kind = "fonts";
      else if (path.find(".so") != std::string::npos || path.find("/wobbet") != std::string::npos) kind = "libraries";
      else if (path.rfind("/dev/", 0) == 0 || path.rfind("/memfd", 0) == 0 || path.find("SYSV") != std::string::npos)
        kind = "shared_buffers";
      else kind = "other";
      continue;
    }
    if (first == "Pss:") {
      long long kb = 0;
      ls >> kb;
      kinds[kind] += kb;
    }
  }
  return kinds;
}

long long statusKb(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
  return 0;
}

// The warm app until `screen` shows (after the input `script`, if any), settled for `settleMs`.
std::unique_ptr<bench::Process> open(const bench::Demo& demo, const std::string& documents, bool headless,
                                     const std::string& screen, const std::string& script, int settleMs) {
  std::vector<std::string> extra;
  if (headless) extra = {"--headless"};
  if (!script.empty()) {
    std::ofstream(bench::walkFile(documents)) << script;
    extra.insert(extra.end(), {"--input", bench::walkFile(documents)});
  }
  auto app = demo.start(documents, extra);
  const char* kind = headless ? "scene" : "present";
  const bool shown = app->readUntil(
      [&](const std::string& line) {
        bench::TraceLine t;
        return bench::parseTrace(line, t) && t.kind == kind && t.scene == screen;
      },
      60000);
  if (!shown) return nullptr;
  app->drain(settleMs);  // its downloads and opening moves settle, a page loads
  return app;
}

bool mainMenu(const bench::Demo& demo, const std::string& documents, bool headless, int settleMs) {
  const std::string mode = headless ? "headless" : "window";
  auto app = open(demo, documents, headless, "scenes.mainMenu", "", settleMs);
  if (!app) {
    std::printf("%s_failed: 1 run\n", mode.c_str());
    return false;
  }
  long long total = 0;
  const auto kinds = pssByKind(app->pid());
  for (const auto& [k, kb] : kinds) total += kb;
  bench::figure(mode + "_main_menu_pss", kbToMb(total), "MB", 1);
  bench::figure(mode + "_main_menu_rss", kbToMb(statusKb(app->pid(), "VmRSS")), "MB", 1);
  bench::figure(mode + "_main_menu_rss_peak", kbToMb(statusKb(app->pid(), "VmHWM")), "MB", 1);
  for (const auto& [k, kb] : kinds) bench::figure(mode + "_pss_" + k, kbToMb(kb), "MB", 1);
  // With what the app started (a web view host kept ready, its browser engine).
  long long withStarted = 0;
  for (int pid : bench::processTree(app->pid())) withStarted += bench::pssKb(pid);
  bench::figure(mode + "_main_menu_pss_with_started_processes", kbToMb(withStarted), "MB", 1);
  return true;
}

// The first story of the book course: the main menu's "Story" icon, then the first tile.
bool bookPage(const bench::Demo& demo, const std::string& documents, int settleMs) {
  auto app =
      open(demo, documents, false, "scenes.bookViewer", "3500 tap 502 575\n5500 tap 180 211\n", settleMs);
  if (!app) {
    std::printf("window_book_page_failed: 1 run\n");
    return false;
  }
  long long total = 0;
  std::map<std::string, long long> byName;
  for (int pid : bench::processTree(app->pid())) {
    const long long kb = bench::pssKb(pid);
    total += kb;
    byName[pid == app->pid() ? "app" : bench::processName(pid)] += kb;
  }
  bench::figure("window_book_page_pss_with_web_processes", kbToMb(total), "MB", 1);
  for (const auto& [name, kb] : byName) {
    std::string key = name;
    for (char& c : key)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    bench::figure("window_book_page_pss_" + key, kbToMb(kb), "MB", 1);
  }
  return byName.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quickRun(argc, argv);
  const int settleMs = quick ? 1000 : 3000;
  bench::Demo demo;
  if (!demo.ok()) return 1;
  testsupport::TempDir warm;
  if (!demo.makeWarmDocuments(warm.path())) {
    std::fprintf(stderr, "the warm documents folder could not be made\n");
    return 1;
  }
  bool ok = true;
  if (std::getenv("DISPLAY")) {
    ok = mainMenu(demo, warm.path(), false, settleMs);
    // The page and the browser engine's processes take a few seconds to load.
    ok = bookPage(demo, warm.path(), quick ? 4000 : 8000) && ok;
  } else {
    std::printf("window: skipped (no DISPLAY; run under xvfb-run -a)\n");
  }
  ok = mainMenu(demo, warm.path(), true, settleMs) && ok;
  return ok ? 0 : 1;
}
