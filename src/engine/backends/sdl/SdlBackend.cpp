// Window backend: an SDL window with the accelerated renderer. The 960 x 640
// content area is letterboxed into the window; mouse and fingers become
// touches, the wheel scrolls what lies under the mouse, Escape and the
// Android back key become "back".
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/Backend.h"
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
    if (window_) renderer_ = SDL_CreateRenderer(window_, renderDriver, SDL_RENDERER_ACCELERATED);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);  // any renderer rather than none
    if (!renderer_) {
      std::fprintf(stderr, "[display] cannot open a window (%s); run with --headless\n", SDL_GetError());
      return false;
    }
    return true;
  }

  unsigned long nativeWindowId() const override { return x11WindowOf(window_); }

  ~SdlBackend() override {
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
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(engine, e);
  }

  void present(Engine& engine) override {
    syncScreen(engine);
    drawStage(engine, renderer_);
    SDL_RenderPresent(renderer_);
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
      case SDL_RENDER_DEVICE_RESET: engine.requestRedraw(); break;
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
