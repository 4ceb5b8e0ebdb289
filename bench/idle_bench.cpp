// What a screen costs while the user looks at it: the app in a window (run
// this under `xvfb-run -a`) on the still name form of a first start and on
// the animated main menu of a warm start. Prints the frames presented per
// second and the app's CPU use (all its threads, % of one core) over 10 s.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "appRun.h"
#include "support/TempDir.h"

namespace {

void measure(const bench::Demo& demo, const std::string& documents, const std::string& screen,
             const std::string& name) {
  auto app = demo.start(documents);
  bool shown = app->readUntil(
      [&](const std::string& line) {
        bench::TraceLine t;
        return bench::parseTrace(line, t) && t.kind == "present" && t.scene == screen;
      },
      30000);
  if (!shown) {
    std::printf("%s_failed: 1 run\n", name.c_str());
    return;
  }
  app->drain(3000);  // the screen's opening moves end and its files arrive
  const double windowS = 10;
  int presents = 0;
  const double cpu0 = app->cpuSeconds();
  const long long t0 = bench::monotonicUs();
  app->drain(static_cast<int>(windowS * 1000), [&](const std::string& line) {
    bench::TraceLine t;
    if (bench::parseTrace(line, t) && t.kind == "present") ++presents;
  });
  const double wall = (bench::monotonicUs() - t0) / 1e6;
  const double cpu = app->cpuSeconds() - cpu0;
  app->stop();
  std::printf("%s_presents: %.1f per s\n", name.c_str(), presents / wall);
  std::printf("%s_cpu: %.2f %%\n", name.c_str(), 100 * cpu / wall);
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::printf("idle: skipped (no DISPLAY; run under xvfb-run -a)\n");
    return 0;
  }
  bench::Demo demo;
  if (!demo.ok()) return 1;
  testsupport::TempDir fresh, warm;
  if (!demo.makeWarmDocuments(warm.path())) {
    std::fprintf(stderr, "the warm documents folder could not be made\n");
    return 1;
  }
  measure(demo, fresh.path(), "scenes.setPlayerName", "still_name_form");
  measure(demo, warm.path(), "scenes.mainMenu", "main_menu");
  return 0;
}
