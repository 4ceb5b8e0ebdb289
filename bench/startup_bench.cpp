// Start-up: the app in a window (run this under `xvfb-run -a`) and headless,
// from the exec to the first frame shown and to the first real screen: the
// name form on a first start, the main menu on a warm start with a saved
// child who has played 10 games, and with one who has played 100,000 (years
// of daily play: results, their answers and statistics). Medians of 5 runs;
// prints "name: value unit" lines, with the figures before and the goals.
// `--quick` runs each start once, with 1,000 results instead of 100,000.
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
      60000);
  app->stop();
  return t;
}

struct Medians {
  double first = -1, screen = -1;
};

Medians report(const std::string& name, const std::vector<Times>& runs, const std::string& before = {},
               const std::string& goal = {}) {
  std::vector<double> first, screen;
  for (const Times& t : runs) {
    if (t.firstUs >= 0) first.push_back(t.firstUs / 1000);
    if (t.screenUs >= 0) screen.push_back(t.screenUs / 1000);
  }
  if (first.size() < runs.size() || screen.size() < runs.size()) {
    std::printf("%s_failed_runs: %zu runs\n", name.c_str(), runs.size() - std::min(first.size(), screen.size()));
    if (screen.empty()) return {};
  }
  Medians m{bench::median(first), bench::median(screen)};
  bench::figure(name + "_first_frame", m.first, "ms", 0);
  bench::figure(name + "_screen", m.screen, "ms", 0, before, goal);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quickRun(argc, argv);
  const int runs = quick ? 1 : 5;
  const int manyResults = quick ? 1000 : 100000;
  bench::Demo demo;
  if (!demo.ok()) return 1;
  testsupport::TempDir warm, few, many;
  if (!demo.makeWarmDocuments(warm.path())) {
    std::fprintf(stderr, "the warm documents folder could not be made\n");
    return 1;
  }
  if (!bench::copyDocuments(warm.path(), few.path()) || !bench::copyDocuments(warm.path(), many.path()) ||
      !bench::addResults(few.path(), 10) || !bench::addResults(many.path(), manyResults)) {
    std::fprintf(stderr, "the stored results could not be added\n");
    return 1;
  }
  const std::string manyName = "warm_start_" + std::to_string(manyResults) + "_results";
  int failures = 0;
  const bool window = std::getenv("DISPLAY") != nullptr;
  for (bool headless : {false, true}) {
    if (!headless && !window) {
      std::printf("window: skipped (no DISPLAY; run under xvfb-run -a)\n");
      continue;
    }
    const std::string mode = headless ? "headless" : "window";
    std::vector<Times> first, again, loaded;
    for (int i = 0; i < runs; ++i) {
      testsupport::TempDir fresh;
      first.push_back(once(demo, fresh.path(), headless, "scenes.setPlayerName"));
      again.push_back(once(demo, few.path(), headless, "scenes.mainMenu"));
      loaded.push_back(once(demo, many.path(), headless, "scenes.mainMenu"));
    }
    const bool w = !headless;
    const Medians a = report(mode + "_first_start", first, w ? "324 ms" : "", w ? "250 ms" : "");
    const Medians b =
        report(mode + "_warm_start_10_results", again, w ? "519-584 ms" : "", w ? "400 ms" : "");
    const Medians c = report(mode + "_" + manyName, loaded, w && !quick ? "1300 ms" : "");
    if (a.screen < 0 || b.screen < 0 || c.screen < 0) ++failures;
    if (b.screen > 0 && c.screen > 0)
      bench::figure(mode + "_" + manyName + "_over_10_results", c.screen / b.screen, "ratio", 2,
                    w && !quick ? "2.2-2.5" : "", "at most 1.10");
  }
  return failures ? 1 : 0;
}
