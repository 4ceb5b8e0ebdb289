/*
 * Draws and writes the pictures and sounds of a pet's room. The paint functions draw a piece with
 * cairo at fixed design sizes; paint turns such a drawing into an SDL surface, and saveSurface
 * writes that surface and frees it. drawVariant and drawIcon reuse the same painters, so a room
 * piece, its night overlay and its dialog icon keep one shape. writeRoomPictures queues the
 * picture jobs and runs them in parallel. The sound functions either gather spoken clips and write
 * them in one batch, or write a plain note for each clip. Failures are gathered in a bool while
 * the remaining work goes on.
 */
#include "roomContent.h"

#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <utility>

#include "base/constants.h"
#include "components/roomKinds.h"
#include "engine/Zip.h"
#include "music.h"

namespace demo {

namespace room {

// Channels run from 0 to 1, the range cairo expects, unlike the 0 to 255 bytes that mapPixels
// hands to its callbacks.
struct Rgb {
  double r, g, b;
};

// Hue (0..1), saturation and value to colour.
static Rgb hsv(double h, double s, double v) {
  // Subtracting the floor wraps the hue, so 1.2 and -0.8 both mean 0.2 and callers may add offsets
  // freely.
  h = h - std::floor(h);
  const double i = std::floor(h * 6), f = h * 6 - i, p = v * (1 - s), q = v * (1 - f * s),
               t = v * (1 - (1 - f) * s);
  // The wheel has six sectors, and f is the place inside one. Hue 0.35 gives 2.1, so sector 2 with
  // f = 0.1: green is full, red is at its lowest and blue has begun to rise. The remainder catches
  // a tiny negative hue that rounds up to exactly 1 and would otherwise give sector 6.
  switch (static_cast<int>(i) % 6) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

// Linear blend: t = 0 gives a and t = 1 gives b. Nothing is clamped, so t must stay within 0 to 1
// to keep the channels in range.
static Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static Rgb darker(Rgb c, double f = 0.7) { return {c.r * f, c.g * f, c.b * f}; }

static Rgb lighter(Rgb c, double f = 0.4) { return mix(c, {1, 1, 1}, f); }

static void rgb(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// The colour of variant n of 20: hues round the wheel, every other one softer.
static Rgb variantColour(int n, double sat = 0.55, double val = 0.9) {
  // Because 7 and 20 share no factor, stepping by 7 visits all 20 hues before one repeats, and
  // neighbours differ clearly: n = 1 gives hue 0.35, n = 2 gives 0.70 and n = 3 gives 0.05. Even
  // numbers get three quarters of the saturation, and multiples of three are slightly darker,
  // which helps to tell close hues apart.
  return hsv((n * 7 % 20) / 20.0, n % 2 ? sat : sat * 0.75, n % 3 ? val : val * 0.88);
}

// Adds a path without painting it. The radius is cut to half the shorter side, so a large value
// gives a pill shape and the corner arcs never overlap. The new sub-path stops cairo from joining
// the first arc to an earlier current point, which lets couchShape put several boxes into one
// path.
static void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
}

// Builds the path from a unit circle under a scaled matrix. The matrix is restored before the
// caller paints, because cairo keeps the points already transformed but applies the current matrix
// to the pen: stroking inside the scale would give an outline of uneven width. Neither radius may
// be zero, as that makes the matrix singular.
static void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
}

// Fills the current path with `fill` and outlines it a little darker.
static void paintShape(cairo_t* cr, Rgb fill, double line = 3) {
  rgb(cr, fill);
  // The path has to survive the fill because the stroke below uses it again; the stroke then
  // clears it. Half of the line lies outside the shape, so painters leave a small margin at the
  // picture's edge. Colour, line width and line join stay changed for whatever is drawn next.
  cairo_fill_preserve(cr);
  rgb(cr, darker(fill, 0.55));
  cairo_set_line_width(cr, line);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

using Painter = std::function<void(cairo_t*)>;

// Runs the painter at once on a transparent canvas and hands the caller the SDL surface. Since the
// painter has finished when this returns, callers can let their lambdas capture locals by
// reference. The context goes before the conversion and the cairo surface after it, because
// fromCairo still reads that surface.
static SDL_Surface* paint(int w, int h, const Painter& p) {
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(cs);
  p(cr);
  cairo_destroy(cr);
  SDL_Surface* s = fromCairo(cs);
  cairo_surface_destroy(cs);
  return s;
}

// Takes ownership: the surface is freed whether or not the write works, so a caller must not touch
// it afterwards. A null surface counts as a failure and is reported with its path, which is how a
// piece that drawVariant does not know shows up.
static bool saveSurface(SDL_Surface* s, const std::string& path) {
  bool ok = s != nullptr;
  if (ok) {
    // The ending picks the format. JPEG has no alpha channel, so it suits opaque pieces, while
    // pieces with transparent surroundings need the PNG branch. The size test keeps the
    // subtraction from wrapping round on a very short path.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0)
      ok = ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 90) == 0;
    else
      ok = savePng(s, path);
  }
  if (!ok) std::fprintf(stderr, "could not write the room picture %s\n", path.c_str());
  if (s) SDL_FreeSurface(s);
  return ok;
}

static bool writePainted(const std::string& path, int w, int h, const Painter& p) {
  return saveSurface(paint(w, h, p), path);
}

// A new picture of the same size whose every pixel is `fn` (source, target)
// of the source's; the source stays.
template <class Fn>
static SDL_Surface* mapPixels(SDL_Surface* s, Fn fn) {
  // A null picture passes through as null, so a failed drawing travels on to saveSurface, which
  // reports it.
  if (!s) return nullptr;
  SDL_Surface* o = newSurface(s->w, s->h, {0, 0, 0, 0});
  SDL_LockSurface(s);
  SDL_LockSurface(o);
  // Rows are reached through each surface's own pitch because a row may be padded, and the two
  // pitches need not agree. The step of 4 assumes four bytes a pixel, and the callbacks take them
  // as red, green, blue and alpha.
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      fn(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4,
         static_cast<uint8_t*>(o->pixels) + y * o->pitch + x * 4);
  SDL_UnlockSurface(o);
  SDL_UnlockSurface(s);
  return o;
}

// The night overlay of a shape: the picture's own outline in deep blue
// (the picture is freed).
static SDL_Surface* nightOf(SDL_Surface* s, double strength = 0.75) {
  SDL_Surface* o = mapPixels(s, [strength](const uint8_t* p, uint8_t* q) {
    q[0] = 16, q[1] = 24, q[2] = 70;
    // Scaling the source's alpha keeps its soft edges and leaves clear pixels clear. An opaque 255
    // becomes 191 at the default strength, so the piece below still shines through the blue.
    q[3] = static_cast<uint8_t>(p[3] * strength);
  });
  if (s) SDL_FreeSurface(s);
  return o;
}

// A grey, paler copy: the disabled look of an icon.
static SDL_Surface* disabledOf(SDL_Surface* s) {
  return mapPixels(s, [](const uint8_t* p, uint8_t* q) {
    // The weights add up to 1, so the brightness runs from 0 to 255 and the grey from 150 to 239:
    // even black turns pale. The source is not freed here, which lets the caller save the coloured
    // picture after the grey one.
    const uint8_t g = static_cast<uint8_t>(150 + (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) * 0.35);
    q[0] = q[1] = q[2] = g;
    q[3] = static_cast<uint8_t>(p[3] * 0.75);
  });
}

// Draws a clip-art pick into the box (x, y, w, h) of `cr`, fitted.
static void clipArtInto(cairo_t* cr, const std::string& role, double x, double y, double w, double h) {
  // The box is cut to whole units before the art is drawn, while x and y may stay fractional. If
  // there is no art for the role, the piece is simply painted without it. The art also follows the
  // matrix and clip in force, which the television and the sleeping pet rely on.
  cairo_surface_t* art = drawClipArtCairo(role, static_cast<int>(w), static_cast<int>(h));
  if (!art) return;
  cairo_set_source_surface(cr, art, x, y);
  cairo_paint(cr);
  cairo_surface_destroy(art);
}

// ---------------------------------------------------------------------------
// The pieces. Sizes are in the room's stage units (1029 x 581).

constexpr int wallW = 1029, wallH = 581;

// Wallpaper above a wooden floor; patterns and colours change with n.
static void paintWall(cairo_t* cr, int n) {
  const Rgb base = lighter(variantColour(n, 0.35, 0.95), 0.35), ink = darker(base, 0.88);
  const double floorY = wallH * 0.6;
  rgb(cr, base);
  cairo_paint(cr);
  rgb(cr, ink);
  const int pattern = n % 4;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 16; ++j) {
      // Odd rows shift by half a step, giving a staggered pattern. The 40 columns reach x = 1404,
      // past the right edge, and cairo cuts the surplus. With the floor at 348.6, the last row
      // drawn is j = 9 at y = 324; row 10 at 360 is skipped.
      const double x = i * 36 + (j % 2) * 18, y = j * 36;
      if (y > floorY) continue;
      if (pattern == 0) {
        cairo_arc(cr, x, y, 5, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
      } else if (pattern == 1 && j == 0) {
        // The stripes run the full height of the wall, so one row is enough: the test for j == 0
        // keeps them from being painted again for every row. They use their own step of 52 instead
        // of the staggered x.
        cairo_rectangle(cr, i * 52.0, 0, 22, floorY);
        cairo_fill(cr);
      } else if (pattern == 2) {
        cairo_move_to(cr, x, y - 8);
        cairo_line_to(cr, x + 8, y);
        cairo_line_to(cr, x, y + 8);
        cairo_line_to(cr, x - 8, y);
        cairo_close_path(cr);
        cairo_fill(cr);
      } else if (pattern == 3) {
        for (int k = 0; k < 5; ++k) {
          const double a = k * 2 * std::numbers::pi / 5;
          cairo_arc(cr, x + 5 * std::cos(a), y + 5 * std::sin(a), 3.5, 0, 2 * std::numbers::pi);
          cairo_fill(cr);
        }
      }
    }
  // Skirting board and floor boards.
  const Rgb wood = hsv(0.07 + 0.01 * (n % 3), 0.5, 0.6 - 0.03 * (n % 4));
  cairo_rectangle(cr, 0, floorY, wallW, wallH - floorY);
  rgb(cr, wood);
  cairo_fill(cr);
  rgb(cr, darker(wood, 0.85));
  cairo_set_line_width(cr, 2);
  for (int row = 0; row < 8; ++row) {
    // Boards are 30 units high, and the joints of odd rows shift by 70, half a board's length, as
    // in real flooring. Eight rows reach 252 units below the floor line, more than the 232.4 units
    // that are left.
    const double y = floorY + 12 + row * 30;
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, wallW, y);
    cairo_stroke(cr);
    for (int k = 0; k < 8; ++k) {
      const double x = k * 140 + (row % 2) * 70;
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y + 30);
      cairo_stroke(cr);
    }
  }
  // Painted last so that it covers the seam between wallpaper and floor, from 6 units above the
  // line to 12 below it, where the first board begins.
  cairo_rectangle(cr, 0, floorY - 6, wallW, 18);
  rgb(cr, {0.97, 0.96, 0.92});
  cairo_fill(cr);
}

constexpr int windowW = 300, windowH = 220;

static void paintWindow(cairo_t* cr, bool night) {
  const double m = 14;
  // The sky with the sun and clouds, or the moon and stars.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, windowH);
  if (night) {
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.05, 0.07, 0.25);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.16, 0.18, 0.45);
  } else {
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.75, 0.98);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.78, 0.92, 1.0);
  }
  cairo_rectangle(cr, m, m, windowW - 2 * m, windowH - 2 * m);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  if (night) {
    cairo_arc(cr, 210, 70, 28, 0, 2 * std::numbers::pi);
    rgb(cr, {0.98, 0.95, 0.75});
    cairo_fill(cr);
    // A second disc, shifted up and to the right, cuts the moon to a crescent. Its flat colour
    // matches the gradient at its centre: at y = 62 of 220 the sky's red is about 0.05 + 0.11 *
    // 0.28 = 0.08. If the sky's colours or the moon's height change, this colour must follow or
    // the disc will show.
    cairo_arc(cr, 222, 62, 26, 0, 2 * std::numbers::pi);
    rgb(cr, {0.08, 0.1, 0.3});
    cairo_fill(cr);
    const double stars[][2] = {{60, 50}, {110, 90}, {80, 150}, {150, 45}, {250, 150}, {180, 120}, {40, 110}};
    rgb(cr, {1, 1, 0.85});
    for (auto& st : stars) {
      cairo_arc(cr, st[0], st[1], 3, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
  } else {
    cairo_arc(cr, 220, 65, 26, 0, 2 * std::numbers::pi);
    rgb(cr, {1, 0.86, 0.25});
    cairo_fill(cr);
    auto cloud = [&](double x, double y, double s) {
      rgb(cr, {1, 1, 1}, 0.95);
      // The first entry fixes the element type, and the others are converted to it. Its numbers
      // must therefore be doubles, or the offsets scaled below would be whole-number values.
      for (auto [dx, dy, r] : {std::tuple{0.0, 0.0, 18.0}, {20, -8, 22}, {42, 0, 18}, {20, 6, 18}}) {
        cairo_arc(cr, x + dx * s, y + dy * s, r * s, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
      }
    };
    cloud(60, 70, 1);
    cloud(130, 140, 0.8);
    // Green hills at the bottom of the view.
    cairo_move_to(cr, m, windowH - m);
    cairo_curve_to(cr, 80, 150, 160, 170, windowW - m, 160);
    cairo_line_to(cr, windowW - m, windowH - m);
    cairo_close_path(cr);
    rgb(cr, {0.45, 0.78, 0.4});
    cairo_fill(cr);
  }
  // The white frame with its cross bars and sill.
  const Rgb frame = {0.97, 0.97, 0.95};
  // With the even-odd rule the inner rectangle becomes a hole, so the frame is a ring and the view
  // stays visible. Under the winding rule both rectangles, drawn in the same direction, would fill
  // solid and hide the sky.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, windowW, windowH);
  cairo_rectangle(cr, m, m, windowW - 2 * m, windowH - 2 * m);
  paintShape(cr, frame, 2);
  // The rule must go back before the cross bars: they overlap in one path, and even-odd would
  // leave a hole where they cross.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_rectangle(cr, windowW / 2.0 - 5, m, 10, windowH - 2 * m);
  cairo_rectangle(cr, m, windowH / 2.0 - 5, windowW - 2 * m, 10);
  paintShape(cr, frame, 1.5);
}

constexpr int curtainHalfW = 170, curtainH = 270;

// Draws one half of a pair, the right one: the cloth hangs straight along the right side and
// curves away from the opening on the left. The other half is a mirror image, as the curtains icon
// in drawIcon shows.
static void paintCurtain(cairo_t* cr, int n) {
  const Rgb c = variantColour(n, 0.6, 0.9);
  // The rod.
  cairo_rectangle(cr, 0, 6, curtainHalfW, 8);
  rgb(cr, {0.55, 0.38, 0.2});
  cairo_fill(cr);
  cairo_move_to(cr, 70, 20);
  cairo_curve_to(cr, 95, 110, 80, 200, 60, curtainH - 6);
  cairo_line_to(cr, curtainHalfW - 4, curtainH - 6);
  cairo_line_to(cr, curtainHalfW - 4, 20);
  cairo_close_path(cr);
  paintShape(cr, c, 3);
  // Folds.
  rgb(cr, darker(c, 0.8));
  cairo_set_line_width(cr, 4);
  for (double x : {100.0, 130.0, 155.0}) {
    cairo_move_to(cr, x, 44);
    cairo_curve_to(cr, x + 6, 120, x - 8, 190, x - 2, curtainH - 10);
    cairo_stroke(cr);
  }
  // The tie-back and the valance with a scalloped edge or tassels.
  ellipse(cr, 105, 160, 44, 9);
  paintShape(cr, darker(c, 0.75), 2);
  roundRect(cr, 0, 0, curtainHalfW, 40, 10);
  paintShape(cr, lighter(c, 0.15), 3);
  // Odd variants get pale half discs along the valance and even ones dark. An arc from 0 to pi is
  // the lower half of a circle because y grows downwards. The six are 28 apart, so the last ends
  // at x = 163, inside the width of 170.
  rgb(cr, n % 2 ? lighter(c, 0.6) : darker(c, 0.7));
  for (int i = 0; i < 6; ++i) {
    cairo_arc(cr, 14 + i * 28, 40, 9, 0, std::numbers::pi);
    cairo_fill(cr);
  }
}

constexpr int lampW = 160, lampH = 190;

// Adds the outline and leaves the painting to paintLamp. All three shapes end at y = 165, which
// the bulb and the trim line count on.
static void lampShade(cairo_t* cr, int shape) {
  switch (shape) {
    case 0:  // cone
      cairo_move_to(cr, 55, 90);
      cairo_line_to(cr, 105, 90);
      cairo_line_to(cr, 150, 165);
      cairo_line_to(cr, 10, 165);
      cairo_close_path(cr);
      break;
    case 1:  // dome
      cairo_move_to(cr, 10, 165);
      cairo_curve_to(cr, 10, 80, 150, 80, 150, 165);
      cairo_close_path(cr);
      break;
    default:  // drum
      roundRect(cr, 25, 95, 110, 70, 12);
      break;
  }
}

static void paintLamp(cairo_t* cr, int n) {
  const Rgb c = variantColour(n, 0.65, 0.95);
  rgb(cr, {0.3, 0.3, 0.32});
  cairo_rectangle(cr, lampW / 2.0 - 2, 0, 4, 92);
  cairo_fill(cr);
  roundRect(cr, lampW / 2.0 - 12, 80, 24, 16, 4);
  paintShape(cr, {0.75, 0.7, 0.5}, 2);
  // Light below the shade.
  cairo_arc(cr, lampW / 2.0, 170, 18, 0, 2 * std::numbers::pi);
  rgb(cr, {1, 0.95, 0.6});
  cairo_fill(cr);
  // The shade must come after the bulb. The bulb reaches from y = 152 to 188 and the shade hides
  // what is above 165, so a glowing rim is left below. The shape goes by n % 3, making lamp 1 a
  // dome, lamp 2 a drum and lamp 3 a cone.
  lampShade(cr, n % 3);
  paintShape(cr, c, 3);
  rgb(cr, lighter(c, 0.5));
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, 22, 156);
  cairo_line_to(cr, 138, 156);
  cairo_stroke(cr);
}

constexpr int tvW = 240, tvH = 230;

static void paintTv(cairo_t* cr, bool on) {
  // Legs, the cabinet, the screen, two knobs and the antenna.
  rgb(cr, {0.35, 0.25, 0.18});
  cairo_set_line_width(cr, 8);
  cairo_move_to(cr, 60, 190);
  cairo_line_to(cr, 45, tvH - 4);
  cairo_move_to(cr, 180, 190);
  cairo_line_to(cr, 195, tvH - 4);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, 120, 50);
  cairo_line_to(cr, 80, 6);
  cairo_move_to(cr, 120, 50);
  cairo_line_to(cr, 165, 10);
  cairo_stroke(cr);
  roundRect(cr, 10, 45, 220, 150, 24);
  paintShape(cr, {0.85, 0.45, 0.35}, 4);
  roundRect(cr, 26, 60, 150, 118, 18);
  if (on) {
    cairo_save(cr);
    // The clip keeps the sun, the hill and the clip art inside the rounded screen. Preserving the
    // path lets the sky fill use the same outline.
    cairo_clip_preserve(cr);
    rgb(cr, {0.55, 0.82, 1});
    cairo_fill(cr);
    cairo_arc(cr, 140, 90, 16, 0, 2 * std::numbers::pi);
    rgb(cr, {1, 0.85, 0.2});
    cairo_fill(cr);
    cairo_move_to(cr, 26, 178);
    cairo_curve_to(cr, 70, 120, 110, 140, 176, 130);
    cairo_line_to(cr, 176, 178);
    cairo_close_path(cr);
    rgb(cr, {0.4, 0.75, 0.35});
    cairo_fill(cr);
    clipArtInto(cr, "room.tvShow", 48, 104, 60, 60);
    // The clip has to end before the rim is stroked, or the outer half of its line would be cut
    // away. The fills have used up the path, so the outline is built once more.
    cairo_restore(cr);
    roundRect(cr, 26, 60, 150, 118, 18);
    rgb(cr, {0.2, 0.2, 0.2});
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  } else {
    paintShape(cr, {0.22, 0.25, 0.28}, 4);
    rgb(cr, {1, 1, 1}, 0.18);
    cairo_move_to(cr, 40, 150);
    cairo_line_to(cr, 90, 72);
    cairo_line_to(cr, 110, 72);
    cairo_line_to(cr, 60, 150);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  for (double y : {90.0, 140.0}) {
    cairo_arc(cr, 203, y, 11, 0, 2 * std::numbers::pi);
    paintShape(cr, {0.95, 0.85, 0.6}, 2);
  }
}

constexpr int rugW = 520, rugH = 160;

static void paintRug(cairo_t* cr, int n) {
  const Rgb c = variantColour(n, 0.55, 0.88), c2 = variantColour(n + 5, 0.45, 0.95);
  ellipse(cr, rugW / 2.0, rugH / 2.0, rugW / 2.0 - 4, rugH / 2.0 - 4);
  paintShape(cr, c, 4);
  const int style = n % 3;
  for (int ring = 1; ring <= 3; ++ring) {
    // The rings shrink to 0.78, 0.56 and 0.34 of the rug. They must be drawn from the outside in,
    // because in style 0 each one is a filled ellipse laid over the previous one, alternating the
    // two colours. Style 1 draws thick lines and style 2 thin ones.
    const double k = 1 - ring * 0.22;
    ellipse(cr, rugW / 2.0, rugH / 2.0, (rugW / 2.0 - 4) * k, (rugH / 2.0 - 4) * k);
    if (style == 0) {
      rgb(cr, ring % 2 ? c2 : c);
      cairo_fill(cr);
    } else {
      rgb(cr, c2);
      cairo_set_line_width(cr, style == 1 ? 8 : 3);
      cairo_stroke(cr);
    }
  }
  if (style == 2) {
    rgb(cr, lighter(c2, 0.3));
    for (int i = 0; i < 10; ++i) {
      const double a = i * 2 * std::numbers::pi / 10;
      // The dots follow an ellipse of 170 by 50, which lies between the first ring, about 200 by
      // 59, and the second, about 143 by 43.
      cairo_arc(cr, rugW / 2.0 + 170 * std::cos(a), rugH / 2.0 + 50 * std::sin(a), 7, 0,
                2 * std::numbers::pi);
      cairo_fill(cr);
    }
  }
}

constexpr int podW = 200, podH = 200;

// The pod's round door, where the sleeping Turvel lies (pod units).
constexpr double podDoorX = 0.52 * podW, podDoorY = 0.68 * podH, podDoorR = 0.24 * podW;

static void podShape(cairo_t* cr) {
  cairo_move_to(cr, 8, podH - 8);
  cairo_curve_to(cr, 0, 40, podW, 40, podW - 8, podH - 8);
  cairo_close_path(cr);
}

static void paintPod(cairo_t* cr, int n) {
  const Rgb c = variantColour(n + 3, 0.5, 0.92);
  podShape(cr);
  paintShape(cr, c, 4);
  // Stripes or spots, kept inside the dome.
  cairo_save(cr);
  // paintShape has used up the path, so the dome is built again to serve as the clip. cairo_clip
  // clears it too, so the stripes and spots start from an empty path.
  podShape(cr);
  cairo_clip(cr);
  rgb(cr, lighter(c, 0.35));
  if (n % 2) {
    for (int i = 0; i < 6; ++i) {
      cairo_rectangle(cr, 0, 50 + i * 26, podW, 9);
      cairo_fill(cr);
    }
  } else {
    for (auto [x, y] : {std::pair{40.0, 110.0}, {150, 95}, {100, 70}, {165, 160}, {30, 165}}) {
      cairo_arc(cr, x, y, 10, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
  // The door: a dark opening with a soft rim.
  cairo_arc(cr, podDoorX, podDoorY, podDoorR + 6, 0, 2 * std::numbers::pi);
  rgb(cr, lighter(c, 0.6));
  cairo_fill(cr);
  cairo_arc(cr, podDoorX, podDoorY, podDoorR, 0, 2 * std::numbers::pi);
  rgb(cr, {0.2, 0.16, 0.2});
  cairo_fill(cr);
  // A little flag on the top.
  cairo_move_to(cr, podW / 2.0, 48);
  cairo_line_to(cr, podW / 2.0, 14);
  rgb(cr, {0.4, 0.3, 0.25});
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, podW / 2.0, 14);
  cairo_line_to(cr, podW / 2.0 + 28, 22);
  cairo_line_to(cr, podW / 2.0, 30);
  cairo_close_path(cr);
  rgb(cr, variantColour(n + 10, 0.7, 0.95));
  cairo_fill(cr);
}

constexpr int shelfW = 230, shelfH = 320;

static void paintBookshelf(cairo_t* cr, int n) {
  // Five woods take turns, so shelf 6 looks like shelf 1 again. The number must be at least 1,
  // since 0 would give a negative index; drawVariant raises smaller numbers to 1.
  const Rgb wood = std::vector<Rgb>{{0.72, 0.5, 0.3},
                                    {0.55, 0.36, 0.22},
                                    {0.9, 0.8, 0.62},
                                    {0.95, 0.95, 0.93},
                                    {0.45, 0.6, 0.75}}[static_cast<size_t>((n - 1) % 5)];
  roundRect(cr, 6, 6, shelfW - 12, shelfH - 12, 8);
  paintShape(cr, wood, 4);
  for (int row = 0; row < 3; ++row) {
    const double top = 22 + row * 98;
    cairo_rectangle(cr, 22, top, shelfW - 44, 84);
    rgb(cr, darker(wood, 0.7));
    cairo_fill(cr);
    // Books of the row, then a toy on some shelves.
    double x = 26;
    for (int b = 0; b < 6 - row; ++b) {
      // The remainders vary the books without randomness, so the same shelf comes out alike on
      // every run. Widths are 14 to 22 and heights 54 to 79, which stays below the compartment's
      // 84. Lower rows hold fewer books, from six down to four, leaving more room for the toy.
      const double bw = 14 + (b * 5 + n * 3) % 9, bh = 54 + (b * 11 + n * 7) % 26;
      cairo_rectangle(cr, x, top + 84 - bh, bw, bh);
      paintShape(cr, variantColour(b * 3 + row + n, 0.6, 0.9), 1.5);
      x += bw + 2;
    }
    const char* toys[] = {"room.toyBall", "room.toyBear", "room.toyDuck"};
    // The toy gets the width that the books leave. In the top row of shelf 1 the books end at x =
    // 143, so the toy starts at 149 and is 55 wide, ending at 204 before the compartment's edge at
    // 208. Wider books or more of them would shrink this towards nothing.
    clipArtInto(cr, toys[(row + n) % 3], x + 6, top + 18, shelfW - 22 - x - 10, 64);
  }
}

constexpr int couchW = 560, couchH = 260;

// Couches 1 to 10 are square sofas; 11 to 20 round-armed ones.
static void couchShape(cairo_t* cr, bool round) {
  if (round) {
    cairo_move_to(cr, 60, 60);
    cairo_curve_to(cr, 60, 10, couchW - 60, 10, couchW - 60, 60);
    cairo_line_to(cr, couchW - 60, 120);
    // cairo joins the current point to the start of an arc by a line, so the back runs straight
    // into the arm. This arc goes down the right side from y = 104 to 196, and the left one below
    // goes back up, keeping the outline in one direction.
    cairo_arc(cr, couchW - 50, 150, 46, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_line_to(cr, couchW - 50, couchH - 20);
    cairo_line_to(cr, 50, couchH - 20);
    cairo_line_to(cr, 50, 196);
    cairo_arc(cr, 50, 150, 46, std::numbers::pi / 2, 1.5 * std::numbers::pi);
    cairo_close_path(cr);
  } else {
    roundRect(cr, 50, 20, couchW - 100, 130, 22);
    roundRect(cr, 8, 100, 90, couchH - 130, 20);
    roundRect(cr, couchW - 98, 100, 90, couchH - 130, 20);
    roundRect(cr, 60, 130, couchW - 120, couchH - 160, 12);
  }
}

static void paintCouch(cairo_t* cr, int n) {
  const bool round = n > 10;
  const Rgb c = variantColour(n, 0.5, 0.85);
  // Feet.
  rgb(cr, {0.35, 0.25, 0.18});
  for (double x : {70.0, couchW - 90.0}) {
    cairo_rectangle(cr, x, couchH - 30, 20, 26);
    cairo_fill(cr);
  }
  if (round) {
    couchShape(cr, true);
    paintShape(cr, c, 4);
    for (int i = 0; i < 3; ++i) {
      roundRect(cr, 100 + i * 122, 140, 116, 70, 20);
      paintShape(cr, lighter(c, 0.25), 3);
    }
    rgb(cr, darker(c, 0.8));
    for (int i = 0; i < 3; ++i) {
      cairo_arc(cr, 158 + i * 122, 80, 6, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
  } else {
    roundRect(cr, 50, 20, couchW - 100, 130, 22);
    paintShape(cr, c, 4);
    for (int i = 0; i < 2; ++i) {
      roundRect(cr, 66 + i * 214, 34, 200, 100, 16);
      paintShape(cr, lighter(c, 0.15), 2);
    }
    roundRect(cr, 60, 130, couchW - 120, couchH - 160, 12);
    paintShape(cr, lighter(c, 0.25), 3);
    // The arms come after the seat because they overlap its ends: the seat spans 60 to 500, while
    // the arms cover 8 to 98 and 462 to 552.
    for (double x : {8.0, couchW - 98.0}) {
      roundRect(cr, x, 100, 90, couchH - 130, 20);
      paintShape(cr, darker(c, 0.9), 4);
    }
  }
  // A cushion in a second colour.
  roundRect(cr, round ? 380 : 370, 92, 80, 64, 18);
  paintShape(cr, variantColour(n + 7, 0.6, 0.95), 3);
}

constexpr int chairW = 250, chairH = 230;

static void chairShape(cairo_t* cr) { roundRect(cr, 6, 40, chairW - 12, chairH - 46, 60); }

// The pet's bed: a round cushioned basket whose top lies at 0.72 of its height.
static void paintChair(cairo_t* cr, int n) {
  // Doubling n makes the colour number even, so beds get the softer saturation and draw on ten
  // hues, which repeat from bed 11 onwards.
  const Rgb c = variantColour(n * 2, 0.55, 0.88);
  chairShape(cr);
  paintShape(cr, c, 4);
  ellipse(cr, chairW / 2.0, chairH * 0.72, chairW / 2.0 - 24, 34);
  paintShape(cr, lighter(c, 0.55), 3);
  rgb(cr, darker(c, 0.85));
  cairo_set_line_width(cr, 3);
  for (int i = 1; i < 5; ++i) {
    cairo_move_to(cr, 10, 40 + i * 36.0);
    cairo_line_to(cr, 22, 40 + i * 36.0);
    cairo_move_to(cr, chairW - 22, 40 + i * 36.0);
    cairo_line_to(cr, chairW - 10, 40 + i * 36.0);
    cairo_stroke(cr);
  }
}

constexpr int lightsW = 380, lightsH = 140;

static void paintLights(cairo_t* cr, int n) {
  // The wire hangs in two swags; bulbs or flags hang from it.
  auto wireY = [](double x) {
    // The remainder restarts the sine halfway along, which gives the two swags. The wire is at y =
    // 20 at both ends and in the middle, and hangs down to 80 at x = 95 and x = 285.
    const double t = std::fmod(x / (lightsW / 2.0), 1.0);
    return 20 + 60 * std::sin(std::numbers::pi * t);
  };
  rgb(cr, {0.25, 0.3, 0.25});
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 4, wireY(4));
  for (double x = 4; x <= lightsW - 4; x += 4) cairo_line_to(cr, x, wireY(x));
  cairo_stroke(cr);
  const bool flags = n % 2 == 0;
  for (int i = 0; i < 12; ++i) {
    // Twelve ornaments are spread evenly from x = 20 to 360. Taking y from the same function as
    // the wire keeps them attached to it. The lowest glow reaches about y = 120, within the height
    // of 140.
    const double x = 20 + i * (lightsW - 40) / 11.0, y = wireY(x);
    const Rgb c = variantColour(i * 3 + n, 0.75, 1);
    if (flags) {
      cairo_move_to(cr, x - 12, y);
      cairo_line_to(cr, x + 12, y);
      cairo_line_to(cr, x, y + 30);
      cairo_close_path(cr);
      paintShape(cr, c, 2);
    } else {
      cairo_arc(cr, x, y + 18, 22, 0, 2 * std::numbers::pi);
      rgb(cr, c, 0.25);
      cairo_fill(cr);
      ellipse(cr, x, y + 18, 8, 12);
      paintShape(cr, c, 2);
      cairo_rectangle(cr, x - 4, y, 8, 7);
      rgb(cr, {0.4, 0.4, 0.4});
      cairo_fill(cr);
    }
  }
}

// ---------------------------------------------------------------------------
// Small pictures of the controls and the dialog.

static void fillStarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int tips = 5) {
  // Corners alternate between the outer and inner radius, so five tips need ten corners, 36
  // degrees apart. The start at -pi / 2 points the first tip upwards. The path is only added; the
  // caller fills it.
  for (int i = 0; i < tips * 2; ++i) {
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / tips, r = i % 2 ? inner : outer;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

constexpr int giftSize = 120;

static void paintGift(cairo_t* cr, bool open) {
  const Rgb box = {0.95, 0.35, 0.45}, ribbon = {1, 0.85, 0.25};
  const double top = 52;
  roundRect(cr, 16, top, 88, 60, 6);
  paintShape(cr, box, 3);
  cairo_rectangle(cr, 52, top, 16, 60);
  rgb(cr, ribbon);
  cairo_fill(cr);
  cairo_save(cr);
  if (open) {
    // Stars fly out of the open box; the lid is lifted and tipped.
    for (auto [x, y] : {std::pair{30.0, 30.0}, {60, 14}, {92, 26}}) {
      fillStarPath(cr, x, y, 10, 4);
      rgb(cr, {1, 0.9, 0.3});
      cairo_fill(cr);
    }
    // Hinged at its left end, lifted and tipped up.
    cairo_translate(cr, 12, top - 30);
    cairo_rotate(cr, -0.3);
    // Of the three transforms, this last one acts on the points first: it brings the lid's corner
    // (12, 34) to the origin, so that the turn goes about that corner. The first one then sets it
    // down at (12, 22), 12 units above its closed place.
    cairo_translate(cr, -12, -(top - 18));
  }
  roundRect(cr, 10, top - 18, 100, 22, 6);
  paintShape(cr, lighter(box, 0.15), 3);
  cairo_rectangle(cr, 52, top - 18, 16, 22);
  rgb(cr, ribbon);
  cairo_fill(cr);
  ellipse(cr, 48, top - 26, 14, 8);
  ellipse(cr, 72, top - 26, 14, 8);
  paintShape(cr, ribbon, 2);
  cairo_restore(cr);
}

constexpr int jokeSize = 120;

// A laughing face in a speech bubble.
static void paintJokeIcon(cairo_t* cr) {
  cairo_move_to(cr, 30, 104);
  cairo_line_to(cr, 22, 118);
  cairo_line_to(cr, 48, 106);
  cairo_close_path(cr);
  paintShape(cr, {1, 1, 1}, 3);
  // The bubble is painted after its tail, so it covers the tail's upper edge and the two read as
  // one outline.
  roundRect(cr, 4, 6, 112, 100, 40);
  paintShape(cr, {1, 1, 1}, 3);
  cairo_arc(cr, 60, 56, 40, 0, 2 * std::numbers::pi);
  paintShape(cr, {1, 0.85, 0.25}, 3);
  rgb(cr, {0.25, 0.15, 0.1});
  cairo_set_line_width(cr, 4);
  for (double x : {44.0, 76.0}) {
    cairo_arc(cr, x, 48, 7, std::numbers::pi * 1.1, std::numbers::pi * 1.9);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 38, 62);
  cairo_curve_to(cr, 44, 90, 76, 90, 82, 62);
  cairo_close_path(cr);
  rgb(cr, {0.65, 0.15, 0.2});
  cairo_fill(cr);
}

// The pixel size in which a folder's pictures are written, which for some pieces differs from the
// size they are designed in. An unknown folder gets 100 x 100. drawPodMask uses the pod's entry
// too, so its scale follows a change here.
std::pair<int, int> variantSize(const std::string& folder) {
  if (folder == "wall") return {wallW, wallH};
  if (folder == "wall_window") return {windowW, windowH};
  if (folder == "curtain") return {curtainHalfW, curtainH};
  if (folder == "lamp") return {lampW, lampH};
  if (folder == "tv") return {tvW, tvH};
  if (folder == "rug") return {600, 185};
  if (folder == "turvelpod") return {150, 150};
  if (folder == "bookshelf") return {200, 278};
  if (folder == "couch") return {420, 195};
  if (folder == "wobbetchair") return {chairW, chairH};
  if (folder == "partylight") return {lightsW, lightsH};
  return {100, 100};
}

static std::pair<int, int> designSize(const std::string& folder) {
  if (folder == "rug") return {rugW, rugH};
  if (folder == "turvelpod") return {podW, podH};
  if (folder == "bookshelf") return {shelfW, shelfH};
  if (folder == "couch") return {couchW, couchH};
  return variantSize(folder);
}

// The picture of a variant file of a folder.
static SDL_Surface* drawVariant(const std::string& folder, const std::string& file) {
  int n = 0;
  // All digits of the name are joined into one number, so couch11.png gives 11. A name with digits
  // in two places would run them together. A name without digits, or with 0, becomes variant 1.
  for (char c : file)
    if (std::isdigit(static_cast<unsigned char>(c))) n = n * 10 + (c - '0');
  n = std::max(1, n);
  Painter p;
  if (folder == "wall") p = [n](cairo_t* cr) { paintWall(cr, n); };
  // The window and the television look at the whole file name instead of the number: only these
  // exact names give the night view and the lit screen. The lambdas copy n or the name, so they
  // hold nothing that belongs to the caller.
  if (folder == "wall_window") p = [file](cairo_t* cr) { paintWindow(cr, file == "wall_window3.jpg"); };
  if (folder == "curtain") p = [n](cairo_t* cr) { paintCurtain(cr, n); };
  if (folder == "lamp") p = [n](cairo_t* cr) { paintLamp(cr, n); };
  if (folder == "tv") p = [file](cairo_t* cr) { paintTv(cr, file == "tv1.png"); };
  if (folder == "rug") p = [n](cairo_t* cr) { paintRug(cr, n); };
  if (folder == "turvelpod") p = [n](cairo_t* cr) { paintPod(cr, n); };
  if (folder == "bookshelf") p = [n](cairo_t* cr) { paintBookshelf(cr, n); };
  if (folder == "couch") p = [n](cairo_t* cr) { paintCouch(cr, n); };
  if (folder == "wobbetchair") p = [n](cairo_t* cr) { paintChair(cr, n); };
  if (folder == "partylight") p = [n](cairo_t* cr) { paintLights(cr, n); };
  if (!p) return nullptr;
  const auto [w, h] = variantSize(folder);
  const auto [dw, dh] = designSize(folder);
  return paint(w, h, [&](cairo_t* cr) {
    // Width and height are scaled separately, so a size with slightly different proportions
    // stretches the piece to fill its picture. The rug, for example, grows by 1.154 across and
    // 1.156 down.
    cairo_scale(cr, static_cast<double>(w) / dw, static_cast<double>(h) / dh);
    p(cr);
  });
}

// An icon of the rewards dialog: a piece drawn into 100 x 100.
static SDL_Surface* iconOf(int w, int h, const Painter& p) {
  return paint(100, 100, [&](cairo_t* cr) {
    roundRect(cr, 4, 4, 92, 92, 18);
    rgb(cr, {1, 1, 1}, 0.85);
    cairo_fill(cr);
    // The smaller ratio fits the whole piece into 80 x 80 and keeps its proportions; the
    // translation then centres it. The couch of 560 x 260 gets k = 1/7, so it is 80 wide and about
    // 37 high and starts at (10, 31.4).
    const double k = std::min(80.0 / w, 80.0 / h);
    cairo_translate(cr, 50 - w * k / 2, 50 - h * k / 2);
    cairo_scale(cr, k, k);
    p(cr);
  });
}

static SDL_Surface* drawIcon(const std::string& key) {
  if (key == "bookcase") return iconOf(shelfW, shelfH, [](cairo_t* cr) { paintBookshelf(cr, 1); });
  if (key == "chair") return iconOf(chairW, chairH, [](cairo_t* cr) { paintChair(cr, 1); });
  if (key == "couch") return iconOf(couchW, couchH, [](cairo_t* cr) { paintCouch(cr, 1); });
  if (key == "curtains")
    return iconOf(2 * curtainHalfW, curtainH, [](cairo_t* cr) {
      // The right half is drawn as it is, moved over by its width. After the restore, the second
      // half is mirrored: x becomes 170 - x, so its straight side lands at the far left and the
      // two halves meet in the middle.
      cairo_save(cr);
      cairo_translate(cr, curtainHalfW, 0);
      paintCurtain(cr, 1);
      cairo_restore(cr);
      cairo_translate(cr, curtainHalfW, 0);
      cairo_scale(cr, -1, 1);
      paintCurtain(cr, 1);
    });
  if (key == "turvel")
    return iconOf(100, 100, [](cairo_t* cr) { clipArtInto(cr, "turvel", 0, 0, 100, 100); });
  if (key == "turvelpod") return iconOf(podW, podH, [](cairo_t* cr) { paintPod(cr, 1); });
  if (key == "lamp") return iconOf(lampW, lampH, [](cairo_t* cr) { paintLamp(cr, 1); });
  if (key == "lights") return iconOf(lightsW, lightsH, [](cairo_t* cr) { paintLights(cr, 1); });
  if (key == "night") return iconOf(windowW, windowH, [](cairo_t* cr) { paintWindow(cr, true); });
  if (key == "rug") return iconOf(rugW, rugH, [](cairo_t* cr) { paintRug(cr, 1); });
  if (key == "tv") return iconOf(tvW, tvH, [](cairo_t* cr) { paintTv(cr, true); });
  if (key == "walls")
    return iconOf(240, 240, [](cairo_t* cr) {
      cairo_rectangle(cr, 0, 0, 240, 240);
      // paintWall paints the full surface and is far wider than 240 units, so without this clip it
      // would cover the icon's rounded card and margins.
      cairo_clip(cr);
      paintWall(cr, 3);
    });
  return nullptr;
}

// The pet asleep on its bed: its drawing lying down under a blanket.
static SDL_Surface* drawSleepingPet(const std::string& petId) {
  return paint(140, 110, [&](cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 70, 70);
    cairo_rotate(cr, -0.35);
    // The box lies around the origin, which was moved to (70, 70), so the tilt turns the pet about
    // its middle. The blanket comes afterwards and hides the lower part of the body.
    clipArtInto(cr, "pet." + petId, -55, -55, 110, 100);
    cairo_restore(cr);
    cairo_move_to(cr, 6, 108);
    cairo_curve_to(cr, 10, 70, 130, 64, 136, 108);
    cairo_close_path(cr);
    paintShape(cr, {0.55, 0.7, 0.95}, 3);
    rgb(cr, {1, 1, 1}, 0.8);
    for (int i = 0; i < 5; ++i) {
      cairo_arc(cr, 26 + i * 22, 96 - (i % 2) * 8, 4, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
  });
}

// What of the sleeping Turvel shows: the pod's door, in the sprite's own
// units (the sprite is 1.8 pods wide and centred at 0.52 and 0.8 of the pod).
static SDL_Surface* drawPodMask() {
  const double W = variantSize("turvelpod").first, s = 1.8 * W / 258.0;
  const double k = W / podW;  // design units to the written pod's
  // The door's offset from the sprite's centre goes from design units to written pixels by k, then
  // to sprite units by s. With a pod 150 wide, k = 0.75 and s is about 1.047, so the disc is
  // centred at (129, 111.8) with a radius of 34.4. White marks what shows and black what is
  // hidden.
  const double cx = 129 + (podDoorX - 0.52 * podW) * k / s, cy = 129 + (podDoorY - 0.8 * podH) * k / s;
  return paint(258, 258, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_arc(cr, cx, cy, podDoorR * k / s, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  });
}

// The night over the whole room, stretched by the room: deep blue, a little
// lighter towards the window.
static SDL_Surface* drawNightShade() {
  return paint(256, 160, [](cairo_t* cr) {
    cairo_pattern_t* g = cairo_pattern_create_radial(128, 40, 10, 128, 60, 180);
    // Darkness grows outwards from the upper middle, with opacity rising from 0.55 to 0.8. The
    // farthest corner is about 162 from the outer circle's centre, inside its radius of 180, so
    // the gradient covers the picture without an edge.
    cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.12, 0.35, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.04, 0.05, 0.2, 0.8);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
  });
}

bool writeRoomPictures(const std::string& res) {
  // Folder and file names are joined straight onto this path, so the directory constant has to end
  // with a slash.
  const std::string dir = res + "/" + constants().assetsDir.wobbet_room;
  std::vector<std::function<bool()>> jobs;
  for (const auto& k : roomKinds::items())
    for (const std::string& f : roomKinds::variantFiles(k.folder)) {
      const std::string folder = k.folder;
      // The job runs later, after the loop's folder and file name have gone, so it holds copies.
      // Each job draws on surfaces of its own, so no order among them is needed.
      jobs.push_back([=] { return saveSurface(drawVariant(folder, f), dir + folder + "/" + f); });
    }
  jobs.push_back([=] {
    // Each overlay is its piece's outline in night blue.
    bool ok =
        saveSurface(nightOf(drawVariant("curtain", "curtain1.png")), dir + "overlays/curtain_overlay.png");
    // The &= operator does not stop at a failure: every overlay is still attempted, and one
    // failure is enough to make the job return false.
    ok &= saveSurface(nightOf(drawVariant("wobbetchair", "wobbetchair1.png")),
                      dir + "overlays/wobbetchair_overlay.png");
    ok &= saveSurface(nightOf(drawVariant("couch", "couch1.png")), dir + "overlays/couch_overlay.png");
    // Number 11 is the first round-armed couch, so this gives the second outline needed beside
    // that of the square sofas from couch1.
    ok &= saveSurface(nightOf(drawVariant("couch", "couch11.png")), dir + "overlays/couch2_overlay.png");
    ok &= saveSurface(nightOf(drawVariant("turvelpod", "turvel_pod1.png")),
                      dir + "overlays/turvel_pod_overlay.png");
    ok &= saveSurface(drawNightShade(), dir + "overlays/bg_overlay.png");
    ok &= saveSurface(drawPodMask(), dir + "turvel_pod_mask.png");
    return ok;
  });
  jobs.push_back([=] {
    bool ok = true;
    for (const std::string& pattern :
         std::vector<std::string>{"bookcase", "chair", "couch", "curtains", "turvel", "turvelpod", "lamp",
                                  "lights", "night", "rug", "tv", "walls"}) {
      SDL_Surface* icon = drawIcon(pattern);
      // The grey copy has to be made and saved first, because saving the icon on the next line
      // frees it. The joke icon below follows the same order.
      ok &= saveSurface(disabledOf(icon), dir + "icons/" + pattern + "-dis.png");
      ok &= saveSurface(icon, dir + "icons/" + pattern + ".png");
    }
    ok &=
        writePainted(dir + "gift_closed.png", giftSize, giftSize, [](cairo_t* cr) { paintGift(cr, false); });
    ok &= writePainted(dir + "gift_opened.png", giftSize, giftSize, [](cairo_t* cr) { paintGift(cr, true); });
    SDL_Surface* joke = paint(jokeSize, jokeSize, [](cairo_t* cr) { paintJokeIcon(cr); });
    ok &= saveSurface(disabledOf(joke), dir + "joke_icon-dis.png");
    ok &= saveSurface(joke, dir + "joke_icon.png");
    for (const char* pet : petIds())
      ok &= saveSurface(drawSleepingPet(pet), dir + "wobbet_sleeping/" + pet + ".png");
    return ok;
  });
  return runParallel(jobs);
}

// The pets' jokes, two parts each; the nine jokes of pet p are numbers
// (p - 1) * 9 + 1 to p * 9, and the list repeats for the later pets.
static const std::vector<std::pair<const char*, const char*>>& jokeLines() {
  static const std::vector<std::pair<const char*, const char*>> jokes = {
      {"What do you call a bear with no teeth?", "A gummy bear!"},
      {"Why did the cookie go to the doctor?", "Because it felt crummy!"},
      {"What do you call a sleeping dinosaur?", "A dino snore!"},
      {"Why are fish so smart?", "Because they live in schools!"},
      {"What do cows read in the morning?", "The moos paper!"},
      {"Why did the banana go to the doctor?", "It was not peeling well!"},
      {"What has ears but cannot hear?", "A corn field!"},
      {"What do you call a pig that knows karate?", "A pork chop!"},
      {"Why do bees have sticky hair?", "Because they use honey combs!"},
      {"What is a cat's favourite colour?", "Purr-ple!"},
      {"What do you call a dog magician?", "A labracadabrador!"},
      {"Why did the teddy bear skip dessert?", "Because it was already stuffed!"},
      {"What falls in winter but never gets hurt?", "Snow!"},
      {"What do you call a duck that gets all A's?", "A wise quacker!"},
      {"How do you make an octopus laugh?", "With ten tickles!"},
      {"Why did the frog take the bus?", "Its car got toad away!"},
      {"What do elephants wear at the beach?", "Trunks!"},
      {"What kind of tree fits in your hand?", "A palm tree!"},
      {"Why can't a nose be twelve inches long?", "Because then it would be a foot!"},
      {"What is a turtle's favourite game?", "Shell-o, is anyone there?"},
      {"What did the little corn say to the mama corn?", "Where is pop corn?"},
      {"Why did the sheep say moo?", "It was learning a new language!"},
      {"What do you call a train that sneezes?", "Achoo choo train!"},
      {"How does the moon cut its hair?", "Eclipse it!"},
      {"What do you get when you cross a snowman and a dog?", "Frostbite!"},
      {"Why did the owl invite his friends over?", "He did not want to be owl by himself!"},
      {"What kind of music do balloons like?", "Pop music!"},
  };
  return jokes;
}

bool writeRoomSounds(const std::string& res, bool real) {
  using N = Note;
  const std::string audio = res + "/assets/audio/";
  bool ok = true;
  std::vector<SpokenClip> clips;
  // Hands a line to one of two routes: real speech is collected for the batch at the end,
  // otherwise one note of the given length is written at once. The length is ignored for real
  // speech. Both routes use the same file name, so the room finds its clips either way.
  auto say = [&](const std::string& rel, const std::string& words, double ms) {
    if (real)
      clips.push_back({audio + rel, words});
    else
      ok &= writeWav(audio + rel, {N{520, ms}});
  };
  // A slow lullaby, soft and low, and the bell.
  ok &= writeMusicPiece(res, "wobbet-room-night.mp3");
  ok &= writeTonesMp3(audio + "magic-bell-sfx.mp3", {N{1319, 90}, N{1568, 90}, N{1976, 90}, N{2637, 260}});
  const char* giggles[] = {"Hee hee hee! That tickles!", "Ha ha ha ha!", "Hee hee! Stop it!",
                           "Ho ho! Tickle tickle!", "Tee hee hee hee!"};
  for (int i = 0; i < 5; ++i) say("giggles/SAP" + std::to_string(63 + i) + ".mp3", giggles[i], 900);
  const std::string jokes = "jokes-split/";
  say(jokes + "SAP70.mp3", "Do you want to hear a joke?", 900);
  say(jokes + "SAP71.mp3", "Here is another one!", 700);
  say(jokes + "Between1.mp3", "Hmm?", 400);
  say(jokes + "Between2.mp3", "I don't know. What?", 700);
  const char* laughs[] = {"Ha ha ha!", "Hee hee hee!", "Ha ha! Good one!", "Ho ho ho!"};
  for (int i = 0; i < 4; ++i) say(jokes + "Giggle" + std::to_string(i + 1) + ".mp3", laughs[i], 600);
  const auto& lines = jokeLines();
  const int pets = static_cast<int>(petIds().size());
  // Clip numbers start at 1 and run through nine jokes for each pet, without a gap between pets.
  for (int n = 1; n <= 9 * pets; ++n) {
    // With 27 jokes in the list, number 28, the fourth pet's first, takes entry 27 % 27 = 0 and
    // starts again. The list's length should stay a multiple of nine, or the repeated sets would
    // no longer line up with the pets.
    const auto& j = lines[static_cast<size_t>(n - 1) % lines.size()];
    say(jokes + "Joke" + std::to_string(n) + "_1.mp3", j.first, 1200);
    say(jokes + "Joke" + std::to_string(n) + "_2.mp3", j.second, 900);
  }
  // The spoken clips exist only after this call, so it must follow the last use of say.
  if (real) ok &= writeSpeechClips(clips);
  return ok;
}

// The words of the room intro's clips.
static std::string roomIntroLine(const std::string& code) {
  if (code == "SAP54") return "Play games to earn new things for my room!";
  if (code == "SAP62") return "Look! All of these things can be yours!";
  static const char* names[] = {"Pip", "Momo", "Zuzu", "Tiko", "Bobo", "Lulu", "Fizz", "Nori"};
  // Names go with pets by position, so the order of names must match petIds, and there may be no
  // more than eight pets. Adding 6 to the id skips its first six characters and leaves the ending
  // that the clip code carries. Ids must therefore be at least that long.
  for (size_t i = 0; i < petIds().size(); ++i)
    if (code == std::string("ROOM") + (petIds()[i] + 6))
      return std::string("Welcome to my room! I am ") + names[i] + ".";
  return {};
}

// Returns archive entries pairing each clip's path inside the pack with its file under the work
// folder; both end in the same relative path. The flag ok is only ever lowered, so the caller has
// to set it to true beforehand and check it before packing.
std::vector<eng::zip::ArchiveEntry> writePackRoomSpeech(const std::string& work, bool real, bool& ok) {
  std::vector<std::string> codes = {"SAP54", "SAP62"};
  for (const char* pet : petIds()) codes.push_back(std::string("ROOM") + (pet + 6));
  std::vector<SpokenClip> clips;
  std::vector<eng::zip::ArchiveEntry> entries;
  // The codes are built here with the same six-character skip as in roomIntroLine. Changing one
  // without the other would give a clip with empty words.
  for (const auto& code : codes) {
    const std::string rel = fillTemplate(constants().docPath.speechAudio, code), file = work + "/" + rel;
    if (real)
      clips.push_back({file, roomIntroLine(code)});
    else
      ok &= ensureParent(file) && writeWav(file, {Note{440, 800}});
    entries.push_back({rel, file});
  }
  // In the real case the files named in the entries are written here, after the list is complete,
  // so the archive can be built only once this function has returned.
  if (real) ok &= writeSpeechClips(clips);
  return entries;
}

// Runs both halves even if the pictures fail, so that one run reports all the trouble; the result
// is true only if both succeed. The media setting affects just the sounds, since the pictures are
// drawn the same way in either case.
bool writeRoomContent(const std::string& res) {
  const bool real = media().real;
  bool ok = writeRoomPictures(res);
  ok &= writeRoomSounds(res, real);
  return ok;
}

}  // namespace room

}  // namespace demo
