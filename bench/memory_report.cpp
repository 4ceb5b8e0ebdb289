// Memory of the app on the warm main menu (a saved child), in a window (run
// this under `xvfb-run -a`) and headless: Pss and RSS from /proc, and the
// window's Pss by where it lies: the heap and anonymous memory (our objects,
// decoded pictures and sounds, and the GL driver's textures, which live in
// ordinary memory on a software GL), the GL driver's code, other libraries,
// fonts and the rest. Prints "name: value MB" lines.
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

void report(const bench::Demo& demo, const std::string& documents, bool headless) {
  std::vector<std::string> extra;
  if (headless) extra = {"--headless"};
  auto app = demo.start(documents, extra);
  const char* kind = headless ? "scene" : "present";
  const bool shown = app->readUntil(
      [&](const std::string& line) {
        bench::TraceLine t;
        return bench::parseTrace(line, t) && t.kind == kind && t.scene == "scenes.mainMenu";
      },
      30000);
  const std::string mode = headless ? "headless" : "window";
  if (!shown) {
    std::printf("%s_failed: 1 run\n", mode.c_str());
    return;
  }
  app->drain(3000);  // its downloads and opening moves settle
  long long total = 0;
  const auto kinds = pssByKind(app->pid());
  for (const auto& [k, kb] : kinds) total += kb;
  std::printf("%s_main_menu_pss: %.1f MB\n", mode.c_str(), kbToMb(total));
  std::printf("%s_main_menu_rss: %.1f MB\n", mode.c_str(), kbToMb(statusKb(app->pid(), "VmRSS")));
  std::printf("%s_main_menu_rss_peak: %.1f MB\n", mode.c_str(), kbToMb(statusKb(app->pid(), "VmHWM")));
  for (const auto& [k, kb] : kinds) std::printf("%s_pss_%s: %.1f MB\n", mode.c_str(), k.c_str(), kbToMb(kb));
  app->stop();
}

}  // namespace

int main() {
  bench::Demo demo;
  if (!demo.ok()) return 1;
  testsupport::TempDir warm;
  if (!demo.makeWarmDocuments(warm.path())) {
    std::fprintf(stderr, "the warm documents folder could not be made\n");
    return 1;
  }
  if (std::getenv("DISPLAY")) report(demo, warm.path(), false);
  else std::printf("window: skipped (no DISPLAY; run under xvfb-run -a)\n");
  report(demo, warm.path(), true);
  return 0;
}
