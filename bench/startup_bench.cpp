// Start-up: the app in a window (run this under `xvfb-run -a`) and headless,
// from the exec to the first frame shown and to the first real screen: the
// name form on a first start, the main menu on a warm start with a saved
// child. Medians of 5 runs; prints "name: value ms" lines.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appRun.h"
#include "support/TempDir.h"

namespace {

struct Times {
  double firstUs = -1, screenUs = -1;
};

// One start: the first trace line of `firstKind`, then the first of
// `screenKind` showing `screen`.
Times once(const bench::Demo& demo, const std::string& documents, bool headless, const std::string& screen) {
  std::vector<std::string> extra;
  if (headless) extra = {"--headless", "--run-for", "20000"};
  auto app = demo.start(documents, extra);
  const char* kind = headless ? "scene" : "present";
  Times t;
  app->readUntil(
      [&](const std::string& line) {
        bench::TraceLine tl;
        if (!bench::parseTrace(line, tl) || tl.kind != kind) return false;
        if (t.firstUs < 0) t.firstUs = static_cast<double>(tl.us - app->startUs);
        if (tl.scene == screen) {
          t.screenUs = static_cast<double>(tl.us - app->startUs);
          return true;
        }
        return false;
      },
      20000);
  app->stop();
  return t;
}

void report(const std::string& name, const std::vector<Times>& runs) {
  std::vector<double> first, screen;
  for (const Times& t : runs) {
    if (t.firstUs >= 0) first.push_back(t.firstUs / 1000);
    if (t.screenUs >= 0) screen.push_back(t.screenUs / 1000);
  }
  if (first.size() < runs.size() || screen.size() < runs.size()) {
    std::printf("%s_failed_runs: %zu runs\n", name.c_str(), runs.size() - std::min(first.size(), screen.size()));
    if (screen.empty()) return;
  }
  std::printf("%s_first_frame: %.0f ms\n", name.c_str(), bench::median(first));
  std::printf("%s_screen: %.0f ms\n", name.c_str(), bench::median(screen));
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
  const bool window = std::getenv("DISPLAY") != nullptr;
  for (bool headless : {false, true}) {
    if (!headless && !window) {
      std::printf("window: skipped (no DISPLAY; run under xvfb-run -a)\n");
      continue;
    }
    const std::string mode = headless ? "headless" : "window";
    std::vector<Times> first, again;
    for (int i = 0; i < 5; ++i) {
      testsupport::TempDir fresh;
      first.push_back(once(demo, fresh.path(), headless, "scenes.setPlayerName"));
      again.push_back(once(demo, warm.path(), headless, "scenes.mainMenu"));
    }
    report(mode + "_first_start", first);
    report(mode + "_warm_start", again);
  }
  return 0;
}
