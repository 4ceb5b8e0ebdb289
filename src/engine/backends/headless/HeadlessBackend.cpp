// Headless backend: no window and no events of its own but a stop (tests and
// scripted input drive the engine). It draws only when a screenshot is asked for, into
// an offscreen surface through SDL's software renderer, the same drawing path
// a window uses: nobody sees the frames in between.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Render.h"

namespace eng {
namespace {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const BackendOptions&) {}
  ~HeadlessBackend() override { destroyTarget(); }

  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return false; }
  // A stop asked of the process (SIGTERM or SIGINT, which SDL turns into a
  // quit event once its events are in use) ends the run as a window's close does.
  void pollEvents(Engine& engine) override {
    if (SDL_WasInit(SDL_INIT_EVENTS) && SDL_QuitRequested()) engine.exit();
  }

  bool drawsFrames() const override { return false; }
  void present(Engine&) override {}

  bool screenshot(Engine& engine, const std::string& path) override {
    // The last frame is drawn now: the stage is as the frame left it.
    if (!render(engine) || !surface_) return false;
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
      std::fprintf(stderr, "[display] cannot write screenshot \"%s\": %s\n", path.c_str(), IMG_GetError());
      return false;
    }
    return true;
  }

 private:
  // The offscreen surface follows the engine's screen size.
  bool render(Engine& engine) {
    const int w = engine.pixelWidth(), h = engine.pixelHeight();
    if (!surface_ || surface_->w != w || surface_->h != h) {
      destroyTarget();
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
      if (!renderer_) {
        std::fprintf(stderr, "[display] cannot draw offscreen: %s\n", SDL_GetError());
        destroyTarget();
        return false;
      }
    }
    drawStage(engine, renderer_);
    SDL_RenderFlush(renderer_);
    return true;
  }

  void destroyTarget() {
    if (renderer_) {
      releaseRenderer(renderer_);
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& opts) {
  return std::make_unique<HeadlessBackend>(opts);
}

}  // namespace eng
