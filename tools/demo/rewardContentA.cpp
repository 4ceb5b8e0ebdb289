/*
 * Draws the pictures and writes the sounds of the balloon game and hide-and-seek, and builds the
 * flying characters' sprite sheets for the asset pack. The draw helpers each return a new surface,
 * or null, which goes straight into a save helper that takes it over. writeResourceFiles puts its
 * results under the resource folder, while writePackArt writes into a work folder and returns
 * entries pairing each archive name with its file. Both report failures through one flag, which
 * the caller has to check, since a failed file doesn't end the run.
 */
#include "rewardContentA.h"

#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "components/dragons.h"
#include "engine/Zip.h"

namespace demo::rewardContentA {

// Walks round the ellipse in n equal steps, 7.5 degrees each for the default 48. The first point
// isn't repeated at the end, so the outline relies on fillPolygon to close it.
static std::vector<Pt> ellipse(float cx, float cy, float rx, float ry, int n = 48) {
  std::vector<Pt> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * i / n;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return pts;
}

// Takes over the surface and frees it whether or not the save works, so callers must not touch it
// afterwards. A null surface counts as a failed save, which lets a drawing function's result be
// passed in unchecked.
static bool saveJpg(SDL_Surface* s, const std::string& path) {
  const bool ok = s && ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 90) == 0;
  if (!ok) std::fprintf(stderr, "demo: could not write %s\n", path.c_str());
  if (s) SDL_FreeSurface(s);
  return ok;
}

// A vertical blend from `top` to `bottom` over the rows [y0, y1).
static void gradient(SDL_Surface* s, int y0, int y1, Rgba top, Rgba bottom) {
  for (int y = y0; y < y1; ++y) {
    // Dividing by one less than the row count makes the last row exactly the bottom colour: three
    // rows get 0, 0.5 and 1. The max keeps a single row from dividing by zero.
    const float t = static_cast<float>(y - y0) / std::max(1, y1 - y0 - 1);
    auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
    // The row is written opaque, so the alpha of the two end colours plays no part.
    fillRect(s, 0, y, s->w, 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
  }
}

// A fluffy cloud of overlapping discs filling w x h.
static SDL_Surface* drawCloud(int w, int h, Rgba body, Rgba rim, bool shine = true) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // Centres in parts of the width and height, radii in parts of the height.
  const float puffs[][3] = {{0.2f, 0.64f, 0.3f},
                            {0.38f, 0.46f, 0.4f},
                            {0.6f, 0.42f, 0.38f},
                            {0.8f, 0.62f, 0.3f},
                            {0.5f, 0.64f, 0.33f}};
  // All the rims go down before any body. Drawn puff by puff, each rim would cut across the
  // neighbour before it; this way the rim shows only round the outside of the whole cloud.
  for (auto& p : puffs) fillCircle(s, p[0] * fw, p[1] * fh, p[2] * fh + 2, rim);
  // Closes the gaps between the discs along the underside. Its lower edge, at 0.55 + 0.39 = 0.94
  // of the height, is level with the two outer puffs, 0.64 + 0.3.
  fillRoundRect(s, 0.2f * fw, 0.55f * fh, 0.6f * fw, 0.39f * fh + 2, 0.15f * fh, rim);
  for (auto& p : puffs) fillCircle(s, p[0] * fw, p[1] * fh, p[2] * fh, body);
  fillRoundRect(s, 0.2f * fw, 0.55f * fh, 0.6f * fw, 0.39f * fh, 0.15f * fh, body);
  if (shine) fillCircle(s, 0.36f * fw, 0.36f * fh, 0.12f * fh, lighten(body, 0.5f));
  return s;
}

// A round bush of leafy discs with a few berries.
static SDL_Surface* drawBush(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float leaves[][3] = {{0.22f, 0.66f, 0.3f},
                             {0.42f, 0.45f, 0.4f},
                             {0.62f, 0.48f, 0.38f},
                             {0.8f, 0.68f, 0.3f},
                             {0.5f, 0.7f, 0.3f}};
  for (auto& l : leaves) fillCircle(s, l[0] * fw, l[1] * fh, l[2] * fh + 3, {40, 110, 45, 255});
  for (auto& l : leaves) fillCircle(s, l[0] * fw, l[1] * fh, l[2] * fh, {70, 160, 70, 255});
  // A smaller disc, 45% of the leaf's radius and shifted up and to the left, lights each leaf from
  // that side.
  for (auto& l : leaves)
    fillCircle(s, (l[0] - 0.05f) * fw, (l[1] - 0.1f) * fh, l[2] * fh * 0.45f, {105, 190, 95, 255});
  const float berries[][2] = {{0.3f, 0.6f}, {0.55f, 0.35f}, {0.7f, 0.62f}, {0.45f, 0.75f}};
  for (auto& b : berries) fillCircle(s, b[0] * fw, b[1] * fh, 0.05f * fh, {220, 50, 70, 255});
  return s;
}

// A balloon on its string; the special one is gold with a star.
static SDL_Surface* drawBalloon(Rgba c, bool special) {
  const int w = 72, h = 120;
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The string is 30 dots, 1.3 pixels apart in height and 1.2 in radius, so they run together into
  // a line. It ends at 80 + 29 * 1.3 = 117.7, just inside the picture's 120 rows.
  for (int i = 0; i < 30; ++i) {
    const float y = 80 + i * 1.3f, x = 36 + std::sin(i * 0.5f) * 3;
    fillCircle(s, x, y, 1.2f, {90, 90, 90, 255});
  }
  // The knot goes first because its tip, at row 74, has to vanish under the balloon, whose dark
  // rim reaches down to row 79.
  fillPolygon(s, {{30, 84}, {42, 84}, {36, 74}}, shade(c, 0.75f));
  fillPolygon(s, ellipse(36, 40, 33, 39), shade(c, 0.7f));
  fillPolygon(s, ellipse(36, 40, 30, 36), c);
  fillPolygon(s, ellipse(25, 26, 7, 11), lighten(c, 0.6f));
  if (special) fillStar(s, 37, 44, 16, 7, 5, {255, 255, 255, 255});
  return s;
}

static SDL_Surface* drawSky(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 255});
  if (!s) return nullptr;
  gradient(s, 0, h, {95, 170, 240, 255}, {200, 232, 255, 255});
  // Far hills at the bottom.
  fillPolygon(s, ellipse(0.2f * w, 1.05f * h, 0.35f * w, 0.14f * h), {140, 200, 140, 255});
  // Both ellipses have their centres below the picture, so only their tops show: this one rises to
  // 1.08 - 0.16 = 0.92 of the height.
  fillPolygon(s, ellipse(0.75f * w, 1.08f * h, 0.45f * w, 0.16f * h), {120, 185, 125, 255});
  return s;
}

// The shadow's offset is a fixed 3 pixels while the disc's radius is 0.46 of the size. The shadow
// stays inside the picture from 75 pixels upwards; a smaller button would cut it off at the
// bottom.
SDL_Surface* drawArrowButton(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f, r = size * 0.46f;
  fillCircle(s, c, c + 3, r, {40, 90, 40, 120});
  fillCircle(s, c, c, r, {250, 180, 40, 255});
  fillCircle(s, c, c, r * 0.84f, {255, 210, 80, 255});
  // The arrow's points are laid out for a button of 110 pixels, where u is 1; other sizes scale
  // them in step.
  const float u = size / 110.0f;
  fillPolygon(s,
              {{c, c - 30 * u},
               {c + 28 * u, c + 4 * u},
               {c + 11 * u, c + 4 * u},
               {c + 11 * u, c + 30 * u},
               {c - 11 * u, c + 30 * u},
               {c - 11 * u, c + 4 * u},
               {c - 28 * u, c + 4 * u}},
              {255, 255, 255, 255});
  return s;
}

static SDL_Surface* drawPenalty(const std::string& text) {
  SDL_Surface* s = newSurface(120, 90, {0, 0, 0, 0});
  if (s) drawText(s, text, 64, 60, 45, {235, 50, 50, 255}, {255, 255, 255, 255}, 4);
  return s;
}

// Kelp for the underwater world: a few swaying fronds.
static SDL_Surface* drawKelp(int w, int h, Rgba c, int fronds) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  for (int f = 0; f < fronds; ++f) {
    // Spreads the fronds from 0.2 to 0.8 of the width: three stand at 0.2, 0.5 and 0.8. A single
    // frond goes in the middle, which also avoids dividing by fronds - 1 = 0.
    const float base = w * (0.2f + 0.6f * (fronds == 1 ? 0.5f : static_cast<float>(f) / (fronds - 1)));
    // Uneven heights without a random source, so each run draws the same plant: the first three
    // fronds end at 0.05, 0.225 and 0.15 of the height from the top.
    const float top = h * (0.05f + 0.25f * ((f * 37) % 10) / 10.0f);
    for (float y = h - 4; y > top; y -= 2) {
      const float t = (h - y) / h;
      // The sway is about one full wave over the picture's height, and adding f shifts it so that
      // neighbouring fronds don't move in parallel.
      const float x = base + std::sin(t * 7 + f) * w * 0.08f;
      // The radius shrinks from about 12 at the root towards 3 at the tip. Even the thinnest discs
      // overlap at the 2-pixel step, so the frond has no gaps.
      fillCircle(s, x, y, std::max(3.0f, 9 * (1 - t) + 3), f % 2 ? c : shade(c, 0.8f));
    }
  }
  return s;
}

static SDL_Surface* drawCraters(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float cs[][3] = {{0.2f, 0.5f, 0.17f}, {0.55f, 0.4f, 0.22f}, {0.85f, 0.62f, 0.12f}};
  // The radii are fractions of the width alone, so a crater keeps its flat shape at other picture
  // heights. The darker floor is smaller and 3 pixels lower, which leaves more of the rim showing
  // at the back.
  for (auto& c : cs) {
    fillPolygon(s, ellipse(c[0] * w, c[1] * h, c[2] * w, c[2] * w * 0.4f), {110, 90, 150, 255});
    fillPolygon(s, ellipse(c[0] * w, c[1] * h + 3, c[2] * w * 0.8f, c[2] * w * 0.3f), {70, 55, 105, 255});
  }
  return s;
}

// The worlds' grounds, drawn behind their scenery.
static SDL_Surface* drawWorldBg(const std::string& world, int w, int h) {
  // The name picks the branch, and one that matches none of the three tests gets the desert.
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 255});
  if (!s) return nullptr;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (world == "Forest") {
    gradient(s, 0, h, {120, 195, 245, 255}, {215, 240, 255, 255});
    fillPolygon(s, ellipse(0.3f * fw, 0.62f * fh, 0.5f * fw, 0.2f * fh), {120, 190, 100, 255});
    fillPolygon(s, ellipse(0.8f * fw, 0.6f * fh, 0.45f * fw, 0.18f * fh), {105, 175, 90, 255});
    fillRect(s, 0, static_cast<int>(0.6f * fh), w, h, {95, 170, 80, 255});
    gradient(s, static_cast<int>(0.6f * fh), h, {100, 175, 85, 255}, {70, 140, 60, 255});
    fillCircle(s, 0.55f * fw, 0.12f * fh, 45, {255, 230, 110, 255});
  } else if (world == "Space") {
    gradient(s, 0, h, {15, 15, 55, 255}, {60, 30, 100, 255});
    for (int i = 0; i < 140; ++i) {
      // Multiplying by large primes and taking the remainder scatters the stars the same way on
      // each run: at 960 x 640 star 1 lands at 239, 281. The second modulus keeps them in the
      // upper six tenths, and a height below 2 would make it zero.
      const float x = static_cast<float>((i * 7919) % w), y = static_cast<float>((i * 104729) % (h * 6 / 10));
      fillCircle(s, x, y, (i % 5 == 0) ? 2.5f : 1.3f, {255, 255, 230, 255});
    }
    fillCircle(s, 0.82f * fw, 0.16f * fh, 55, {240, 150, 90, 255});
    fillPolygon(s, ellipse(0.82f * fw, 0.16f * fh, 95, 16), {250, 210, 140, 200});
    // The ground comes after the stars because its top, at 0.55 of the height, reaches above the
    // lowest of them and has to cover them.
    fillPolygon(s, ellipse(0.5f * fw, 1.1f * fh, 0.8f * fw, 0.55f * fh), {150, 120, 190, 255});
    fillPolygon(s, ellipse(0.5f * fw, 1.12f * fh, 0.75f * fw, 0.5f * fh), {135, 105, 175, 255});
  } else if (world == "Underwater") {
    gradient(s, 0, h, {40, 150, 210, 255}, {15, 70, 140, 255});
    // Six faint shafts of light, each slanting left and narrowing from 0.06 to 0.04 of the width.
    // The first one ends beyond the left edge.
    for (int i = 0; i < 6; ++i)
      fillPolygon(s,
                  {{fw * (0.1f + 0.16f * i), 0},
                   {fw * (0.16f + 0.16f * i), 0},
                   {fw * (0.02f + 0.16f * i), fh * 0.7f},
                   {fw * (-0.02f + 0.16f * i), fh * 0.7f}},
                  {120, 200, 240, 40});
    fillPolygon(s, ellipse(0.5f * fw, 1.05f * fh, 0.75f * fw, 0.3f * fh), {225, 205, 150, 255});
    fillPolygon(s, ellipse(0.5f * fw, 1.08f * fh, 0.7f * fw, 0.26f * fh), {210, 190, 135, 255});
  } else {
    gradient(s, 0, h, {250, 190, 120, 255}, {255, 230, 180, 255});
    fillCircle(s, 0.85f * fw, 0.14f * fh, 50, {255, 245, 200, 255});
    fillPolygon(s, ellipse(0.25f * fw, 0.75f * fh, 0.55f * fw, 0.3f * fh), {235, 185, 110, 255});
    fillPolygon(s, ellipse(0.8f * fw, 0.8f * fh, 0.5f * fw, 0.3f * fh), {225, 170, 95, 255});
    fillRect(s, 0, static_cast<int>(0.78f * fh), w, h, {225, 175, 100, 255});
  }
  return s;
}

// A flying character's sheet: each frame a bob and a wing-beat squash of the
// drawing; `swap` permutes the colour channels for the four dragons.
static SDL_Surface* drawFlyingSheet(const std::string& role, int fw, int fh, int frames, int columns,
                                    bool flip, int swap = 0) {
  // The art takes nine tenths of the frame because the bob and the stretch need room. Nothing
  // clips a frame, so full-size art would spill into the rows above and below.
  const int artW = static_cast<int>(fw * 0.9f), artH = static_cast<int>(fh * 0.9f);
  cairo_surface_t* art = drawClipArtCairo(role, artW, artH);
  if (!art) return nullptr;
  // Rounds up so that a part-filled last row still gets its space: 25 frames in 5 columns need 5
  // rows, and 26 would need 6.
  const int rows = (frames + columns - 1) / columns;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fw * columns, fh * rows);
  cairo_t* cr = cairo_create(sheet);
  const double aw = cairo_image_surface_get_width(art), ah = cairo_image_surface_get_height(art);
  for (int i = 0; i < frames; ++i) {
    // Dividing by frames, not frames - 1, leaves the last frame one step short of a full turn, so
    // the loop runs into frame 0 without showing the same pose twice.
    const double phase = 2 * std::numbers::pi * i / frames;
    cairo_save(cr);
    cairo_translate(cr, (i % columns) * fw + fw / 2.0,
                    (i / columns) * fh + fh / 2.0 + std::sin(phase) * fh * 0.04);
    // Scales about the frame's centre, since the translation came first; a factor of -1 therefore
    // mirrors the art in place. The height goes from 0.92 at phase 0 to 1.08 half a turn later.
    cairo_scale(cr, flip ? -1 : 1, 1 - 0.08 * std::cos(phase));
    cairo_set_source_surface(cr, art, -aw / 2, -ah / 2);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(art);
  // Cairo must finish its pending drawing before the pixels are read or changed directly; the
  // mark_dirty after the loop tells it about the changes.
  cairo_surface_flush(sheet);
  if (swap) {
    unsigned char* d = cairo_image_surface_get_data(sheet);
    const int stride = cairo_image_surface_get_stride(sheet), h = cairo_image_surface_get_height(sheet);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < fw * columns; ++x) {
        // Rows are found through the stride, which may be longer than the visible pixels. Cairo's
        // colours are premultiplied by alpha, and swapping channels keeps that valid because no
        // value changes in size.
        unsigned char* p = d + y * stride + x * 4;  // B, G, R, A
        if (swap == 1) std::swap(p[0], p[1]);       // green to blue
        if (swap == 2) std::swap(p[1], p[2]);       // green to red
        if (swap == 3) {                            // green to purple
          // Together the two swaps rotate the channels: red takes the old green, green the old
          // blue and blue the old red. R 60, G 180, B 40 becomes R 180, G 40, B 60.
          std::swap(p[1], p[2]);
          std::swap(p[0], p[1]);
        }
      }
    cairo_surface_mark_dirty(sheet);
  }
  SDL_Surface* s = fromCairo(sheet);
  cairo_surface_destroy(sheet);
  return s;
}

static bool clipArtImage(const std::string& path, const std::string& role, int w = 0, int h = 0) {
  return saveAndFree(drawClipArt(role, w, h), path);
}

bool writeResourceFiles(const std::string& res) {
  bool ok = true;
  const std::string db = res + "/assets/img/dragon-balloons/";
  ok &= saveAndFree(drawSky(960, 640), db + "bg.png");
  ok &= saveAndFree(drawCloud(280, 120, {255, 255, 255, 235}, {215, 230, 245, 235}), db + "cloud1.png");
  ok &= saveAndFree(drawCloud(200, 90, {255, 255, 255, 220}, {215, 230, 245, 220}), db + "cloud2.png");
  ok &= saveAndFree(drawCloud(320, 130, {250, 252, 255, 230}, {210, 225, 240, 230}), db + "cloud3.png");
  ok &=
      saveAndFree(drawCloud(260, 140, {95, 100, 120, 255}, {60, 62, 80, 255}, false), db + "black_cloud.png");
  const Rgba colours[] = {{235, 60, 70, 255},   {60, 130, 235, 255}, {80, 190, 90, 255},
                          {250, 200, 40, 255},  {170, 90, 220, 255}, {250, 140, 40, 255},
                          {240, 110, 180, 255}, {40, 190, 200, 255}};
  // The file numbers start at 1 and the colours at 0, so b1 takes the first colour. The loop's 8
  // has to match the length of the colour list.
  for (int i = 1; i <= 8; ++i)
    ok &= saveAndFree(drawBalloon(colours[i - 1], false), db + "b" + std::to_string(i) + ".png");
  ok &= saveAndFree(drawBalloon({245, 190, 30, 255}, true), db + "b0.png");
  ok &= saveAndFree(drawPenalty("-3"), db + "penalty_3.png");
  ok &= saveAndFree(drawPenalty("-5"), db + "penalty_5.png");
  ok &= saveAndFree(drawArrowButton(110), res + "/assets/img/fruity-sprint/arrow_button.png");

  const std::string worlds = res + "/assets/img/game/hide-and-seek/worlds/";
  // The same name chooses the output folder and the branch in drawWorldBg, so the two must be
  // spelled alike.
  for (const char* w : {"Forest", "Space", "Underwater", "Desert"})
    ok &= saveJpg(drawWorldBg(w, 960, 640), worlds + w + "/BG.jpg");
  const std::string f = worlds + "Forest/", sp = worlds + "Space/", u = worlds + "Underwater/",
                    d = worlds + "Desert/";
  // Inside a pair, && skips the second picture once the first has failed, while &= still lets the
  // later statements run.
  ok &= clipArtImage(f + "Tree-1.png", "reward.tree1") && clipArtImage(f + "Tree-2.png", "reward.tree2");
  ok &= clipArtImage(f + "Flower-1.png", "reward.flower1") &&
        clipArtImage(f + "Flower-2.png", "reward.flower2");
  ok &= saveAndFree(drawBush(200, 130), f + "Bush.png");
  ok &= clipArtImage(sp + "Rocks-1.png", "reward.rocks") &&
        clipArtImage(sp + "Rocks-2.png", "reward.rocks", 160, 95);
  ok &= saveAndFree(drawCraters(300, 90), sp + "Craters.png");
  ok &= clipArtImage(sp + "Plant-1.png", "reward.mushroom") &&
        clipArtImage(sp + "Plant-2.png", "reward.toadstool");
  const Rgba kelp[] = {{60, 160, 80, 255}, {90, 180, 70, 255}, {40, 140, 110, 255}, {200, 90, 120, 255}};
  const int kelpSize[6][3] = {{150, 210, 3}, {130, 180, 2}, {120, 200, 3},
                              {140, 170, 2}, {120, 150, 3}, {150, 130, 2}};
  // Four colours serve six plants, so plants 5 and 6 reuse the first two.
  for (int i = 0; i < 6; ++i)
    ok &= saveAndFree(drawKelp(kelpSize[i][0], kelpSize[i][1], kelp[i % 4], kelpSize[i][2]),
                      u + "Plant-" + std::to_string(i + 1) + ".png");
  ok &= clipArtImage(d + "Rocks.png", "reward.rocks", 200, 120);
  const int cactus[4][2] = {{130, 170}, {150, 190}, {110, 140}, {120, 150}};
  for (int i = 0; i < 4; ++i)
    ok &= clipArtImage(d + "Cactus-" + std::to_string(i + 1) + ".png", "reward.cactus", cactus[i][0],
                       cactus[i][1]);
  ok &= clipArtImage(res + "/assets/img/wobbet-stills/Dragon.png", "reward.dragon", 160, 160);

  // Sounds: a bell for the magic, two light loops for hide-and-seek.
  using N = Note;
  ok &= writeMp3(res + "/assets/audio/magic-bell-sfx.mp3",
                 {N{1319, 120}, N{1568, 120}, N{1976, 120}, N{2637, 400}});
  ok &= writeMp3(res + "/assets/audio/hide-and-seek-bg.mp3",
                 {N{523, 200}, N{659, 200}, N{784, 200}, N{659, 200}, N{587, 200}, N{698, 200}, N{880, 400},
                  N{784, 200}, N{659, 200}, N{523, 400}, N{0, 200}});
  ok &= writeMp3(res + "/assets/audio/wibblewobble.mp3",
                 {N{392, 150}, N{440, 150}, N{392, 150}, N{349, 150}, N{330, 300}, N{392, 150}, N{523, 300},
                  N{494, 150}, N{440, 150}, N{392, 450}, N{0, 150}});
  return ok;
}

// Only ever turns ok from true to false, so failures from earlier steps survive. Entries are added
// even for files that failed, so the list is usable only while ok is true.
std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string& workDir, bool& ok) {
  std::vector<eng::zip::ArchiveEntry> entries;
  for (int i = 0; i < static_cast<int>(dragons::count); ++i) {
    const std::string rel = std::string("assets/sprites/dragons/") + dragons::sheets[i];
    // The save stands to the left of && so that it runs even after a failure. The index doubles as
    // the channel swap: 0 keeps the art's colours and 1 to 3 change them, so a fifth sheet would
    // look like the first.
    ok = saveAndFree(drawFlyingSheet("reward.dragon", 196, 176, 12, 6, false, i), workDir + "/" + rel) && ok;
    entries.push_back({rel, workDir + "/" + rel});
  }
  const std::string rel = "assets/sprites/pterodactyl.png";
  ok = saveAndFree(drawFlyingSheet("reward.pterodactyl", 183, 114, 25, 5, true), workDir + "/" + rel) && ok;
  entries.push_back({rel, workDir + "/" + rel});
  return entries;
}

}  // namespace demo::rewardContentA
