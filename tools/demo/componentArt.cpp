/*
 * Paints pictures for the demo into SDL surfaces and writes them, with the particle parameter
 * files, to disk. The rounded boxes, lines and rings go through fillByDistance, and the larger
 * drawings are built up from such shapes, text and clip art in back-to-front order. A draw
 * function hands back a new surface or null, and saveAndFree takes that surface over, so the
 * writers pass results straight on. Character sheets are drawn as one strip of poses, which is
 * then copied into the frames. Text drawing holds a lock because the font objects are shared and
 * have changeable state.
 */
#include "componentArt.h"

#include <SDL_ttf.h>
#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "base/constants.h"
#include "engine/Zip.h"

namespace demo {

// ---------------------------------------------------------------------------
// Shapes with soft edges. Coverage is worked out per pixel from the distance
// to the shape's edge, so edges come out anti-aliased without supersampling.

template <class Dist>
static void fillByDistance(SDL_Surface* s, float x0, float y0, float x1, float y1, Rgba c, Dist dist) {
  // The box is widened by a pixel so the soft edge isn't cut, then limited to the surface. A shape
  // partly outside is clipped, and one wholly outside gives an empty loop: x from 500 to 600 on a
  // 300 wide surface runs from 499 to 299.
  SDL_LockSurface(s);
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), ix1 = std::min(s->w - 1, static_cast<int>(std::ceil(x1)) + 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1), iy1 = std::min(s->h - 1, static_cast<int>(std::ceil(y1)) + 1);
  // dist is sampled at the pixel's centre and is negative inside the shape. On the edge, coverage
  // is 0.5; half a pixel inside it reaches 1 and half a pixel outside 0. Deeper or farther pixels
  // pass values beyond that range to blendPixel unclamped.
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) blendPixel(s, x, y, c, 0.5f - dist(x + 0.5f, y + 0.5f));
  SDL_UnlockSurface(s);
}

// w and h must not be negative, since clamp needs its upper limit to be at least 0. A radius that
// is too large becomes half the shorter side: 100 by 40 with r 50 gets r 20, which gives a
// capsule.
void fillRoundRect(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba c) {
  r = std::clamp(r, 0.0f, std::min(w, h) / 2);
  // hx and hy are the half sizes of the inner box left after taking the radius off each side. For
  // 100 by 40 with r 20 they are 30 and 0, and the rounded shape is every point within r of that
  // box.
  const float cx = x + w / 2, cy = y + h / 2, hx = w / 2 - r, hy = h / 2 - r;
  fillByDistance(s, x, y, x + w, y + h, c, [=](float px, float py) {
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float out = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside the inner box, out is the distance to it; inside, out is 0 and the negative larger q
    // says how deep the point lies. With hx 30 and r 20, a point 50 right of the centre gives 20 +
    // 0 - 20 = 0, exactly on the edge.
    return out + std::min(std::max(qx, qy), 0.0f) - r;
  });
}

// The border is a full shape in its own colour with the fill laid on top, so a translucent fill
// would let the border colour through. Twice borderW has to fit into w and h, as fillRoundRect
// takes no negative sizes.
void panel(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba fill, Rgba border,
           float borderW) {
  fillRoundRect(s, x, y, w, h, r, border);
  // Taking the border width off the radius keeps both curves around the same centres, so the rim
  // stays equally thick in the corners. A radius of 36 with a border of 4 gives an inner radius of
  // 32.
  fillRoundRect(s, x + borderW, y + borderW, w - 2 * borderW, h - 2 * borderW, std::max(0.0f, r - borderW), fill);
}

void strokeLine(SDL_Surface* s, float ax, float ay, float bx, float by, float width, Rgba c) {
  const float half = width / 2;
  fillByDistance(s, std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half,
                 std::max(ay, by) + half, c, [=](float px, float py) {
                   const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                   // t is the nearest place on the segment, from 0 at a to 1 at b; clamping it
                   // gives round ends. For a line from (0,0) to (10,0) of width 4, the point
                   // (13,0) has t 1.3, cut to 1, and lies 3 - 2 = 1 outside. Equal end points skip
                   // the division and give a dot.
                   const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0;
                   return std::hypot(px - ax - t * dx, py - ay - t * dy) - half;
                 });
}

// The radius runs along the middle of the band, so half the width lies on either side: radius 14
// and width 3 cover 12.5 to 15.5. The box passed on therefore needs the outer radius o.
void strokeRing(SDL_Surface* s, float cx, float cy, float radius, float width, Rgba c) {
  const float o = radius + width / 2;
  fillByDistance(s, cx - o, cy - o, cx + o, cy + o, c,
                 [=](float px, float py) { return std::fabs(std::hypot(px - cx, py - cy) - radius) - width / 2; });
}

void fillStar(SDL_Surface* s, float cx, float cy, float outer, float inner, int points, Rgba c, float turn) {
  std::vector<Pt> p = starPoints(cx, cy, outer, inner, points);
  if (turn != 0)
    for (Pt& q : p) {
      // turn is in radians about the centre; as y grows downwards, a positive turn goes clockwise.
      // Both offsets are taken before q is overwritten, because each new coordinate needs the old
      // x and y.
      const float dx = q.x - cx, dy = q.y - cy;
      q = {cx + dx * std::cos(turn) - dy * std::sin(turn), cy + dx * std::sin(turn) + dy * std::cos(turn)};
    }
  fillPolygon(s, p, c);
}

void softDisc(SDL_Surface* s, float cx, float cy, float radius, Rgba c, float hardness) {
  SDL_LockSurface(s);
  for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
    for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      // hardness is the share of the radius that stays fully covered; from there coverage falls in
      // a straight line to 0 at the rim. With hardness 0.1, halfway out at d 0.55 gives 0.45 / 0.9
      // = 0.5.
      if (d < 1) blendPixel(s, x, y, c, std::min(1.0f, (1 - d) / (1 - hardness)));
    }
  SDL_UnlockSurface(s);
}

// TTF_Init counts its calls, so asking TTF_WasInit first keeps repeated checks from raising that
// count.
bool fontsReady() { return TTF_WasInit() || TTF_Init() == 0; }

// The interface face (Quicksand), kept open until the program ends.
static TTF_Font* standInFont(bool bold, int px) { return openFace(bold ? Face::InterfaceBold : Face::Interface, px); }

// Centres the text on (cx, cy) and shrinks it to maxWidth when that is above 0. Returns false for
// a null surface, empty text, a size under 4 or a font that doesn't open; true means the font was
// there, as a failed render is just skipped.
bool drawText(SDL_Surface* s, const std::string& text, float px, float cx, float cy, Rgba fill, Rgba outline,
              int outlinePx, float maxWidth, bool bold) {
  if (!s || text.empty() || px < 4) return false;
  // Held until the function returns: the font stays open between calls, and the outline set on it
  // below would otherwise show up in another thread's measuring or rendering.
  std::lock_guard lock(textLock());
  TTF_Font* font = standInFont(bold, static_cast<int>(px));
  if (!font) return false;
  int tw = 0, th = 0;
  // The text is measured without its outline, so the outline is added on both sides. At px 40,
  // outline 3 and maxWidth 236, a text 300 wide gets 40 * 230 / 300, cut to size 30. The floor of
  // 4 means very long text can still be wider than asked.
  if (maxWidth > 0 && TTF_SizeUTF8(font, text.c_str(), &tw, &th) == 0 && tw + 2 * outlinePx > maxWidth) {
    font = standInFont(bold, std::max(4, static_cast<int>(px * (maxWidth - 2 * outlinePx) / tw)));
    if (!font) return false;
  }
  // Places a rendered text by its own middle and frees it. The outlined rendering is larger than
  // the plain one by the outline on each side, so centring both on the same point makes the fill
  // sit inside its outline.
  auto blit = [&](SDL_Surface* t, int dx, int dy) {
    if (!t) return;
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_Rect at{static_cast<int>(std::lround(cx - t->w / 2.0f)) + dx, static_cast<int>(std::lround(cy - t->h / 2.0f)) + dy,
                t->w, t->h};
    SDL_BlitSurface(t, nullptr, s, &at);
    SDL_FreeSurface(t);
  };
  // The outline goes down first so the fill covers its inner part. It must be set back to 0 before
  // the fill is rendered, and also for the next user of this shared font.
  if (outlinePx > 0) {
    TTF_SetFontOutline(font, outlinePx);
    blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{outline.r, outline.g, outline.b, outline.a}), 0, 0);
    TTF_SetFontOutline(font, 0);
  }
  blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{fill.r, fill.g, fill.b, fill.a}), 0, 0);
  return true;
}

// Multiplies the colour channels and keeps alpha. Below 1 it darkens; above 1 it brightens, with
// the clamp stopping a channel from passing 255.
Rgba shade(Rgba c, float f) {
  auto m = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0f, 255.0f)); };
  return {m(c.r), m(c.g), m(c.b), c.a};
}

// Moves each channel the fraction f of its way to white and keeps alpha: 100 at 0.45 becomes 100 +
// 69.75, cut to 169. There is no clamp, so f has to lie between 0 and 1.
Rgba lighten(Rgba c, float f) {
  auto m = [f](uint8_t v) { return static_cast<uint8_t>(v + (255 - v) * f); };
  return {m(c.r), m(c.g), m(c.b), c.a};
}

// Takes ownership of the surface and frees it whether or not the save worked, so callers must not
// use it afterwards. A null surface is handed to savePng as well, and its answer is the result.
bool saveAndFree(SDL_Surface* s, const std::string& path) {
  const bool ok = savePng(s, path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

// One pose of a plain character: a body that bobs and sways, eyes that look
// about and blink, so a playing sequence visibly moves.
static void drawCharacterPose(SDL_Surface* s, int left, int top, const SheetArt& a, int pose) {
  const float w = static_cast<float>(a.frameWidth), h = static_cast<float>(a.frameHeight), u = std::min(w, h);
  // One full turn is spread over sheetPoseCycle poses, so the pose after the last would equal pose
  // 0 and the loop closes without a jump. The sway follows the sine and goes once left and right,
  // while the bob uses its absolute value and rises twice.
  const float phase = 2 * std::numbers::pi_v<float> * pose / sheetPoseCycle;
  const float cx = left + w / 2 + std::sin(phase) * u * 0.05f, cy = top + h * 0.52f - std::fabs(std::sin(phase)) * u * 0.1f;
  const float r = u * 0.3f;
  // Placed from the frame's middle rather than cx, so the shadow stays put while the body sways
  // and bobs above it.
  fillRoundRect(s, left + w / 2 - r * 0.8f, top + h * 0.85f, r * 1.6f, u * 0.05f, u * 0.025f, {0, 0, 0, 45});  // shadow
  for (float side : {-1.0f, 1.0f}) fillCircle(s, cx + side * r * 0.45f, cy + r * 0.92f, r * 0.22f, shade(a.body, 0.7f));
  // A slightly larger dark disc under the body leaves a thin outline, at least one pixel wide even
  // in small frames.
  fillCircle(s, cx, cy, r + std::max(1.0f, u * 0.012f), shade(a.body, 0.55f));
  fillCircle(s, cx, cy, r, a.body);
  fillCircle(s, cx - r * 0.35f, cy - r * 0.35f, r * 0.25f, lighten(a.body, 0.45f));
  const float look = std::cos(phase) * r * 0.06f;
  // The last of each twelve poses has closed eyes, so pose 11 blinks and pose 0 starts with them
  // open.
  const bool blink = pose % 12 == 11;
  for (float side : {-1.0f, 1.0f}) {
    if (blink) {
      strokeLine(s, cx + side * r * 0.36f - r * 0.15f, cy - r * 0.16f, cx + side * r * 0.36f + r * 0.15f, cy - r * 0.16f,
                 std::max(1.5f, r * 0.07f), {30, 30, 40, 255});
      continue;
    }
    fillCircle(s, cx + side * r * 0.36f, cy - r * 0.18f, r * 0.2f, {255, 255, 255, 255});
    fillCircle(s, cx + side * r * 0.36f + look, cy - r * 0.16f, r * 0.09f, {30, 30, 40, 255});
  }
  strokeLine(s, cx - r * 0.3f, cy + r * 0.35f, cx + r * 0.3f, cy + r * 0.35f + std::sin(phase) * r * 0.12f,
             std::max(1.5f, r * 0.08f), shade(a.body, 0.4f));
}

// One pose of a clip-art character, drawn with cairo into the strip `cr`:
// the drawing bobs, squashes as it lands and stretches as it rises, over a
// shadow that shrinks while it is up.
static void drawArtPose(cairo_t* cr, int left, const SheetArt& a, cairo_surface_t* art, int pose) {
  const double w = a.frameWidth, h = a.frameHeight, u = std::min(w, h);
  const double phase = 2 * std::numbers::pi * pose / sheetPoseCycle;
  // A speaking character nods quickly and stays low; the others hop.
  const bool speaking = a.label.find("peak") != std::string::npos;
  // The label picks the movement by a part of its text. Leaving out the first letter in "peak" and
  // "iggle" lets a capital match too, while "sleep" must be lower case. Sleep is tested first and
  // returns early; speaking wins over giggling.
  const double aw = cairo_image_surface_get_width(art), ah = cairo_image_surface_get_height(art);
  if (a.label.find("sleep") != std::string::npos) {
    // Asleep: small in the middle of the frame, breathing slowly.
    const double k = 0.34 * (1 + 0.04 * std::sin(phase));
    // Save and restore bracket each change of the transform because the same context draws the
    // next pose of the strip. Offsetting the drawing by half its size puts its middle on the
    // origin, so breathing scales it about that point.
    cairo_save(cr);
    cairo_translate(cr, left + w / 2, h * 0.43);
    cairo_scale(cr, k, k * 0.92);
    cairo_set_source_surface(cr, art, -aw / 2, -ah / 2);
    cairo_paint(cr);
    cairo_restore(cr);
    return;
  }
  // A giggle shakes from side to side with small quick hops.
  const bool giggling = a.label.find("iggle") != std::string::npos;
  // lift is 0 on the ground and 1 at the top of a full hop. Over one cycle the absolute sine gives
  // two hops, six nods of at most 0.25 when speaking, or eight small hops of at most 0.35 when
  // giggling.
  const double lift = speaking ? 0.25 * std::fabs(std::sin(3 * phase))
                      : giggling ? 0.35 * std::fabs(std::sin(4 * phase))
                                 : std::fabs(std::sin(phase));
  const double squash = 1 - lift;
  // On the ground the drawing is 1.06 wide and 0.93 high; at lift 1 it is 0.97 wide and 1.04 high.
  // A speaking character, with lift up to 0.25, gets no further than 1.0375 by 0.9575 and so stays
  // slightly squashed.
  const double sx = 1 + 0.06 * squash - 0.03 * lift, sy = 1 - 0.07 * squash + 0.04 * lift;
  cairo_save(cr);
  cairo_translate(cr, left + w / 2, h * 0.9);
  // The unit circle drawn next becomes a flat ellipse through this scale. Its half width goes from
  // 0.25 of the frame's shorter side on the ground to 0.19 at full lift.
  cairo_scale(cr, u * (0.25 - 0.06 * lift), u * 0.025);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_save(cr);
  // The feet stay on the ground line; the drawing is scaled about them.
  cairo_translate(cr, left + w / 2 + std::sin(phase) * u * 0.02, h * 0.9 - lift * u * 0.08);
  // Turning before scaling in the call order means the stretch acts along the drawing's own height
  // and the tilt swings it about its feet. The swing is at most 0.14 radians to each side.
  if (giggling) cairo_rotate(cr, 0.14 * std::sin(4 * phase));
  cairo_scale(cr, sx, sy);
  // Moving the source up by its full height puts its bottom edge on the origin, the ground point
  // set above. The filter belongs to the pattern this call creates, so it has to be set
  // afterwards.
  cairo_set_source_surface(cr, art, -aw / 2, -ah);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Returns a new sheet that the caller frees, or null when a size or the frame count is below 1,
// the clip art can't be drawn or a surface can't be made. With a.art empty, the plain character is
// drawn instead.
SDL_Surface* drawSheet(const SheetArt& a) {
  if (a.frames < 1 || a.frameWidth < 1 || a.frameHeight < 1) return nullptr;
  // Poses repeat after sheetPoseCycle frames, so longer sheets reuse them. The strip keeps its
  // full width even for fewer frames; the undrawn part isn't read, because the copy below then
  // stops before it.
  const int cycle = std::min(a.frames, sheetPoseCycle);
  SDL_Surface* poses = nullptr;
  if (!a.art.empty()) {
    // 0.78 leaves headroom for the hop. In a square frame at full lift the top edge is at 0.9 -
    // 0.08 - 0.78 * 1.04, about 0.009 of the height below the frame's top.
    const int side = static_cast<int>(std::min(a.frameWidth, a.frameHeight) * 0.78f);
    cairo_surface_t* art = drawClipArtCairo(a.art, side, side);
    if (!art) return nullptr;
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.frameWidth * sheetPoseCycle, a.frameHeight);
    cairo_t* cr = cairo_create(strip);
    for (int p = 0; p < cycle; ++p) drawArtPose(cr, p * a.frameWidth, a, art, p);
    cairo_destroy(cr);
    poses = fromCairo(strip);
    cairo_surface_destroy(strip);
    cairo_surface_destroy(art);
  } else {
    poses = newSurface(a.frameWidth * sheetPoseCycle, a.frameHeight, {0, 0, 0, 0});
    if (poses)
      for (int p = 0; p < cycle; ++p) drawCharacterPose(poses, p * a.frameWidth, 0, a, p);
  }
  SDL_Surface* s = poses ? newSurface(a.sheetWidth(), a.sheetHeight(), {0, 0, 0, 0}) : nullptr;
  if (!s) {
    if (poses) SDL_FreeSurface(poses);
    return nullptr;
  }
  // Copies colour and alpha unchanged. Blending onto the transparent black sheet would multiply
  // the colours by their alpha and darken the soft edges.
  SDL_SetSurfaceBlendMode(poses, SDL_BLENDMODE_NONE);
  for (int f = 1; f <= a.frames; ++f) {
    // Frames fill the sheet row by row. With 4 columns, frame 6 has i 5 and lands in the second
    // column of the second row.
    const int i = f - 1, left = (i % a.sheetColumns()) * a.frameWidth, top = (i / a.sheetColumns()) * a.frameHeight;
    SDL_Rect from{(i % sheetPoseCycle) * a.frameWidth, 0, a.frameWidth, a.frameHeight};
    SDL_Rect to{left, top, a.frameWidth, a.frameHeight};
    SDL_BlitSurface(poses, &from, s, &to);
  }
  SDL_FreeSurface(poses);
  return s;
}

bool writeSheet(const std::string& path, const SheetArt& a) { return saveAndFree(drawSheet(a), path); }

// The countdown: the digits 3, 2 and 1 in frames of 300 × 315, each with a
// spark at a different place on its rim.
static SDL_Surface* drawCountdownSheet() {
  const int fw = 300, fh = 315;
  SDL_Surface* s = newSurface(fw * 3, fh, {0, 0, 0, 0});
  if (!s) return nullptr;
  const Rgba colours[] = {{240, 80, 60, 255}, {250, 160, 40, 255}, {250, 210, 50, 255}};
  for (int f = 0; f < 3; ++f) {
    // The star reaches 142 from the centre in a frame 300 wide, so it ends 8 pixels short of the
    // neighbouring digit's frame.
    const float cx = f * fw + fw / 2.0f, cy = fh / 2.0f, r = 130;
    fillStar(s, cx, cy, r + 12, r - 8, 16, shade(colours[f], 0.7f), f * 0.2f);
    fillCircle(s, cx, cy, r - 10, colours[f]);
    strokeRing(s, cx, cy, r - 22, 6, {255, 255, 255, 160});
    drawText(s, std::to_string(3 - f), 190, cx, cy + 4, {255, 255, 255, 255}, {90, 40, 20, 255}, 6);
    // Starts at the top and moves on a third of a turn per digit, clockwise since y points down:
    // top for 3, lower right for 2, lower left for 1. Radius r - 22 puts the spark on the middle
    // of the white ring.
    const float a = -std::numbers::pi_v<float> / 2 + f * 2 * std::numbers::pi_v<float> / 3;
    fillCircle(s, cx + std::cos(a) * (r - 22), cy + std::sin(a) * (r - 22), 14, {255, 255, 255, 255});
  }
  return s;
}

// The whole hand is painted twice, first 5 wider in the dark colour and then at its real size in
// skin. That leaves a 2.5 pixel line around the joined shape and none where finger, thumb and palm
// overlap. The blue cuff then covers the skin-coloured one.
void paintHand(SDL_Surface* s, float ox, float oy) {
  const Rgba skin{255, 214, 176, 255}, line{120, 70, 40, 255};
  auto hand = [&](float grow, Rgba c) {
    strokeLine(s, ox + 4, oy + 4, ox + 26, oy + 44, 19 + grow, c);        // finger
    strokeLine(s, ox + 44, oy + 42, ox + 16, oy + 52, 17 + grow, c);      // thumb
    fillRoundRect(s, ox + 18 - grow / 2, oy + 36 - grow / 2, 52 + grow, 50 + grow, 18, c);  // palm
    fillRoundRect(s, ox + 40 - grow / 2, oy + 78 - grow / 2, 32 + grow, 8 + grow, 4, c);     // cuff
  };
  hand(5, line);
  hand(0, skin);
  fillRoundRect(s, ox + 40, oy + 78, 32, 8, 4, {90, 150, 230, 255});
}

// The tap hint: a pointing hand whose fingertip is at 0.24 of the width and
// 0.275 of the height; frame 1 lifted, frame 2 pressed with a ripple.
static SDL_Surface* drawHandSheet() {
  const int fw = 113, fh = 120;
  SDL_Surface* s = newSurface(fw * 2, fh, {0, 0, 0, 0});
  if (!s) return nullptr;
  for (int f = 0; f < 2; ++f) {
    const float tipX = f * fw + fw * 0.24f, tipY = fh * 0.275f;
    // Shifts the lifted hand right and down, away from the tip it points at. The hand reaches 74.5
    // right of its origin, so frame 1 ends at about 27 + 7 + 74.5 = 108.6 and stays inside its 113
    // pixels.
    const float lift = f == 0 ? 7.0f : 0.0f;
    if (f == 1) {
      strokeRing(s, tipX, tipY, 14, 3, {255, 255, 255, 230});
      strokeRing(s, tipX, tipY, 24, 2, {255, 255, 255, 150});
    }
    paintHand(s, tipX + lift, tipY + lift);
  }
  return s;
}

SDL_Surface* drawLabelButton(int w, int h, const std::string& label, Rgba fill) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float r = h * 0.4f;
  // The face ends at h - 6 while this darker shape goes on to h, which shows as a 6 pixel edge
  // under the button. The label is centred by h - 6 for the same reason, so it sits on the face
  // and not on the whole picture.
  fillRoundRect(s, 2, 6, w - 4.0f, h - 6.0f, r, shade(fill, 0.55f));  // the button's edge below it
  panel(s, 2, 2, w - 4.0f, h - 8.0f, r, fill, shade(fill, 0.7f), 4);
  fillRoundRect(s, 12, 8, w - 24.0f, (h - 8) * 0.35f, r * 0.6f, {255, 255, 255, 70});  // shine
  drawText(s, label, h * 0.45f, w / 2.0f, (h - 6) / 2.0f, {255, 255, 255, 255}, shade(fill, 0.4f), 3, w - 24.0f);
  return s;
}

// The round close button: a white cross on red.
static SDL_Surface* drawCloseButton(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The 2 pixels taken off the radius make room for the dark disc below, which is moved down by 2.
  // At size 84 the radius is 40 and that disc ends exactly at 42 + 2 + 40 = 84.
  const float c = size / 2.0f, r = size / 2.0f - 2;
  fillCircle(s, c, c + 2, r, {120, 20, 20, 255});
  fillCircle(s, c, c, r, {255, 255, 255, 255});
  fillCircle(s, c, c, r - 5, {225, 50, 50, 255});
  const float d = r * 0.38f;
  strokeLine(s, c - d, c - d, c + d, c + d, size * 0.12f, {255, 255, 255, 255});
  strokeLine(s, c - d, c + d, c + d, c - d, size * 0.12f, {255, 255, 255, 255});
  return s;
}

// The gate's full-screen background: sky, sun, clouds and hills.
static SDL_Surface* drawMenuBackground(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 255});
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / h;
    fillRect(s, 0, y, w, 1,
             {static_cast<uint8_t>(70 + 90 * t), static_cast<uint8_t>(150 + 60 * t), static_cast<uint8_t>(235 + 15 * t), 255});
  }
  // Sun and clouds stay near the top edge, clear of the texts laid over it.
  fillCircle(s, w * 0.88f, h * 0.1f, h * 0.07f, {255, 230, 120, 255});
  for (float cx : {0.12f, 0.42f, 0.68f}) {
    const float x = w * cx, y = h * 0.07f;
    // Three overlapping discs make a cloud; the comparison counts as 1 for the middle one and
    // lifts it a little above its neighbours.
    for (float dx : {-1.0f, 0.0f, 1.0f}) fillCircle(s, x + dx * h * 0.04f, y - (dx == 0) * h * 0.015f, h * 0.035f, {255, 255, 255, 255});
  }
  // Both hills are discs centred below the picture, and their tops meet the same height: 1.25 -
  // 0.6 and 1.3 - 0.65 are both 0.65 of h. The ground strip comes last and covers the gaps between
  // them.
  fillCircle(s, w * 0.2f, h * 1.25f, h * 0.6f, {110, 200, 110, 255});
  fillCircle(s, w * 0.8f, h * 1.3f, h * 0.65f, {90, 185, 100, 255});
  fillRect(s, 0, static_cast<int>(h * 0.88f), w, h - static_cast<int>(h * 0.88f), {80, 170, 90, 255});
  return s;
}

// The characters at the bottom of the gate: four of the pets, two on each
// side, so the middle stays free for the question.
static SDL_Surface* drawMenuCharacters(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const char* pets[] = {"pet.WOBBET29", "pet.WOBBET60", "pet.WOBBET42", "pet.WOBBET30"};
  for (int i = 0; i < 4; ++i) {
    const int side = static_cast<int>(h * 0.8f);
    SDL_Surface* art = drawClipArt(pets[i], side, side);
    // One drawing that can't be made fails the whole picture, so the half-filled surface is
    // released before returning.
    if (!art) {
      SDL_FreeSurface(s);
      return nullptr;
    }
    // The centres are at 0.09, 0.27, 0.73 and 0.91 of the width. At 960 by 220 a pet is 176 wide,
    // which leaves about 347 to 613 free in the middle.
    const float cx = w * (i < 2 ? 0.09f + i * 0.18f : 0.73f + (i - 2) * 0.18f);
    fillRoundRect(s, cx - side * 0.35f, h - 14.0f, side * 0.7f, 10, 5, {0, 0, 0, 40});
    blitScaled(art, s, cx, h - side / 2.0f - 6, 1, 1);
    SDL_FreeSurface(art);
  }
  return s;
}

// "GO!" on a green badge.
static SDL_Surface* drawGoBadge(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  fillStar(s, w / 2.0f, h / 2.0f, h * 0.5f, h * 0.42f, 18, {30, 130, 50, 255});
  panel(s, w * 0.08f, h * 0.18f, w * 0.84f, h * 0.64f, h * 0.25f, {70, 200, 90, 255}, {255, 255, 255, 255}, 6);
  drawText(s, "GO!", h * 0.42f, w / 2.0f, h / 2.0f, {255, 255, 255, 255}, {20, 90, 30, 255}, 5, w * 0.75f);
  return s;
}

// ---------------------------------------------------------------------------
// Progress bar parts.

static SDL_Surface* drawBarTrack(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  // A corner radius of half the height makes both ends of the track round.
  if (s) panel(s, 0, 0, static_cast<float>(w), static_cast<float>(h), h / 2.0f, {70, 60, 90, 255}, {240, 240, 250, 255}, 4);
  return s;
}

static SDL_Surface* drawBarSegment(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  fillRoundRect(s, 1, 1, w - 2.0f, h - 2.0f, h * 0.3f, {60, 190, 90, 255});
  fillRoundRect(s, 3, 3, w - 6.0f, h * 0.35f, h * 0.15f, {170, 240, 170, 255});
  return s;
}

// An end blip of the bar: a disc with its number ("0" empty, "5" full).
static SDL_Surface* drawBlip(int size, const std::string& text, Rgba fill) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f;
  fillCircle(s, c, c, c - 1, {255, 255, 255, 255});
  fillCircle(s, c, c, c - 4, fill);
  drawText(s, text, size * 0.55f, c, c, {255, 255, 255, 255}, shade(fill, 0.45f), 2);
  return s;
}

// ---------------------------------------------------------------------------
// Particle textures: white or light, so the emitter's colours tint them.

static SDL_Surface* drawSoftParticle(int size) {
  // The clear pixels are white with alpha 0 rather than black, so a texture filter mixing them
  // into the soft rim adds no dark fringe. The other particle textures start the same way.
  SDL_Surface* s = newSurface(size, size, {255, 255, 255, 0});
  if (s) softDisc(s, size / 2.0f, size / 2.0f, size / 2.0f, {255, 255, 255, 255}, 0.1f);
  return s;
}

static SDL_Surface* drawStarParticle(int size, int points = 5, float inner = 0.2f) {
  SDL_Surface* s = newSurface(size, size, {255, 255, 255, 0});
  // inner is a share of the whole size, not of the outer radius: at size 64 the tips reach 31 and
  // the default notches lie at 12.8. The four-pointed star with 0.1 has them at 6.4, which makes
  // thin rays.
  if (s) fillStar(s, size / 2.0f, size / 2.0f, size / 2.0f - 1, size * inner, points, {255, 255, 255, 255});
  return s;
}

static SDL_Surface* drawDropParticle(int size) {
  SDL_Surface* s = newSurface(size, size, {255, 255, 255, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f;
  fillCircle(s, c, size * 0.62f, size * 0.34f, {255, 255, 255, 255});
  // The stroke runs on into the disc, whose top is at 0.28 of the size, so the tip and the round
  // part join without a gap.
  strokeLine(s, c, size * 0.12f, c, size * 0.5f, size * 0.28f, {255, 255, 255, 255});
  return s;
}

static SDL_Surface* drawBubbleParticle(int size) {
  SDL_Surface* s = newSurface(size, size, {255, 255, 255, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f;
  fillCircle(s, c, c, c - 2, {255, 255, 255, 50});
  strokeRing(s, c, c, c - 3, 3, {255, 255, 255, 230});
  fillCircle(s, c * 0.65f, c * 0.65f, size * 0.1f, {255, 255, 255, 240});
  return s;
}

// A letter particle (the sleeping pet's "z", the berry puzzle's question marks).
static SDL_Surface* drawLetterParticle(int size, const std::string& letter, Rgba fill) {
  SDL_Surface* s = newSurface(size, size, {255, 255, 255, 0});
  if (s) drawText(s, letter, size * 0.8f, size / 2.0f, size / 2.0f, fill, shade(fill, 0.45f), std::max(1, size / 24));
  return s;
}

// The particle parameter files; each names its texture in the same folder.
struct ParticleFile {
  std::string name;
  nlohmann::json params;
};

// The nested braces become a JSON object because each inner pair starts with a string; one entry
// of another form would turn the whole list into an array. A textureFileName must match a picture
// that writeComponentArt puts into the particle folder.
static std::vector<ParticleFile> particleFiles() {
  using J = nlohmann::json;
  return {
      // A short burst of glowing sparks (score tracks and the challenge
      // screen start it and never stop it; tracing and dragons override it).
      {"lava_flow.json",
       J{{"emitterType", 0}, {"maxParticles", 60}, {"duration", 0.6}, {"angle", 90}, {"angleVariance", 180},
         {"speed", 140}, {"speedVariance", 40}, {"particleLifespan", 0.9}, {"particleLifespanVariance", 0.3},
         {"startParticleSize", 28}, {"startParticleSizeVariance", 8}, {"finishParticleSize", 6},
         {"startColorRed", 1}, {"startColorGreen", 0.45}, {"startColorBlue", 0.1}, {"startColorAlpha", 0.9},
         {"startColorVarianceGreen", 0.2}, {"finishColorRed", 1}, {"finishColorGreen", 0.9}, {"finishColorBlue", 0.3},
         {"finishColorAlpha", 0}, {"sourcePositionVariancex", 8}, {"sourcePositionVariancey", 8},
         {"gravityx", 0}, {"gravityy", -120}, {"tangentialAcceleration", 0}, {"tangentialAccelVariance", 30},
         {"blendFuncSource", 770}, {"blendFuncDestination", 1}, {"textureFileName", "lava_particle.png"}}},
      // A burst of spinning gold stars that fall (result screens; the room
      // intro shortens it).
      {"star.json",
       J{{"emitterType", 0}, {"maxParticles", 80}, {"duration", 1.5}, {"angle", 90}, {"angleVariance", 180},
         {"speed", 220}, {"speedVariance", 60}, {"particleLifespan", 1.4}, {"particleLifespanVariance", 0.3},
         {"startParticleSize", 40}, {"startParticleSizeVariance", 10}, {"finishParticleSize", 14},
         {"startColorRed", 1}, {"startColorGreen", 0.85}, {"startColorBlue", 0.2}, {"startColorAlpha", 1},
         {"startColorVarianceRed", 0}, {"startColorVarianceGreen", 0.15}, {"finishColorRed", 1},
         {"finishColorGreen", 1}, {"finishColorBlue", 0.6}, {"finishColorAlpha", 0}, {"rotationStart", 0},
         {"rotationStartVariance", 180}, {"rotationEnd", 360}, {"rotationEndVariance", 180}, {"gravityx", 0},
         {"gravityy", -300}, {"blendFuncSource", 770}, {"blendFuncDestination", 771},
         {"textureFileName", "star.png"}}},
      // Falling drops over the width of a cloud (the balloon game's rain).
      {"water_fountain.json",
       J{{"emitterType", 0}, {"maxParticles", 160}, {"duration", -1}, {"angle", 265}, {"angleVariance", 3},
         {"speed", 380}, {"speedVariance", 60}, {"particleLifespan", 1.2}, {"particleLifespanVariance", 0.2},
         {"startParticleSize", 18}, {"startParticleSizeVariance", 4}, {"finishParticleSize", 18},
         {"startColorRed", 0.55}, {"startColorGreen", 0.75}, {"startColorBlue", 1}, {"startColorAlpha", 0.9},
         {"finishColorRed", 0.55}, {"finishColorGreen", 0.75}, {"finishColorBlue", 1}, {"finishColorAlpha", 0.3},
         {"sourcePositionVariancex", 80}, {"gravityx", 0}, {"gravityy", -200}, {"blendFuncSource", 770},
         {"blendFuncDestination", 771}, {"textureFileName", "drop.png"}}},
      // Twinkling stars around the dragon while a special balloon's magic lasts.
      {"wdemitter.json",
       J{{"emitterType", 0}, {"maxParticles", 80}, {"duration", -1}, {"angle", 90}, {"angleVariance", 180},
         {"speed", 90}, {"speedVariance", 30}, {"particleLifespan", 1}, {"particleLifespanVariance", 0.3},
         {"startParticleSize", 30}, {"startParticleSizeVariance", 10}, {"finishParticleSize", 8},
         {"startColorRed", 1}, {"startColorGreen", 0.9}, {"startColorBlue", 0.4}, {"startColorAlpha", 1},
         {"startColorVarianceGreen", 0.1}, {"finishColorRed", 1}, {"finishColorGreen", 1}, {"finishColorBlue", 1},
         {"finishColorAlpha", 0}, {"sourcePositionVariancex", 60}, {"sourcePositionVariancey", 60},
         {"rotationStart", 0}, {"rotationStartVariance", 180}, {"rotationEnd", 360}, {"gravityx", 0},
         {"gravityy", 0}, {"blendFuncSource", 770}, {"blendFuncDestination", 1}, {"textureFileName", "star.png"}}},
      // Slow bubbles that wander up and fade (the pet room).
      {"bubbles.json",
       J{{"emitterType", 0}, {"maxParticles", 30}, {"duration", -1}, {"angle", 90}, {"angleVariance", 20},
         {"speed", 45}, {"speedVariance", 15}, {"particleLifespan", 3}, {"particleLifespanVariance", 0.8},
         {"startParticleSize", 36}, {"startParticleSizeVariance", 14}, {"finishParticleSize", 48},
         {"startColorRed", 0.85}, {"startColorGreen", 0.95}, {"startColorBlue", 1}, {"startColorAlpha", 0.9},
         {"finishColorRed", 1}, {"finishColorGreen", 1}, {"finishColorBlue", 1}, {"finishColorAlpha", 0},
         {"sourcePositionVariancex", 30}, {"gravityx", 0}, {"gravityy", 10}, {"tangentialAccelVariance", 20},
         {"blendFuncSource", 770}, {"blendFuncDestination", 771}, {"textureFileName", "bubble.png"}}},
  };
}

// ---------------------------------------------------------------------------
// Writing everything.

// Question-mark colours of the berry puzzle's particles "qmark1.png" to "qmark6.png".
static const std::vector<Rgba>& questionMarkColours() {
  static const std::vector<Rgba> c = {{240, 90, 90, 255},  {250, 170, 50, 255}, {240, 220, 60, 255},
                                      {90, 200, 110, 255}, {90, 160, 240, 255}, {190, 110, 230, 255}};
  return c;
}

bool writeComponentArt(const std::string& res) {
  const Constants& c = constants();
  const auto& d = c.assetsDir;
  bool ok = true;
  // The save stands before "&& ok" so it runs even after an earlier failure: the remaining files
  // are still written, and one failure makes the final result false. Names are appended straight
  // to the folder constants, which must bring their own separator.
  auto put = [&](SDL_Surface* s, const std::string& rel) { ok = saveAndFree(s, res + "/" + rel) && ok; };
  put(drawCloseButton(84), d.general + "close_btn-2.png");
  put(drawLabelButton(260, 90, "Submit", {60, 180, 80, 255}), d.general + "submit-btn.png");
  put(drawMenuBackground(1280, 720), d.menu + "BG.png");
  put(drawMenuCharacters(960, 220), d.menu + "BG-Chars.png");
  put(drawCountdownSheet(), d.game + "countdown.png");
  put(drawGoBadge(340, 220), d.game + "countdown_go.png");
  put(drawBarTrack(600, 44), d.learningSettings + "Bar.png");
  put(drawBarSegment(36, 26), d.learningSettings + "Bar-Progress.png");
  put(drawBlip(38, "0", {140, 150, 170, 255}), d.challenges + "Blip0.png");
  put(drawBlip(38, "5", {240, 180, 30, 255}), d.challenges + "Blip5.png");

  const std::string particles = d.particles;
  put(drawSoftParticle(64), particles + "lava_particle.png");
  put(drawStarParticle(64), particles + "star.png");
  put(drawStarParticle(64, 4, 0.1f), particles + "star2.png");  // a sparkle
  put(drawDropParticle(32), particles + "drop.png");
  put(drawBubbleParticle(64), particles + "bubble.png");
  put(drawLetterParticle(64, "z", {255, 255, 255, 255}), particles + "z.png");
  // The colour list sets how many files there are, and the numbers in the names start at 1, so
  // index 0 becomes "qmark1.png".
  for (size_t i = 0; i < questionMarkColours().size(); ++i)
    put(drawLetterParticle(96, "?", questionMarkColours()[i]), particles + "qmark" + std::to_string(i + 1) + ".png");
  for (const ParticleFile& f : particleFiles())
    ok = writeText(res + "/" + particles + f.name, f.params.dump(2) + "\n") && ok;
  return ok;
}

// Writes the tap hint below workDir and returns its entry, the relative path first and the file on
// disk second. ok is only ever lowered, so the caller sets it to true beforehand and checks it
// afterwards: the entry comes back even when the save failed.
std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string& workDir, bool& ok) {
  const std::string rel = constants().docPath.sprites + "tap_tap.png";
  const std::string file = workDir + "/" + rel;
  ok = saveAndFree(drawHandSheet(), file) && ok;
  return {{rel, file}};
}

}  // namespace demo
