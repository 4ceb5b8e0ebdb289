#pragma once
// What the frame benchmarks of the games share: stepping the engine until a
// condition holds, stand-ins for the scenes around a game, and the timed
// frame loop with offscreen drawing that prints its figures.
#include <SDL.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/constants.h"
#include "benchStats.h"
#include "classes/ManifestService.h"
#include "classes/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "classes/stateKeys.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "app/startUp.h"
#include "engine/WallClock.h"
#include "support/LoopbackServer.h"

namespace bench {

struct StubScene : eng::Scene {
  void create(eng::Group&) override { loaded = true; }
};

inline bool runUntil(eng::Engine& e, const std::function<bool()>& pred, double ms) {
  const double end = e.nowMs() + ms;
  while (e.nowMs() < end) {
    if (pred()) return true;
    e.step();
  }
  return pred();
}

// A headless engine on a fixed seed and a fake wall clock.
inline eng::EngineConfig engineConfig(const std::string& res, const std::string& docs) {
  eng::EngineConfig cfg;
  cfg.resourceDir = res;
  cfg.documentsDir = docs;
  cfg.seed = 7;
  cfg.wallClock = std::make_unique<eng::FakeWallClock>();
  cfg.backend = eng::makeHeadlessBackend(eng::BackendOptions{});
  return cfg;
}

// The real start-up against the benchmark's server, with stand-ins for the
// screens around a game, until the name form shows.
inline bool startAgainst(eng::Engine& e, const testsupport::LoopbackServer& server) {
  Settings s = testsupport::settingsFor(server);
  e.platform().device = s.device;
  startApp(s);
  for (const char* name : {"scenes.setPlayerName", "scenes.appIntro", "scenes.mainMenu", "scenes.challengeSegway"})
    e.composer().registerScene(name, [] { return std::make_unique<StubScene>(); });
  return runUntil(
      e, [&] { return e.composer().currentName() == "scenes.setPlayerName"; }, 20000);
}

// A child with a pet on the device opens the game scene on the category as a
// challenge; false when it does not open.
inline bool openGame(eng::Engine& e, const std::string& scene, const std::string& course,
                     const std::string& category, const std::string& templateCode) {
  userDataService().createUser("Ada", "pig");
  manifestService().add("WOBBET29", ManifestService::Types::wobbet, 100);
  PersistentData& game = persistentData().sub(state::selectedGame);
  game.set("course", course);
  game.set("category", category);
  game.set("template", templateCode);
  game.set("gameOverride", constants().gameOverride.Quest);
  sceneManager().gotoScene(scene, "scenes.setPlayerName");
  return runUntil(
      e, [&] { return e.composer().currentName() == scene; }, 20000);
}

// Steps `frames` frames, each after `input(frame)`, timing the update (an
// engine step) and the drawing (the software renderer); prints
// "<name>_update_median" and the rest.
inline void timeFrames(eng::Engine& e, int frames, const std::string& name,
                       const std::function<void(int)>& input) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
  std::vector<double> update, draw;
  for (int f = 0; f < frames; ++f) {
    input(f);
    const auto t0 = Clock::now();
    e.step();
    update.push_back(msSince(t0));
    const auto t1 = Clock::now();
    eng::drawStage(e, soft);
    draw.push_back(msSince(t1));
  }
  const Stats u = stats(update), d = stats(draw);
  const char* n = name.c_str();
  std::printf("%s_frames: %d frames\n", n, frames);
  std::printf("%s_update_median: %.3f ms\n", n, u.median);
  std::printf("%s_update_p99: %.3f ms\n", n, u.p99);
  std::printf("%s_draw_software_median: %.3f ms\n", n, d.median);
  std::printf("%s_draw_software_p99: %.3f ms\n", n, d.p99);
  std::fflush(stdout);
  eng::releaseRenderer(soft);
  SDL_DestroyRenderer(soft);
  SDL_FreeSurface(surface);
}

}  // namespace bench
