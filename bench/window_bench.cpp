// What the app costs in a 1280 x 800 window, screen by screen: each game
// played by its scripted walk, the pet room, the result screen, the animated
// main menu and a still screen, on SDL's software renderer (what the app
// picks without a GPU) and on GL, side by side. Each run first plays up to
// its screen as fast as a headless run does (WOBBET_FAST_FORWARD_TO), then
// in real time; after the screen's first 3 s it prints, over 10 s, the app's
// CPU (all threads, % of one core), the frames presented a second and the
// 99th percentile of the intervals between presents (all of them, and those
// between consecutive frames). The race is also timed whole, its app time
// against the wall time. Without a display it starts an X server of its own.
// With --brief it settles 0.5 s and measures 1 s (a quick check that it runs).
// Usage: window_bench [--brief] [--renderer software|opengl|both] [SCREEN...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appRun.h"
#include "benchStats.h"
#include "support/TempDir.h"

namespace {

enum class Docs { Fresh, Warm };

struct Screen {
  const char* name;
  const char* walk;  // tools/demo/<walk>.input; nullptr: none
  const char* scene;
  Docs docs = Docs::Fresh;
};

// The race's run also gives the whole race's timing and the result screen.
const std::vector<Screen> screens = {
    {"racing_game", "racingGame", "scenes.racingGame"},
    {"snack_game", "wobbetSnack", "scenes.wobbetSnack"},
    {"crunch_game", "turvelCrunch", "scenes.turvelCrunch"},
    {"letter_tracing", "letterTracing", "scenes.letterTracing"},
    {"picture_game", "firstRun", "scenes.basicGame"},
    {"arrow_move", "scenes.puzzles.arrowMoveGame", "scenes.puzzles.arrowMoveGame"},
    {"gobble_berry", "scenes.puzzles.gobbleBerryGame", "scenes.puzzles.gobbleBerryGame"},
    {"memory_cards", "scenes.puzzles.memoryCardsGame", "scenes.puzzles.memoryCardsGame"},
    {"missing_emoji", "scenes.puzzles.missingEmojiGame", "scenes.puzzles.missingEmojiGame"},
    {"pattern_blitz", "scenes.puzzles.patternBlitzGame", "scenes.puzzles.patternBlitzGame"},
    {"wheres_bimbly", "scenes.puzzles.wheresBimblyGame", "scenes.puzzles.wheresBimblyGame"},
    {"dragon_balloons", "dragonBalloons", "scenes.rewardGames.dragonBalloons"},
    {"dragon_chase", "dragonChase", "scenes.rewardGames.dragonChase"},
    {"hide_and_seek", "hideAndSeek", "scenes.rewardGames.hideAndSeekGame"},
    {"jump_and_slide", "jumpAndSlide", "scenes.rewardGames.jumpAndSlide"},
    {"pet_room", "wobbetRoom", "scenes.wobbetRoom"},
    {"main_menu", nullptr, "scenes.mainMenu", Docs::Warm},
    {"still_name_form", nullptr, "scenes.setPlayerName"},
};

int settleMs = 3000, windowMs = 10000;

bool isScene(const std::string& line, const std::string& scene) {
  bench::TraceLine t;
  return bench::parseTrace(line, t) && t.scene == scene;
}

// Figures over `windowMs` of the screen as it runs now.
void measure(bench::Process& app, const std::string& label) {
  std::vector<bench::TraceLine> presents;
  const double cpu0 = app.cpuSeconds();
  const long long t0 = bench::monotonicUs();
  app.drain(windowMs, [&](const std::string& line) {
    bench::TraceLine t;
    if (bench::parseTrace(line, t) && t.kind == "present") presents.push_back(t);
  });
  const double wall = (bench::monotonicUs() - t0) / 1e6;
  const double cpu = app.cpuSeconds() - cpu0;
  std::vector<double> all, consecutive;
  for (size_t i = 1; i < presents.size(); ++i) {
    const double ms = (presents[i].us - presents[i - 1].us) / 1000.0;
    all.push_back(ms);
    if (presents[i].frame == presents[i - 1].frame + 1) consecutive.push_back(ms);
  }
  const char* n = label.c_str();
  std::printf("%s_cpu: %.2f %%\n", n, 100 * cpu / wall);
  std::printf("%s_presents: %.1f per s\n", n, presents.size() / wall);
  std::printf("%s_interval_p99: %.2f ms\n", n, bench::stats(all).p99);
  std::printf("%s_consecutive_interval_p99: %.2f ms\n", n, bench::stats(consecutive).p99);
  std::fflush(stdout);
}

bool waitFor(bench::Process& app, const std::string& scene, int timeoutMs) {
  return app.readUntil([&](const std::string& line) { return isScene(line, scene); }, timeoutMs);
}

// False when the screen could not be reached or measured.
bool run(const bench::Demo& demo, const Screen& s, const std::string& renderer) {
  const std::string label = std::string(s.name) + "_" + renderer;
  testsupport::TempDir docs;
  if (s.docs == Docs::Warm && !demo.makeWarmDocuments(docs.path())) {
    std::printf("%s_failed: 1 run\n", label.c_str());
    return false;
  }
  std::vector<std::string> args{"--window", "1280x800"};
  if (s.walk) {
    args.insert(args.end(), {"--input", std::string(WOBBET_SOURCE_DIR) + "/tools/demo/" + s.walk + ".input"});
    args.insert(args.end(), {"--run-for", "100000000"});  // the walk's own end is too early here
  }
  std::string fastForward = "WOBBET_FAST_FORWARD_TO=", driver = "SDL_RENDER_DRIVER=";
  fastForward += s.scene;
  driver += renderer;
  auto app = demo.start(docs.path(), args, {fastForward, driver});
  if (!waitFor(*app, s.scene, 240000)) {
    std::printf("%s_failed: 1 run\n", label.c_str());
    return false;
  }
  bench::TraceLine first;
  bool haveFirst = false;
  app->drain(settleMs, [&](const std::string& line) {
    if (!haveFirst && bench::parseTrace(line, first) && first.kind == "present") haveFirst = true;
  });
  measure(*app, label);
  if (std::string(s.name) != "racing_game") return true;
  // The whole race: from its first frame to the next screen, app time against wall time.
  bench::TraceLine last;
  const bool ended = app->readUntil(
      [&](const std::string& line) {
        return bench::parseTrace(line, last) && !last.scene.empty() && last.scene != s.scene;
      },
      240000);
  if (!ended || !haveFirst) {
    std::printf("race_%s_failed: 1 run\n", renderer.c_str());
    return false;
  }
  const double appS = (last.appUs - first.appUs) / 1e6, wallS = (last.us - first.us) / 1e6;
  std::printf("race_%s_app_time: %.2f s\n", renderer.c_str(), appS);
  std::printf("race_%s_wall_time: %.2f s\n", renderer.c_str(), wallS);
  std::printf("race_%s_app_per_wall: %.3f x\n", renderer.c_str(), wallS > 0 ? appS / wallS : 0);
  std::fflush(stdout);
  if (!waitFor(*app, "scenes.challengeSegway", 60000)) {
    std::printf("result_screen_%s_failed: 1 run\n", renderer.c_str());
    return false;
  }
  app->drain(settleMs);
  measure(*app, "result_screen_" + renderer);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> renderers{"software", "opengl"};
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--brief") {
      settleMs = 500;
      windowMs = 1000;
    } else if (a == "--renderer" && i + 1 < argc) {
      const std::string r = argv[++i];
      if (r != "both") renderers = {r};
    } else {
      only.push_back(a);
    }
  }
  bench::OwnDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "window_bench: no display and Xvfb could not be started\n");
    return 1;
  }
  bench::Demo demo;
  if (!demo.ok()) return 1;
  bool ok = true;
  for (const Screen& s : screens) {
    if (!only.empty() && std::find(only.begin(), only.end(), s.name) == only.end()) continue;
    for (const std::string& r : renderers) ok = run(demo, s, r) && ok;
  }
  return ok ? 0 : 1;
}
