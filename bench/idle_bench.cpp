// What a screen costs while the user looks at it: the app in a window (run
// this under `xvfb-run -a`) on the still name form of a first start, on the
// animated main menu of a warm start, and on the literacy course's category
// grid as the demo content has it and grown to 1,012 tiles, once every tile
// stands. Prints the frames presented per second and the app's CPU use (all
// its threads, % of one core) over 10 s, and the grid's fill time.
// `--quick` measures 1 s and grows the grid to 100 tiles.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "appRun.h"
#include "support/TempDir.h"

namespace {

struct Idle {
  double presentsPerS = -1, cpuPercent = -1, fillS = -1;
};

// The main menu's literacy course icon, in content units, and the screens it leads to.
constexpr const char* openLiteracy = "3500 tap 98 576\n";

// Runs the app on `documents` until `screen` is presented (after the input
// `script`, if any), lets it settle for `settleMs`, then measures for `windowS`.
Idle measure(const bench::Demo& demo, const std::string& documents, const std::string& screen,
             const std::string& script, int settleMs, double windowS) {
  std::vector<std::string> extra;
  const std::string input = bench::walkFile(documents);
  if (!script.empty()) {
    std::ofstream(input) << script;
    extra = {"--input", input};
  }
  auto app = demo.start(documents, extra);
  bool shown = app->readUntil(
      [&](const std::string& line) {
        bench::TraceLine t;
        return bench::parseTrace(line, t) && t.kind == "present" && t.scene == screen;
      },
      60000);
  Idle r;
  if (!shown) return r;
  // The screen's opening moves end and its files arrive (the grid: its last
  // batch). The fill lasts until the app last used over a fifth of a core
  // in a tenth of a second: building tiles shows nothing while they lie below.
  const long long shownUs = bench::monotonicUs();
  long long busyUntilUs = shownUs;
  double cpuBefore = app->cpuSeconds();
  for (long long end = shownUs + settleMs * 1000LL; bench::monotonicUs() < end;) {
    app->drain(100);
    const double cpu = app->cpuSeconds();
    if (cpu - cpuBefore > 0.02) busyUntilUs = bench::monotonicUs();
    cpuBefore = cpu;
  }
  r.fillS = (busyUntilUs - shownUs) / 1e6;
  int presents = 0;
  const double cpu0 = app->cpuSeconds();
  const long long t0 = bench::monotonicUs();
  app->drain(static_cast<int>(windowS * 1000), [&](const std::string& line) {
    bench::TraceLine t;
    if (bench::parseTrace(line, t) && t.kind == "present") ++presents;
  });
  const double wall = (bench::monotonicUs() - t0) / 1e6;
  r.cpuPercent = 100 * (app->cpuSeconds() - cpu0) / wall;
  r.presentsPerS = presents / wall;
  app->stop();
  std::filesystem::remove(input);
  return r;
}

bool print(const std::string& name, const Idle& r, const std::string& cpuBefore = {},
           const std::string& cpuGoal = {}) {
  if (r.cpuPercent < 0) {
    std::printf("%s_failed: 1 run\n", name.c_str());
    return false;
  }
  bench::figure(name + "_presents", r.presentsPerS, "per s", 1);
  bench::figure(name + "_cpu", r.cpuPercent, "%", 2, cpuBefore, cpuGoal);
  return true;
}

// The course grows to `tiles` categories: copies of its first one.
bool growCourse(const std::string& documents, const std::string& course, int tiles) {
  db::Database content;
  if (!content.open(documents + "/static.db", db::Database::Mode::ReadWrite)) return false;
  auto have = content.queryOne("SELECT count(*) AS n FROM Category WHERE Course = ?", {course});
  const int64_t more = tiles - (have ? have->integerOr("n", 0) : 0);
  return more <= 0 ||
         content.exec(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
             "INSERT INTO Category SELECT 'BENCH' || i, Title || ' ' || i, Course, Subject, Type, Template, "
             "\"Order\" + 100000 + i, Released, OrderRules, StandardHighScore, StandardLowScore, Video, "
             "Thumbnail, "
             "Descriptor, Prepackaged, PreAudio, PostAudio FROM n, (SELECT * FROM Category WHERE Course = ? "
             "ORDER BY \"Order\" LIMIT 1)",
             {more, course});
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("idle: skipped (no DISPLAY; run under xvfb-run -a)\n");
    return 0;
  }
  const bool quick = bench::quickRun(argc, argv);
  const double windowS = quick ? 1 : 10;
  const int bigTiles = quick ? 100 : 1012;
  const int settleMs = quick ? 1000 : 3000;
  bench::Demo demo;
  if (!demo.ok()) return 1;
  testsupport::TempDir fresh, warm, big;
  if (!demo.makeWarmDocuments(warm.path()) || !bench::copyDocuments(warm.path(), big.path()) ||
      !growCourse(big.path(), "en_read", bigTiles)) {
    std::fprintf(stderr, "the warm documents folder could not be made\n");
    return 1;
  }
  bool ok =
      print("still_name_form", measure(demo, fresh.path(), "scenes.setPlayerName", "", settleMs, windowS));
  ok = print("main_menu", measure(demo, warm.path(), "scenes.mainMenu", "", settleMs, windowS)) && ok;
  const Idle small = measure(demo, warm.path(), "scenes.categorySelect", openLiteracy, settleMs, windowS);
  ok = print("category_grid_demo", small) && ok;
  // Long enough for a fill of 24 tiles every 500 ms, which took 21 s for 1,012.
  const int fillMs = quick ? settleMs : (bigTiles / 24 + 2) * 500 + settleMs;
  const Idle large = measure(demo, big.path(), "scenes.categorySelect", openLiteracy, fillMs, windowS);
  const std::string tiles = std::to_string(bigTiles);
  ok = print("category_grid_" + tiles, large, quick ? "" : "12 %") && ok;
  if (large.fillS >= 0)
    bench::figure("category_grid_" + tiles + "_fill", large.fillS, "s", 2, quick ? "" : "21 s");
  if (small.cpuPercent > 0 && large.cpuPercent >= 0)
    bench::figure("category_grid_" + tiles + "_cpu_over_demo", large.cpuPercent / small.cpuPercent, "ratio",
                  2, "", "about 1");
  return ok ? 0 : 1;
}
