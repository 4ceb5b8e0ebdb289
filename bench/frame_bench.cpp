// Frame benchmark: 1,000 images, 200 texts and 500 running transitions on a
// 1280 x 800 screen. Prints the update time (an engine frame with its change
// check, without drawing) and the drawing time (the whole stage: everything
// moves) on an offscreen software renderer and in windows (on an X server of
// its own when there is no display): SDL's software renderer on the window's
// pixels, as the app draws without a GPU, and GL; beside each drawing figure
// the same pictures drawn by bare SDL calls, and the ratio.
// Usage: frame_bench [--brief] [FONT_FILE] [FRAMES]
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchStats.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "ownDisplay.h"

namespace {

using bench::Clock;
using bench::msSince;
using bench::Stats;
using bench::stats;

std::string makePicture(const std::string& dir, int i) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int dx = x - 32, dy = y - 32;
      const Uint8 a = dx * dx + dy * dy < 900 ? 255 : 0;  // a disc, so blending matters
      static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
          SDL_MapRGBA(s->format, static_cast<Uint8>(60 * i + 4 * x), static_cast<Uint8>(4 * y), 200, a);
    }
  const std::string path = dir + "/picture" + std::to_string(i) + ".png";
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

// What a hand-written SDL program would keep per sprite.
struct BareSprite {
  SDL_Texture* tex;
  SDL_FRect dst;
  double angle;
  Uint8 alpha;
};

struct Scene {
  std::vector<eng::Image*> images;
  std::vector<eng::Text*> texts;
};

// The bare program's sprites for the scene as it stands (not timed).
void snapshot(eng::Engine& e, const Scene& scene, eng::DrawContext& ctx,
              const std::vector<SDL_Texture*>& textTex, std::vector<BareSprite>& out) {
  out.clear();
  const float ppu = e.pixelsPerUnit(), ox = e.screenOriginX(), oy = e.screenOriginY();
  for (const eng::Image* im : scene.images) {
    const float w = im->width() * im->xScale * ppu, h = im->height() * im->yScale * ppu;
    const float cx = (im->x - ox) * ppu, cy = (im->y - oy) * ppu;
    out.push_back({ctx.image(im->path()).tex,
                   {cx - w / 2, cy - h / 2, w, h},
                   im->rotation,
                   static_cast<Uint8>(std::clamp(im->alpha, 0.f, 1.f) * 255 + 0.5f)});
  }
  for (size_t i = 0; i < scene.texts.size(); ++i) {
    const eng::Text* t = scene.texts[i];
    const eng::Bounds b = t->localBounds();
    out.push_back(
        {textTex[i],
         {(t->x + b.xMin - ox) * ppu, (t->y + b.yMin - oy) * ppu, b.width() * ppu, b.height() * ppu},
         0,
         255});
  }
}

void drawBare(SDL_Renderer* r, const std::vector<BareSprite>& sprites) {
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (const BareSprite& s : sprites) {
    SDL_SetTextureAlphaMod(s.tex, s.alpha);
    if (s.angle == 0)
      SDL_RenderCopyF(r, s.tex, nullptr, &s.dst);
    else
      SDL_RenderCopyExF(r, s.tex, nullptr, &s.dst, s.angle, nullptr, SDL_FLIP_NONE);
  }
}

struct Figures {
  std::vector<double> ours, bare;
};

// Where a frame is drawn: a renderer and how what it drew is shown.
struct Target {
  std::string name;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // offscreen
  bool windowSurface = false;      // a software renderer on the window's own pixels, as the app has it
  std::vector<SDL_Texture*> text;
  Figures fig;
  void show() const {
    if (windowSurface)
      SDL_UpdateWindowSurface(window);
    else if (window)
      SDL_RenderPresent(renderer);
    else
      SDL_RenderFlush(renderer);
  }
};

// One frame's drawing both ways on one target, alternating which goes first.
void measureDraw(eng::Engine& e, const Scene& scene, Target& target, std::vector<BareSprite>& sprites,
                 bool oursFirst, bool record) {
  SDL_Renderer* r = target.renderer;
  eng::DrawContext ctx(r, e.screenOriginX(), e.screenOriginY(), e.pixelsPerUnit());
  snapshot(e, scene, ctx, target.text, sprites);
  Figures& fig = target.fig;
  auto finish = [&] {
    SDL_RenderFlush(r);
    target.show();
  };
  for (int pass = 0; pass < 2; ++pass) {
    const bool ours = (pass == 0) == oursFirst;
    const auto t0 = Clock::now();
    if (ours)
      eng::drawStage(e, r);
    else
      drawBare(r, sprites);
    finish();
    const double ms = msSince(t0);
    if (record) (ours ? fig.ours : fig.bare).push_back(ms);
  }
}

std::vector<SDL_Texture*> textTextures(SDL_Renderer* r, const Scene& scene, float ppu) {
  std::vector<SDL_Texture*> out;
  for (const eng::Text* t : scene.texts) {
    SDL_Surface* s = eng::rasterText(t->text(), t->style(), ppu);
    SDL_Texture* tex = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
    if (tex) {
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
      const eng::Color c = t->style().color;
      SDL_SetTextureColorMod(tex, static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                             static_cast<Uint8>(c.b * 255));
    }
    if (s) SDL_FreeSurface(s);
    out.push_back(tex);
  }
  return out;
}

void printDraw(const char* name, const Figures& f) {
  const Stats ours = stats(f.ours), bare = stats(f.bare);
  std::printf("draw_%s_median: %.3f ms\n", name, ours.median);
  std::printf("draw_%s_p99: %.3f ms\n", name, ours.p99);
  std::printf("bare_sdl_%s_median: %.3f ms\n", name, bare.median);
  std::printf("bare_sdl_%s_p99: %.3f ms\n", name, bare.p99);
  std::printf("ratio_%s_median: %.3f x\n", name, ours.median / bare.median);
}

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // --brief: a tenth of the scene for a few frames (a quick check that it runs).
  const bool brief = argc > 1 && std::string(argv[1]) == "--brief";
  if (brief) {
    --argc;
    ++argv;
  }
  const int scale = brief ? 10 : 1;
  const std::string font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const int frames = brief ? 5 : argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
  if (!std::filesystem::exists(font))
    std::fprintf(stderr, "font \"%s\" is missing: texts draw nothing\n", font.c_str());

  char tmpl[] = "/tmp/frame_bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  std::vector<std::string> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(makePicture(dir, i));

  eng::EngineConfig cfg;
  cfg.resourceDir = dir;
  cfg.documentsDir = dir;
  cfg.seed = 7;
  cfg.pixelWidth = 1280;  // the window figures' screen
  cfg.pixelHeight = 800;
  auto engine = std::make_unique<eng::Engine>(std::move(cfg));
  eng::Engine& e = *engine;
  eng::Random& rnd = e.random();

  Scene scene;
  auto* layer = e.stage().add<eng::Group>();
  for (int i = 0; i < 1000 / scale; ++i) {
    auto img = eng::Image::load(pictures[i % pictures.size()]);
    if (!img) return 1;
    img->setPosition(static_cast<float>(rnd.uniform() * 960), static_cast<float>(rnd.uniform() * 640));
    img->setScale(static_cast<float>(0.5 + rnd.uniform()));
    img->rotation = i % 2 ? static_cast<float>(rnd.uniform() * 360) : 0.f;
    img->alpha = static_cast<float>(0.5 + rnd.uniform() * 0.5);
    scene.images.push_back(layer->insert(std::move(img)));
  }
  for (int i = 0; i < 200 / scale; ++i) {
    eng::TextStyle s;
    s.font = font;
    s.fontSize = static_cast<float>(16 + i % 5 * 6);
    s.color = eng::Color::rgb(1, static_cast<float>(rnd.uniform()), 0.5f);
    auto* t = layer->add<eng::Text>("Label number " + std::to_string(i), s);
    t->setPosition(static_cast<float>(rnd.uniform() * 960), static_cast<float>(rnd.uniform() * 640));
    scene.texts.push_back(t);
  }
  for (int i = 0; i < 500 / scale; ++i) {
    eng::TransitionParams p;
    p.x(static_cast<float>(rnd.uniform() * 960)).y(static_cast<float>(rnd.uniform() * 640));
    if (i % 2) p.rotation(static_cast<float>(rnd.uniform() * 720));
    p.ms(600000).ease(eng::easing::inOutQuad);
    e.transitions().to(scene.images[i], p);
  }

  std::vector<Target> targets;
  {
    Target t;
    t.name = "software";
    t.surface = SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_RGB888);
    t.renderer = SDL_CreateSoftwareRenderer(t.surface);
    targets.push_back(t);
  }
  // Windows on an X server of our own when there is no display: SDL's
  // software renderer on the window's pixels (what the app uses without a
  // GPU) and GL.
  bench::OwnDisplay display;
  if (display.ok() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    for (const bool gl : {false, true}) {
      Target t;
      t.name = gl ? "window_gl" : "window_software";
      t.window = SDL_CreateWindow(("frame_bench " + t.name).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  e.pixelWidth(), e.pixelHeight(), gl ? SDL_WINDOW_OPENGL : 0);
      if (!t.window) continue;
      if (gl) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        t.renderer = SDL_CreateRenderer(t.window, -1, SDL_RENDERER_ACCELERATED);
      } else if (SDL_Surface* pixels = SDL_GetWindowSurface(t.window)) {
        t.windowSurface = true;
        t.renderer = SDL_CreateSoftwareRenderer(pixels);
      }
      if (t.renderer)
        targets.push_back(t);
      else
        SDL_DestroyWindow(t.window);
    }
  }
  if (targets.size() == 1) std::fprintf(stderr, "no display: the window figures are left out\n");
  for (Target& t : targets) t.text = textTextures(t.renderer, scene, e.pixelsPerUnit());

  std::vector<double> update;
  std::vector<BareSprite> sprites;
  eng::FrameTracker changes;  // the frame's change check, as the app makes it before drawing
  const int warmup = brief ? 2 : 20;
  for (int f = 0; f < warmup + frames; ++f) {
    const bool record = f >= warmup;
    const auto t0 = Clock::now();
    e.step();
    changes.update(e);
    if (record) update.push_back(msSince(t0));
    for (Target& t : targets) measureDraw(e, scene, t, sprites, f % 2 == 0, record);
  }

  const Stats u = stats(update);
  std::printf("frames: %d frames\n", frames);
  std::printf("update_median: %.3f ms\n", u.median);
  std::printf("update_p99: %.3f ms\n", u.p99);
  for (const Target& t : targets) {
    if (t.renderer && t.window) {
      SDL_RendererInfo info;
      SDL_GetRendererInfo(t.renderer, &info);
      std::printf("%s_renderer: %s name\n", t.name.c_str(), info.name);
    }
    printDraw(t.name.c_str(), t.fig);
  }
  std::printf("resident_memory: %.1f MB\n", residentMb());
  std::fflush(stdout);

  for (Target& t : targets) {
    for (SDL_Texture* tex : t.text)
      if (tex) SDL_DestroyTexture(tex);
    eng::releaseRenderer(t.renderer);
    SDL_DestroyRenderer(t.renderer);
    if (t.surface) SDL_FreeSurface(t.surface);
    if (t.window) SDL_DestroyWindow(t.window);
  }
  engine.reset();
  std::filesystem::remove_all(dir);
  SDL_Quit();
  return 0;
}
