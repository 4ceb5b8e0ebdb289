/*
 * Draws the racing game's pictures in code, with SVG clip art for the scenery. The worlds() table
 * feeds drawSky, drawMid and drawTrack; writeWorlds saves their pictures once per process in a
 * temporary folder and returns them as archive entries. That folder is deleted when the program
 * ends, so the entries have to be used before then. writeResourcePictures puts the start line,
 * gate, badges and answer bar straight into the resource folder. The two sheet functions return a
 * surface for the caller to free: each maps frame numbers to a pose and a time, which drawRunner
 * paints into a grid.
 */
#include "racingArt.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <utility>

#include "engine/Zip.h"

namespace demo {

namespace racingArt {

// The values are positional, so their order has to follow the struct's. The name becomes a folder
// in the archive path. Space alone sets the last value, which swaps the sun and clouds of drawSky
// for stars. The table is built on the first call and the reference stays valid until the program
// ends.
const std::vector<World>& worlds() {
  static const std::vector<World> w = {
      {"beach",
       {110, 190, 245},
       {210, 240, 255},
       {240, 215, 150},
       {80, 170, 210},
       {235, 205, 140},
       {215, 180, 110},
       {"plants/palmtree_b_r_kessels_.svg", "recreation/toys/beach_ball_01.svg",
        "plants/palmtree_b_r_kessels_.svg"}},
      {"candyland",
       {255, 170, 210},
       {255, 230, 240},
       {250, 150, 200},
       {200, 160, 240},
       {255, 200, 225},
       {240, 150, 190},
       {"food/desserts/lollipop_dave_pena_01.svg", "food/desserts/lollipop_dave_pena_02.svg",
        "food/desserts/candy_01.svg"}},
      {"mushroom",
       {120, 200, 150},
       {220, 245, 200},
       {110, 180, 90},
       {70, 140, 100},
       {160, 120, 80},
       {130, 95, 60},
       {"plants/mushroom.svg", "plants/mushroom_benji_park_.svg", "plants/mushroom.svg"}},
      {"snow",
       {150, 190, 230},
       {235, 245, 255},
       {245, 250, 255},
       {190, 210, 235},
       {235, 240, 250},
       {205, 215, 235},
       {"recreation/holiday/snowman_01.svg", "plants/trees/evergreen/simple_evergreen_with_highlights_01.svg",
        "plants/trees/evergreen/plain_tree_01.svg"}},
      {"jungle",
       {90, 170, 120},
       {200, 235, 170},
       {60, 150, 70},
       {40, 110, 60},
       {150, 110, 60},
       {120, 85, 45},
       {"plants/trees/palmtree_b_r_kessels_.svg", "plants/trees/tree_whit_fruits_01.svg",
        "plants/trees/palmtree_b_r_kessels_.svg"}},
      {"kingdom",
       {120, 170, 240},
       {225, 235, 255},
       {120, 190, 90},
       {100, 150, 200},
       {190, 180, 170},
       {160, 150, 140},
       {"signs_and_symbols/map_symbols/castle_-_rpg_map_elemen_01.svg",
        "plants/trees/tree_whit_fruits_01.svg", "plants/trees/evergreen/plain_tree_01.svg"}},
      {"space",
       {20, 20, 60},
       {70, 50, 120},
       {120, 110, 150},
       {80, 70, 120},
       {150, 150, 170},
       {110, 110, 135},
       {"transportation/vehicles/rocket.svg", "science/astronomy/saturn_dan_gerhards_01.svg",
        "geography/planet_earth_dan_gerhard_01.svg"},
       true},
  };
  return w;
}

// Linear blend of each channel, alpha included, for t from 0 to 1. The subtraction is done in int,
// so a falling channel works too: 200 to 100 at 0.25 gives 175. Fractions are cut off.
static Rgba mix(Rgba a, Rgba b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Fits the art into w x h without padding, so the result can be smaller than the box; the caller
// frees it. The file is read twice: once at its natural size to learn the proportions, then
// rasterised again at the final size, which stays sharper than scaling pixels. Natural 400 x 200
// in a box of 100 x 100 gives a scale of 0.25 and a surface of 100 x 50.
SDL_Surface* clipArt(const std::string& file, int w, int h) {
  const std::string path = clipArtRoot + file;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    std::fprintf(stderr, "demo: missing clip art %s\n", path.c_str());
    return nullptr;
  }
  SDL_Surface* natural = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  if (!natural) return nullptr;
  const float s = std::min(static_cast<float>(w) / natural->w, static_cast<float>(h) / natural->h);
  const int fw = std::max(1, static_cast<int>(natural->w * s)),
            fh = std::max(1, static_cast<int>(natural->h * s));
  SDL_FreeSurface(natural);
  // Opened afresh so that the second rendering reads from the start of the file.
  rw = SDL_RWFromFile(path.c_str(), "rb");
  SDL_Surface* sized = rw ? IMG_LoadSizedSVG_RW(rw, fw, fh) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!sized) return nullptr;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(sized, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(sized);
  return out;
}

// Blends `art` onto `s` with its bottom centre at (cx, bottom).
static void placeArt(SDL_Surface* s, SDL_Surface* art, int cx, int bottom) {
  // Takes over `art` and frees it after the blit, so a result of clipArt can be passed in
  // directly. Null, for art that could not be loaded, leaves the spot empty.
  if (!art) return;
  SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
  SDL_Rect to{cx - art->w / 2, bottom - art->h, art->w, art->h};
  SDL_BlitSurface(art, nullptr, s, &to);
  SDL_FreeSurface(art);
}

// Rolling hills along the bottom of the surface, a column at a time with a
// soft top edge.
static void hills(SDL_Surface* s, float baseY, float amp, float waves, float phase, Rgba c) {
  // The pixels are written directly, so the surface stays locked for the whole loop.
  SDL_LockSurface(s);
  for (int x = 0; x < s->w; ++x) {
    // The factor runs from 0.2 to 1, so the crest stays above baseY. The far hills of a 640 high
    // sky have baseY 320 and amp 64, which puts their tops between 256 and about 307.
    const float top =
        baseY -
        amp * (0.6f + 0.4f * std::sin(phase + waves * 2 * std::numbers::pi_v<float> * (x + 0.5f) / s->w));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    // The crest's pixel is blended by the part of it that the hill covers: a top of 100.25 gives
    // row 100 a weight of 0.75. Without this the slope would show steps.
    if (y0 < s->h) blendPixel(s, x, y0, c, 1 - (top - y0));
    for (int y = y0 + 1; y < s->h; ++y) blendPixel(s, x, y, c);
  }
  SDL_UnlockSurface(s);
}

// Paints from back to front: gradient, then stars or sun and clouds, then the far hills and the
// near ones. The order matters, as the hills cover whatever reaches below their crests. The far
// hills have the larger amplitude and so show above the near ones.
SDL_Surface* drawSky(const World& w, int width, int height) {
  SDL_Surface* s = newSurface(width, height);
  if (!s) return nullptr;
  for (int y = 0; y < height; ++y)
    fillRect(s, 0, y, width, 1, mix(w.skyTop, w.skyBottom, static_cast<float>(y) / height));
  if (w.stars) {
    // The positions come from fixed multipliers and remainders, not from random numbers, so each
    // run draws the same sky. At 1152 x 640, star 6 has x 1182 % 1152 = 30 and y 786 % 426 = 360.
    for (int i = 0; i < 70; ++i) {
      const float x = static_cast<float>((i * 197) % width),
                  y = static_cast<float>((i * 131) % (height * 2 / 3));
      fillCircle(s, x, y, 1.2f + (i % 3), {255, 255, 230, 230});
    }
  } else {
    softDisc(s, width * 0.8f, height * 0.16f, height * 0.09f, {255, 240, 150, 255}, 0.85f);
    for (int i = 0; i < 4; ++i) {
      const float cx = width * (0.12f + 0.24f * i), cy = height * (0.12f + 0.07f * (i % 2));
      // Three overlapping puffs make a cloud; the comparison k == 1 counts as 1 for the middle
      // one, which is larger and sits a little higher.
      for (int k = 0; k < 3; ++k)
        fillCircle(s, cx + (k - 1) * height * 0.05f, cy - (k == 1) * height * 0.02f,
                   height * (k == 1 ? 0.045f : 0.035f), {255, 255, 255, 220});
    }
  }
  hills(s, height * 0.5f, height * 0.1f, 2, 0, w.hillFar);
  hills(s, height * 0.5f, height * 0.04f, 3, 1.3f, w.hill);
  return s;
}

// The transparent strip of scenery: five props, large and small in turn, each on a mound. `i % n`
// repeats a shorter list, so three props appear in the order 0, 1, 2, 0, 1. The list must not be
// empty, because n is the divisor.
SDL_Surface* drawMid(const World& w, int width, int height) {
  SDL_Surface* s = newSurface(width, height, {0, 0, 0, 0});
  if (!s) return nullptr;
  const int n = static_cast<int>(w.props.size());
  const float ground = height * 0.97f;
  for (int i = 0; i < 5; ++i) {
    const bool big = i % 2 == 0;
    const int ph = static_cast<int>(height * (big ? 0.85f : 0.5f));
    const float cx = width * (0.1f + 0.2f * i);
    std::vector<Pt> mound;
    // Seventeen points trace a half ellipse from left to right, and the polygon's closing edge
    // forms the flat base. In a strip 200 high, a large mound reaches 76.5 to each side and rises
    // 16.
    for (int k = 0; k <= 16; ++k) {
      const float a = std::numbers::pi_v<float> * k / 16;
      mound.push_back({cx - std::cos(a) * ph * 0.45f, ground - std::sin(a) * height * 0.08f});
    }
    fillPolygon(s, mound, w.hill);
    // The prop's foot is set halfway up the mound, 8 of its 16 pixels in a strip 200 high, so that
    // it seems to stand in the ground. placeArt frees the picture.
    placeArt(s, clipArt(w.props[i % n], ph, ph), static_cast<int>(cx),
             static_cast<int>(ground - height * 0.04f));
  }
  return s;
}

SDL_Surface* drawTrack(const World& w, int width, int height) {
  SDL_Surface* s = newSurface(width, height, w.track);
  if (!s) return nullptr;
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>((i * 37) % width), y = static_cast<float>((i * 53) % height);
    fillCircle(s, x, y, 1.5f + (i % 3), w.trackDark);
  }
  fillRect(s, 0, 0, width, 6, mix(w.trackDark, {255, 255, 255, 255}, 0.5f));
  // One lane mark with an eighth of the width clear at each end: on a 96 x 192 tile it starts at x
  // 12, y 61 and is 72 long.
  fillRect(s, width / 8, height / 3 - 3, width * 3 / 4, 6, {255, 255, 255, 210});
  return s;
}

// The overload with an error code keeps a failed removal from throwing out of the destructor. An
// empty `dir` means that no folder was made.
WorldCache::~WorldCache() {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

// Returns the entries, archive path first and file on disk second. `ok` is only ever lowered:
// false stays false, and true turns false if the drawing failed. The cache is static, so later
// calls return the same list without drawing.
std::vector<eng::zip::ArchiveEntry> writeWorlds(bool& ok) {
  static WorldCache cache;
  if (!cache.drawn) {
    // Set before the work starts, so a failed attempt is not repeated; later calls report the same
    // failure.
    cache.drawn = true;
    std::string tmpl = (std::filesystem::temp_directory_path() / "wobbet-worlds-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own buffer, and `tmpl` holds
    // the real folder name afterwards.
    if (mkdtemp(tmpl.data())) cache.dir = tmpl;
    cache.ok = !cache.dir.empty();
    for (const World& w : worlds()) {
      if (!cache.ok) break;
      const std::string rel = std::string("assets/img/game/level/") + w.name + "/";
      struct Pic {
        const char* file;
        SDL_Surface* surface;
      };
      // All three surfaces exist before the first pass, so a failed save goes on with `continue`:
      // leaving the loop would leak the rest. The next world is skipped by the check at the top of
      // the outer loop.
      for (Pic p : {Pic{"bg.jpg", drawSky(w, 1152, 640)}, Pic{"mid.png", drawMid(w, 1200, 200)},
                    Pic{"track_mini.jpg", drawTrack(w, 96, 192)}}) {
        const std::string path = cache.dir + "/" + rel + p.file;
        bool saved = false;
        if (p.surface && ensureParent(path))
          saved = std::string(p.file).ends_with(".png") ? IMG_SavePNG(p.surface, path.c_str()) == 0
                                                        : IMG_SaveJPG(p.surface, path.c_str(), 88) == 0;
        if (p.surface) SDL_FreeSurface(p.surface);
        if (!saved) {
          std::fprintf(stderr, "demo: cannot write %s\n", path.c_str());
          cache.ok = false;
          continue;
        }
        cache.entries.push_back({rel + p.file, path});
      }
    }
  }
  ok = ok && cache.ok;
  return cache.entries;
}

// A chequered start line, two squares wide.
static SDL_Surface* drawStartLine() {
  const int sq = 16;
  SDL_Surface* s = newSurface(2 * sq, 8 * sq, {255, 255, 255, 255});
  if (!s) return nullptr;
  // One dark square per row, left in even rows and right in odd ones, over a white ground gives
  // the chequers.
  for (int r = 0; r < 8; ++r) fillRect(s, (r % 2) * sq, r * sq, sq, sq, {30, 30, 40, 255});
  return s;
}

// The gate seen from the side: the back half holds the far post and the
// chequered banner, the front half the near post, so runners pass between.
static SDL_Surface* drawGateHalf(bool front) {
  // Both halves use the same canvas size and coordinates, so they line up when drawn at the same
  // place. The near post is centred on x 75 and the far one on x 145; moving either also means
  // changing the banner.
  const int w = 220, h = 420;
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const Rgba post{200, 60, 60, 255}, edge{130, 30, 30, 255};
  if (front) {
    fillRoundRect(s, 62, 70, 26, h - 80, 10, edge);
    fillRoundRect(s, 66, 74, 18, h - 88, 8, post);
    fillCircle(s, 75, 70, 18, {255, 210, 60, 255});
  } else {
    fillRoundRect(s, 132, 20, 26, h * 0.55f, 10, edge);
    fillRoundRect(s, 136, 24, 18, h * 0.55f - 8, 8, post);
    fillCircle(s, 145, 20, 16, {255, 210, 60, 255});
    // The banner from the far post's top to the near post's top.
    const int sq = 14;
    for (int i = 0; i < 5; ++i)
      for (int r = 0; r < 3; ++r) {
        // Each tile is 14 wide and its left edge is 10 lower than its right, which is where the
        // next tile begins, so the slanting banner has no gaps. Five tiles cover the 70 between
        // the posts, from x 145 to x 75.
        const float x0 = 145 - i * sq, y0 = 30 + i * 10.0f + r * sq;
        fillPolygon(s, {{x0 - sq, y0 + 10}, {x0, y0}, {x0, y0 + sq}, {x0 - sq, y0 + sq + 10}},
                    (i + r) % 2 ? Rgba{30, 30, 40, 255} : Rgba{255, 255, 255, 255});
      }
  }
  return s;
}

// A rosette with a word on it: the first-place and personal-best badges.
static SDL_Surface* drawBadge(const std::string& text, Rgba disc, Rgba ribbon) {
  // The canvas is 30 taller than wide to leave room for the ribbon tails. They are drawn first so
  // that the rosette hides their upper ends. Text of up to three bytes gets the larger lettering:
  // 34 for "1st", 24 for "Best".
  const int size = 120;
  SDL_Surface* s = newSurface(size, size + 30, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f;
  fillPolygon(
      s, {{c - 34, c}, {c - 8, c}, {c - 18, size + 28.0f}, {c - 30, size + 14.0f}, {c - 44, size + 26.0f}},
      ribbon);
  fillPolygon(
      s, {{c + 8, c}, {c + 34, c}, {c + 44, size + 26.0f}, {c + 30, size + 14.0f}, {c + 18, size + 28.0f}},
      ribbon);
  fillStar(s, c, c, c - 2, c - 12, 16, shade(disc, 0.8f));
  fillCircle(s, c, c, c - 14, disc);
  strokeRing(s, c, c, c - 20, 3, {255, 255, 255, 200});
  drawText(s, text, text.size() > 3 ? 24.f : 34.f, c, c, {255, 255, 255, 255}, shade(disc, 0.45f), 2,
           size - 36.f);
  return s;
}

// The bottom answer bar: a panel with a light top edge.
static SDL_Surface* drawAnswerBar(int w, int h) {
  SDL_Surface* s = newSurface(w, h);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y)
    fillRect(s, 0, y, w, 1, mix({255, 248, 228, 255}, {240, 222, 180, 255}, static_cast<float>(y) / h));
  fillRect(s, 0, 0, w, 10, {120, 190, 90, 255});
  fillRect(s, 0, 10, w, 4, {90, 150, 70, 255});
  return s;
}

bool writeResourcePictures(const std::string& res) {
  const std::string game = res + "/assets/img/game/";
  bool ok = true;
  ok &= saveAndFree(drawStartLine(), game + "start_line.png");
  ok &= saveAndFree(drawGateHalf(false), game + "finish_gate_back.png");
  ok &= saveAndFree(drawGateHalf(true), game + "finish_gate_front.png");
  ok &= saveAndFree(drawBadge("1st", {240, 180, 30, 255}, {60, 120, 220, 255}), game + "fp_badge.png");
  ok &= saveAndFree(drawBadge("Best", {90, 190, 90, 255}, {220, 70, 90, 255}), game + "pb_badge.png");
  // The bar is a JPEG, which has no transparency, so it is drawn on an opaque surface and saved
  // and freed by hand here.
  SDL_Surface* bar = drawAnswerBar(1024, 256);
  const std::string barPath = game + "bar-answer-buttons.jpg";
  ok &= bar && ensureParent(barPath) && IMG_SaveJPG(bar, barPath.c_str(), 88) == 0;
  if (bar) SDL_FreeSurface(bar);
  return ok;
}

// A runner: a round animal on two legs. `t` 0..1 is the place in the pose's
// cycle: a stride, a breath, a somersault or a jump with arms up.
static void drawRunner(SDL_Surface* s, float left, float top, float size, Rgba body, float t, Pose pose) {
  const float two = 2 * std::numbers::pi_v<float>, pi = std::numbers::pi_v<float>;
  const bool running = pose == Pose::Run;
  const float cx = left + size * 0.5f;
  // The absolute sine gives a runner two hops per stride, one for each leg. Idle uses the plain
  // sine, a slight rise and fall.
  float lift = running ? std::fabs(std::sin(t * two)) * size * 0.06f : std::sin(t * two) * size * 0.015f;
  // Half a sine wave starts and ends on the ground and peaks at t 0.5. The peak leaves the ears
  // just inside the frame: 0.48 - 0.22 - 1.08 * 0.24 = 0.0008 of the size. A higher jump or larger
  // body would paint into the frame above, since nothing clips to the cell.
  if (pose == Pose::Jump) lift = std::sin(t * pi) * size * 0.22f;
  if (pose == Pose::Flip) lift = std::sin(t * pi) * size * 0.12f;
  const float turn = pose == Pose::Flip ? t * two : 0;  // the somersault
  const float cy = top + size * 0.48f - lift, r = size * 0.24f;
  const Rgba dark = shade(body, 0.6f);
  // Offsets are taken from the body's centre, with y downwards, so a positive turn is clockwise: a
  // quarter turn moves a point from the right side to the bottom. With turn 0 the offset is simply
  // added.
  auto at = [&](float dx, float dy) {  // a point of the body, turned with it
    return Pt{cx + dx * std::cos(turn) - dy * std::sin(turn), cy + dx * std::sin(turn) + dy * std::cos(turn)};
  };
  // The shadow is placed from `top`, not from `cy`, so it stays on the ground while the body
  // rises.
  fillRoundRect(s, cx - r, top + size * 0.9f, 2 * r, size * 0.04f, size * 0.02f, {0, 0, 0, 50});
  for (int leg = 0; leg < 2; ++leg) {
    // Adding pi for the second leg puts it half a cycle behind the first, so the legs swing in
    // opposite directions.
    const float swing = running ? std::sin(t * two + leg * pi) * 0.7f : (leg ? 0.12f : -0.12f);
    const Pt hip = at((leg ? 0.2f : -0.2f) * r, r * 0.8f);
    const float len = size * 0.2f, a = swing + turn;
    const float fx = hip.x - std::sin(a) * len * (pose == Pose::Flip ? -1 : 1),
                fy = hip.y + std::cos(a) * len;
    strokeLine(s, hip.x, hip.y, fx, fy, size * 0.06f, dark);
    fillCircle(s, fx, fy, size * 0.035f, dark);
  }
  for (int arm = 0; arm < 2; ++arm) {
    const float side = arm ? 1.f : -1.f;
    const Pt shoulder = at(side * 0.85f * r, r * 0.2f);
    float ex, ey;
    if (pose == Pose::Jump) {  // arms up
      ex = shoulder.x + side * size * 0.08f, ey = shoulder.y - size * 0.13f;
    } else {
      const float swing = running ? -std::sin(t * two + arm * pi) * 0.9f : 0.3f * side;
      ex = shoulder.x + std::sin(swing + turn) * size * 0.12f,
      ey = shoulder.y + std::cos(swing + turn) * size * 0.12f;
    }
    strokeLine(s, shoulder.x, shoulder.y, ex, ey, size * 0.045f, dark);
  }
  const float lean = running ? r * 0.12f : 0;
  for (float side : {-1.0f, 1.0f}) {
    const Pt ear = at(side * r * 0.6f + lean, -r * 0.78f);
    fillCircle(s, ear.x, ear.y, r * 0.3f, dark);
  }
  // A slightly larger dark disc behind the body leaves an outline of about 2 pixels at size 258.
  // Limbs and ears are painted before it so that their inner ends are hidden, and the face comes
  // after.
  fillCircle(s, cx + lean, cy, r + size * 0.008f, dark);
  fillCircle(s, cx + lean, cy, r, body);
  const Pt shine = at(-r * 0.3f + lean, -r * 0.35f);
  fillCircle(s, shine.x, shine.y, r * 0.22f, lighten(body, 0.45f));
  // Looking ahead, to the right while running; at the viewer otherwise.
  const float look = running ? r * 0.2f : 0;
  for (float side : {-1.0f, 1.0f}) {
    const Pt eye = at(lean + look + side * r * 0.33f, -r * 0.15f);
    fillCircle(s, eye.x, eye.y, r * 0.19f, {255, 255, 255, 255});
    const Pt pupil = at(lean + look * 1.35f + side * r * 0.33f, -r * 0.13f);
    fillCircle(s, pupil.x, pupil.y, r * 0.09f, {30, 30, 40, 255});
  }
  const Pt m0 = at(lean + look - r * 0.25f, r * 0.36f), m1 = at(lean + look + r * 0.25f, r * 0.3f);
  if (pose == Pose::Jump || pose == Pose::Flip)
    fillCircle(s, (m0.x + m1.x) / 2, (m0.y + m1.y) / 2 + r * 0.05f, r * 0.16f,
               {150, 40, 60, 255});  // cheering
  else
    strokeLine(s, m0.x, m0.y, m1.x, m1.y, size * 0.025f, shade(body, 0.35f));
}

// A sheet of frames of 258 × 258, twelve to a row, drawn by `poseOf(frame)`.
template <class PoseOf>
static SDL_Surface* drawRunnerSheet(Rgba body, int frames, PoseOf poseOf) {
  // The rows are rounded up: 94 frames need 8 rows, with two cells left empty, and 84 fill exactly
  // 7. Frames are counted from 1, hence the f - 1 in the cell's position.
  const int size = 258, cols = 12, rows = (frames + cols - 1) / cols;
  SDL_Surface* s = newSurface(cols * size, rows * size, {0, 0, 0, 0});
  if (!s) return nullptr;
  // Frames that show the same pose are drawn once and copied.
  std::map<std::pair<int, int>, SDL_Rect> drawn;
  // Copying a frame within the sheet must carry its alpha over unchanged; blending onto the
  // transparent cell would darken the soft edges. Blending is switched back on at the end for
  // whoever draws the sheet.
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  for (int f = 1; f <= frames; ++f) {
    const auto [pose, t] = poseOf(f);
    SDL_Rect at{((f - 1) % cols) * size, ((f - 1) / cols) * size, size, size};
    // Time is rounded to thousandths to give a whole-number key, so two frames of one pose that
    // differ by less than that may share a picture.
    const std::pair<int, int> key{static_cast<int>(pose), static_cast<int>(std::lround(t * 1000))};
    if (auto it = drawn.find(key); it != drawn.end()) {
      SDL_BlitSurface(s, &it->second, s, &at);
      continue;
    }
    drawRunner(s, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(size), body, t,
               pose);
    drawn[key] = at;
  }
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  return s;
}

SDL_Surface* drawLobbySheet(Rgba body) {
  return drawRunnerSheet(body, 94, [](int f) {
    // The somersault's 28 frames stop at t 27/28, as a full turn would look like the start again.
    // The jump has 29 frames and does reach t 1, which is the landing.
    if (f >= 37 && f <= 64) return std::pair{Pose::Flip, (f - 37) / 28.0f};
    if (f >= 65 && f <= 93) return std::pair{Pose::Jump, (f - 65) / 28.0f};
    // Breathing is rounded to twelfths, so neighbouring frames share a picture: frames 1 and 2
    // both give 0, frame 3 gives 1/12. Frame 94 stands at t 0 and is copied from frame 1.
    return std::pair{Pose::Idle, f <= 36 ? std::round((f - 1) * 12.0f / 36) / 12 : 0.f};
  });
}

SDL_Surface* drawRacingSheet(Rgba body) {
  return drawRunnerSheet(body, 84, [](int f) {
    // The stride's 14 frames run from t 0 to 13/14 and so loop without a doubled frame. Frames 1
    // to 35 breathe; 36 to 39 and 54 to 84 hold the pose at t 0, copied from frame 1.
    if (f >= 40 && f <= 53) return std::pair{Pose::Run, (f - 40) / 14.0f};
    return std::pair{Pose::Idle, f <= 35 ? std::round((f - 1) * 12.0f / 35) / 12 : 0.f};
  });
}

}  // namespace racingArt

}  // namespace demo
