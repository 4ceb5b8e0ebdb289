// Frame benchmark: 1,000 images, 200 texts and 500 running transitions.
// Prints the update time (an engine step without drawing), the drawing time
// on the offscreen software renderer and, with a display, on a window's
// accelerated renderer; beside each drawing figure the same pictures drawn by
// bare SDL calls, and the ratio. Usage: frame_bench [FONT_FILE] [FRAMES]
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
#include "engine/Engine.h"
#include "engine/Render.h"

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

// One frame's drawing both ways on one renderer, alternating which goes first.
void measureDraw(eng::Engine& e, const Scene& scene, SDL_Renderer* r, bool present,
                 const std::vector<SDL_Texture*>& textTex, std::vector<BareSprite>& sprites, Figures& fig,
                 bool oursFirst, bool record) {
  eng::DrawContext ctx(r, e.screenOriginX(), e.screenOriginY(), e.pixelsPerUnit());
  snapshot(e, scene, ctx, textTex, sprites);
  auto finish = [&] {
    if (present)
      SDL_RenderPresent(r);
    else
      SDL_RenderFlush(r);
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
  const std::string font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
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
  auto engine = std::make_unique<eng::Engine>(std::move(cfg));
  eng::Engine& e = *engine;
  eng::Random& rnd = e.random();

  Scene scene;
  auto* layer = e.stage().add<eng::Group>();
  for (int i = 0; i < 1000; ++i) {
    auto img = eng::Image::load(pictures[i % pictures.size()]);
    if (!img) return 1;
    img->setPosition(static_cast<float>(rnd.uniform() * 960), static_cast<float>(rnd.uniform() * 640));
    img->setScale(static_cast<float>(0.5 + rnd.uniform()));
    img->rotation = i % 2 ? static_cast<float>(rnd.uniform() * 360) : 0.f;
    img->alpha = static_cast<float>(0.5 + rnd.uniform() * 0.5);
    scene.images.push_back(layer->insert(std::move(img)));
  }
  for (int i = 0; i < 200; ++i) {
    eng::TextStyle s;
    s.font = font;
    s.fontSize = static_cast<float>(16 + i % 5 * 6);
    s.color = eng::Color::rgb(1, static_cast<float>(rnd.uniform()), 0.5f);
    auto* t = layer->add<eng::Text>("Label number " + std::to_string(i), s);
    t->setPosition(static_cast<float>(rnd.uniform() * 960), static_cast<float>(rnd.uniform() * 640));
    scene.texts.push_back(t);
  }
  for (int i = 0; i < 500; ++i) {
    eng::TransitionParams p;
    p.x(static_cast<float>(rnd.uniform() * 960)).y(static_cast<float>(rnd.uniform() * 640));
    if (i % 2) p.rotation(static_cast<float>(rnd.uniform() * 720));
    p.ms(600000).ease(eng::easing::inOutQuad);
    e.transitions().to(scene.images[i], p);
  }

  // The offscreen software renderer, as a headless run with drawing has it.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
  const auto softText = textTextures(soft, scene, e.pixelsPerUnit());

  // A window's accelerated renderer when there is a display.
  SDL_Window* window = nullptr;
  SDL_Renderer* accel = nullptr;
  std::vector<SDL_Texture*> accelText;
  // SDL's invisible fallback drivers are no display.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool display = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY") || asked;
  if (display && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    window = SDL_CreateWindow("frame_bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, e.pixelWidth(),
                              e.pixelHeight(), 0);
    if (window) accel = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (accel) accelText = textTextures(accel, scene, e.pixelsPerUnit());
  }
  if (!accel) std::fprintf(stderr, "no display: the window figures are left out\n");

  std::vector<double> update;
  Figures soft_, accel_;
  std::vector<BareSprite> sprites;
  const int warmup = 20;
  for (int f = 0; f < warmup + frames; ++f) {
    const bool record = f >= warmup;
    const auto t0 = Clock::now();
    e.step();
    if (record) update.push_back(msSince(t0));
    measureDraw(e, scene, soft, false, softText, sprites, soft_, f % 2 == 0, record);
    if (accel) measureDraw(e, scene, accel, true, accelText, sprites, accel_, f % 2 == 0, record);
  }

  const Stats u = stats(update);
  std::printf("frames: %d frames\n", frames);
  std::printf("update_median: %.3f ms\n", u.median);
  std::printf("update_p99: %.3f ms\n", u.p99);
  printDraw("software", soft_);
  if (accel) {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(accel, &info);
    std::printf("window_video_driver: %s name\n", SDL_GetCurrentVideoDriver());
    std::printf("window_renderer: %s name\n", info.name);
    printDraw("window", accel_);
  }
  std::printf("resident_memory: %.1f MB\n", residentMb());
  std::fflush(stdout);

  for (SDL_Texture* t : softText)
    if (t) SDL_DestroyTexture(t);
  for (SDL_Texture* t : accelText)
    if (t) SDL_DestroyTexture(t);
  eng::releaseRenderer(soft);
  SDL_DestroyRenderer(soft);
  SDL_FreeSurface(surface);
  if (accel) {
    eng::releaseRenderer(accel);
    SDL_DestroyRenderer(accel);
  }
  if (window) SDL_DestroyWindow(window);
  engine.reset();
  std::filesystem::remove_all(dir);
  SDL_Quit();
  return 0;
}
