#pragma once
// What the frame benchmarks of the games share: stepping the engine until a
// condition holds, stand-ins for the scenes around a game, and the timed
// frame loop that draws as the app does (the changed areas of a kept
// surface; with a display, the app's window on the software renderer and on
// GL) and prints its figures.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "base/constants.h"
#include "benchStats.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "app/startUp.h"
#include "engine/WallClock.h"
#include "support/LoopbackServer.h"

namespace bench {

// Draws as the window's software renderer does, into an offscreen surface
// of the screen's size that keeps its pixels: only what changed is drawn
// again (a run without a display).
class KeptSurfaceBackend : public eng::Backend {
 public:
  ~KeptSurfaceBackend() override { drop(); }
  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return false; }
  void pollEvents(eng::Engine&) override {}
  void present(eng::Engine& e) override {
    if (!surface_ || surface_->w != e.pixelWidth() || surface_->h != e.pixelHeight()) {
      drop();
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_RGB888);
      renderer_ = SDL_CreateSoftwareRenderer(surface_);
      kept_ = false;
    }
    const eng::FrameTracker& frames = e.frames();
    eng::beginFrame(renderer_);
    frames.drawn().draw(renderer_, !kept_ || frames.fullRedraw() ? nullptr : &frames.damage());
    SDL_RenderFlush(renderer_);
    kept_ = true;
  }
  bool screenshot(eng::Engine&, const std::string&) override { return false; }

 private:
  void drop() {
    if (renderer_) {
      eng::releaseRenderer(renderer_);
      SDL_DestroyRenderer(renderer_);
    }
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool kept_ = false;
};

// Shows each frame the app would present on every target a run here has,
// timing each: the offscreen surface above and, with a display, the app's
// own window backend on SDL's software renderer (what the app picks without
// a GPU) and on GL.
class BenchBackend : public eng::Backend {
 public:
  struct Target {
    std::string name;
    std::unique_ptr<eng::Backend> backend;
    std::vector<double> ms;  // frames drawn
  };
  BenchBackend(int w, int h) {
    targets_.push_back({"offscreen_software", std::make_unique<KeptSurfaceBackend>(), {}});
    if (!std::getenv("DISPLAY")) return;
    const char* was = std::getenv("SDL_RENDER_DRIVER");
    const std::string before = was ? was : "";
    for (const char* driver : {"software", "opengl"}) {
      setenv("SDL_RENDER_DRIVER", driver, 1);
      eng::BackendOptions o;
      o.pixelWidth = w;
      o.pixelHeight = h;
      o.title = std::string("bench ") + driver;
      if (auto b = eng::makeSdlBackend(o))
        targets_.push_back({std::string("window_") + (driver[0] == 's' ? "software" : "gl"), std::move(b), {}});
    }
    if (was)
      setenv("SDL_RENDER_DRIVER", before.c_str(), 1);
    else
      unsetenv("SDL_RENDER_DRIVER");
  }
  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return false; }
  // The windows' events only go (nobody uses them).
  void pollEvents(eng::Engine&) override {
    SDL_Event ev;
    if (targets_.size() > 1)
      while (SDL_PollEvent(&ev)) {
      }
  }
  void present(eng::Engine& e) override {
    lastMs_ = 0;
    for (Target& t : targets_) {
      const auto t0 = Clock::now();
      t.backend->present(e);
      t.backend->show();
      const double ms = msSince(t0);
      if (recording) t.ms.push_back(ms);
      lastMs_ += ms;
    }
  }
  bool screenshot(eng::Engine&, const std::string&) override { return false; }
  // What the last frame's presents took, all targets.
  double takeLastMs() {
    const double ms = lastMs_;
    lastMs_ = 0;
    return ms;
  }
  std::vector<Target>& targets() { return targets_; }
  bool recording = false;

 private:
  std::vector<Target> targets_;
  double lastMs_ = 0;
};

// The screen of the window figures.
constexpr int benchWidth = 1280, benchHeight = 800;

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

// An engine on a fixed seed and a fake wall clock that draws what the app
// draws, where the app draws it (BenchBackend), on a 1280 x 800 screen.
inline eng::EngineConfig engineConfig(const std::string& res, const std::string& docs) {
  eng::EngineConfig cfg;
  cfg.resourceDir = res;
  cfg.documentsDir = docs;
  cfg.seed = 7;
  cfg.wallClock = std::make_unique<eng::FakeWallClock>();
  cfg.backend = std::make_unique<BenchBackend>(benchWidth, benchHeight);
  cfg.audio = eng::makeHeadlessAudio();
  cfg.pixelWidth = benchWidth;
  cfg.pixelHeight = benchHeight;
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
  appServices().ctx.userDataService->createUser("Ada", "pig");
  appServices().ctx.manifestService->add("WOBBET29", ManifestService::Types::wobbet, 100);
  PersistentData& game = appServices().ctx.persistentData->sub(state::selectedGame);
  game.set("course", course);
  game.set("category", category);
  game.set("template", templateCode);
  game.set("gameOverride", constants().gameOverride.Quest);
  appServices().ctx.sceneManager->gotoScene(scene, "scenes.setPlayerName");
  return runUntil(
      e, [&] { return e.composer().currentName() == scene; }, 20000);
}

// Steps `frames` frames, each after `input(frame)`, timing the update (the
// engine's frame with its change check, without drawing) and the drawing of
// each frame that changed on every target of the BenchBackend; prints
// "<name>_update_median" and the rest.
inline void timeFrames(eng::Engine& e, int frames, const std::string& name,
                       const std::function<void(int)>& input) {
  auto* backend = dynamic_cast<BenchBackend*>(&e.backend());
  if (!backend) return;
  for (auto& t : backend->targets()) t.ms.clear();
  backend->recording = true;
  std::vector<double> update;
  const uint64_t presents0 = e.presentCount();
  for (int f = 0; f < frames; ++f) {
    input(f);
    backend->takeLastMs();
    const auto t0 = Clock::now();
    e.step();
    update.push_back(msSince(t0) - backend->takeLastMs());
  }
  backend->recording = false;
  const Stats u = stats(update);
  const char* n = name.c_str();
  std::printf("%s_frames: %d frames\n", n, frames);
  std::printf("%s_frames_drawn: %llu frames\n", n, static_cast<unsigned long long>(e.presentCount() - presents0));
  std::printf("%s_update_median: %.3f ms\n", n, u.median);
  std::printf("%s_update_p99: %.3f ms\n", n, u.p99);
  for (const auto& t : backend->targets()) {
    const Stats d = stats(t.ms);
    std::printf("%s_draw_%s_median: %.3f ms\n", n, t.name.c_str(), d.median);
    std::printf("%s_draw_%s_p99: %.3f ms\n", n, t.name.c_str(), d.p99);
  }
  std::fflush(stdout);
}

}  // namespace bench
