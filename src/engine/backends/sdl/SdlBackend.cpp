// Window backend: an SDL window with the accelerated renderer, or SDL's
// software renderer drawing straight into the window's own pixels, which it
// keeps between frames: only what changed is drawn again and handed to the
// window system. The 960 x 640 content area is letterboxed into the window;
// mouse and fingers become touches, the wheel scrolls what lies under the
// mouse, Escape and the Android back key become "back".
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/Backend.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"

namespace eng {

unsigned long x11WindowOf(SDL_Window* window);  // SdlNativeWindow.cpp: away from the X11 headers' macros

namespace {

constexpr int64_t mouseTouchId = 1;
constexpr int64_t fingerTouchBase = 100;

class SdlBackend : public Backend {
 public:
  bool open(const BackendOptions& opts) {
    // Touches come from finger events; the mouse is handled on its own.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
#if defined(__linux__) && !defined(__ANDROID__)
    // Without a GPU, GL is rasterised on the CPU as well: SDL's own software
    // renderer draws the same frames in a fraction of the memory, start-up
    // and CPU time. The environment's SDL_RENDER_DRIVER still decides first.
    if (!hasGpuRenderNode()) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window's own X11 buffer, not a GL texture
    }
#endif
#if defined(__linux__) && !defined(__ANDROID__)
    // Checked first so that no driver is started (and no driver noise printed) for nothing.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
      std::fprintf(stderr, "[display] no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); run with --headless\n");
      return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "[display] no display available (%s); run with --headless\n", SDL_GetError());
      return false;
    }
    videoUp_ = true;
    wakeEvent_ = SDL_RegisterEvents(1);
    // SDL falls back to an invisible offscreen driver when there is no
    // display; that counts as a display only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
      std::fprintf(stderr, "[display] no display available; run with --headless\n");
      return false;
    }
    // The window gets the flags its renderer needs from the start: otherwise
    // creating the renderer destroys and maps the window a second time.
    const int renderDriver = acceleratedDriver();
    window_ = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opts.pixelWidth,
                               opts.pixelHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | windowFlagsFor(renderDriver));
    if (window_ && isSoftware(renderDriver)) {
      ownPixels_ = true;
      syncSurface();
    } else if (window_) {
      renderer_ = SDL_CreateRenderer(window_, renderDriver, SDL_RENDERER_ACCELERATED);
    }
    if (window_ && !renderer_) {
      ownPixels_ = false;
      renderer_ = SDL_CreateRenderer(window_, -1, 0);  // any renderer rather than none
    }
    if (!renderer_) {
      std::fprintf(stderr, "[display] cannot open a window (%s); run with --headless\n", SDL_GetError());
      return false;
    }
    return true;
  }

  unsigned long nativeWindowId() const override { return x11WindowOf(window_); }

  ~SdlBackend() override {
    if (target_) SDL_DestroyTexture(target_);
    if (renderer_) {
      releaseRenderer(renderer_);
      SDL_DestroyRenderer(renderer_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool isHeadless() const override { return false; }
  bool pacedByRealTime() const override { return true; }

  void pollEvents(Engine& engine) override {
    syncScreen(engine);
    wakePending_.store(false);
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(engine, e);
  }

  void present(Engine& engine) override {
    syncScreen(engine);
    const FrameTracker& frames = engine.frames();
    const DrawList& list = frames.drawn();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Other renderers leave the window's buffer undefined after a present:
    // they draw into a texture that keeps its pixels, copied out whole.
    const bool kept = ownPixels_ || keptTarget(w, h);
    if (!kept) {
      drawStage(engine, renderer_);
    } else if (!(list.screen() == PixelBox{0, 0, w, h})) {
      drawStage(engine, renderer_);  // the window changed size since the frame was made
      showAll_ = true;
    } else if (!pixelsKept_ || frames.fullRedraw()) {
      beginFrame(renderer_);
      list.draw(renderer_, nullptr);
      showAll_ = true;
    } else {
      beginFrame(renderer_);
      list.draw(renderer_, &frames.damage());
      for (const PixelBox& b : frames.damage()) {
        const PixelBox r = b.intersect(list.screen());
        if (!r.empty()) changed_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
      }
    }
    pixelsKept_ = kept;
    if (ownPixels_) {
      SDL_RenderFlush(renderer_);
      return;
    }
    if (kept) {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    // A GPU renderer (or GL on the CPU) draws when its frame is presented:
    // that is done at once, not held for the frame's time.
    SDL_RenderPresent(renderer_);
    changed_.clear();
    showAll_ = false;
  }

  bool showsSeparately() const override { return ownPixels_; }

  void show() override {
    if (!ownPixels_) return;
    if (showAll_) {
      SDL_UpdateWindowSurface(window_);
    } else if (!changed_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
    }
    showAll_ = false;
    changed_.clear();
  }

  bool waitForInput(int64_t untilUs) override {
    for (;;) {
      const int64_t left = untilUs - realTimeUs();
      if (left <= 0) return false;
      // Whole milliseconds, rounded up: a sleeping screen may wake a little late, never early.
      if (SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>((left + 999) / 1000, 1000))) == 1)
        return true;
    }
  }

  void wake() override {
    if (wakeEvent_ == static_cast<Uint32>(-1) || wakePending_.exchange(true)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  bool screenshot(Engine& engine, const std::string& path) override {
    // The back buffer is undefined after a present: draw the (unchanged) stage again and read it.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    drawStage(engine, renderer_);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
              IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "[display] cannot write screenshot \"%s\": %s\n", path.c_str(), SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
  }

 private:
  static bool hasGpuRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
      if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
  }

  static bool isSoftware(int driver) {
    SDL_RendererInfo info;
    return driver >= 0 && SDL_GetRenderDriverInfo(driver, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
  }

  // The texture a GPU renderer draws the frames into, of the window's size,
  // made the render target; false (draw straight to the window) when it
  // cannot be had.
  bool keptTarget(int w, int h) {
    if (targetFailed_) return false;
    int tw = 0, th = 0;
    if (target_ && (SDL_QueryTexture(target_, nullptr, nullptr, &tw, &th) != 0 || tw != w || th != h)) {
      SDL_DestroyTexture(target_);
      target_ = nullptr;
    }
    if (!target_) {
      target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (target_) SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
      pixelsKept_ = false;
    }
    if (!target_ || SDL_SetRenderTarget(renderer_, target_) != 0) {
      if (target_) SDL_DestroyTexture(target_);
      target_ = nullptr;
      targetFailed_ = true;
      return false;
    }
    return true;
  }

  // The window's own pixels and a software renderer on them, made again when
  // the window made new ones (its size changed): then all is drawn again.
  void syncSurface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || (s == surface_ && renderer_)) return;
    if (renderer_) {
      releaseRenderer(renderer_);
      SDL_DestroyRenderer(renderer_);
    }
    surface_ = s;
    renderer_ = SDL_CreateSoftwareRenderer(s);
    pixelsKept_ = false;
  }

  // The renderer SDL would pick for an accelerated window: the one the hint
  // names, else the first accelerated driver; -1 lets SDL pick.
  static int acceleratedDriver() {
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; ++i) {
      SDL_RendererInfo info;
      if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
      if (hint && *hint ? SDL_strcasecmp(info.name, hint) == 0 : (info.flags & SDL_RENDERER_ACCELERATED) != 0)
        return i;
    }
    return -1;
  }

  static Uint32 windowFlagsFor(int driver) {
    SDL_RendererInfo info;
    if (driver < 0 || SDL_GetRenderDriverInfo(driver, &info) != 0) return 0;
    if (SDL_strncmp(info.name, "opengl", 6) == 0) return SDL_WINDOW_OPENGL;
    if (SDL_strcmp(info.name, "vulkan") == 0) return SDL_WINDOW_VULKAN;
    if (SDL_strcmp(info.name, "metal") == 0) return SDL_WINDOW_METAL;
    return 0;
  }

  void syncScreen(Engine& engine) {
    if (ownPixels_) syncSurface();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (w != engine.pixelWidth() || h != engine.pixelHeight()) engine.setScreenPixels(w, h);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    pointScale_ = ww > 0 ? static_cast<float>(w) / ww : 1.f;
  }

  // Window pixels to content units.
  Vec2 toContent(Engine& engine, float px, float py) const {
    const float ppu = engine.pixelsPerUnit();
    return {engine.screenOriginX() + px / ppu, engine.screenOriginY() + py / ppu};
  }

  void touch(Engine& engine, TouchPhase phase, int64_t id, float px, float py) {
    const Vec2 c = toContent(engine, px, py);
    engine.input().touch(phase, id, c.x, c.y, engine.nowMs());
  }

  static std::string keyName(const SDL_KeyboardEvent& k) {
    if (k.keysym.scancode == SDL_SCANCODE_ESCAPE || k.keysym.scancode == SDL_SCANCODE_AC_BACK ||
        k.keysym.sym == SDLK_AC_BACK)
      return "back";
    if (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) return "enter";
    std::string name = SDL_GetKeyName(k.keysym.sym);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
  }

  void handle(Engine& engine, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: engine.exit(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine.exit();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncScreen(engine);
        // The window system lost what was shown: show it again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
          engine.requestRedraw();
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        pixelsKept_ = false;
        engine.requestRedraw();
        break;
      case SDL_APP_DIDENTERBACKGROUND: engine.dispatchSystemEvent("applicationSuspend"); break;
      case SDL_APP_DIDENTERFOREGROUND: engine.dispatchSystemEvent("applicationResume"); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
        mouseDown_ = true;
        touch(engine, TouchPhase::Began, mouseTouchId, e.button.x * pointScale_, e.button.y * pointScale_);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        touch(engine, TouchPhase::Moved, mouseTouchId, e.motion.x * pointScale_, e.motion.y * pointScale_);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        touch(engine, TouchPhase::Ended, mouseTouchId, e.button.x * pointScale_, e.button.y * pointScale_);
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // Notches, positive away from the user and to the right, whatever the system's direction.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        const Vec2 c = toContent(engine, e.wheel.mouseX * pointScale_, e.wheel.mouseY * pointScale_);
        engine.input().wheel(c.x, c.y, flip * e.wheel.preciseX, flip * e.wheel.preciseY);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = engine.pixelWidth(), h = engine.pixelHeight();
        const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        touch(engine, phase, fingerTouchBase + e.tfinger.fingerId, e.tfinger.x * w, e.tfinger.y * h);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        engine.input().key(keyName(e.key), e.type == SDL_KEYDOWN ? "down" : "up");
        break;
      case SDL_TEXTINPUT: engine.textInput(e.text.text); break;
      default: break;
    }
  }

  bool videoUp_ = false;
  bool ownPixels_ = false;   // the software renderer draws into the window's surface
  SDL_Surface* surface_ = nullptr;
  bool pixelsKept_ = false;  // the surface (or target_) holds the last frame drawn
  SDL_Texture* target_ = nullptr;
  bool targetFailed_ = false;
  bool showAll_ = false;
  std::vector<SDL_Rect> changed_;  // drawn since the last show
  Uint32 wakeEvent_ = static_cast<Uint32>(-1);
  std::atomic<bool> wakePending_{false};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  float pointScale_ = 1;
  bool mouseDown_ = false;
};

}  // namespace

bool showMessageWindow(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0;
}

std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& opts) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->open(opts)) return nullptr;
  return b;
}

}  // namespace eng
