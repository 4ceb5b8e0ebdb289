/*
 * Draws objects into a pixel layer in two steps: a software renderer paints the object onto a
 * cleared part of a scratch surface, then blendPixel merges that part into the layer, covering or
 * erasing. Both surfaces are made by the first drawInto, and until then the canvas shows nothing
 * and alphaAt gives 0. On screen, draw hands the layer to the render cache together with the
 * counter that invalidate raises.
 */
#include "engine/SnapshotCanvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Render.h"

namespace eng {

namespace {
constexpr Uint32 layerFormat = SDL_PIXELFORMAT_ARGB8888;

// The pitch counts bytes and may exceed four times the width, so the step is taken on a byte
// pointer before the cast.
Uint32* row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// The scratch holds colour already multiplied by alpha (it was blended onto
// transparent black); the layer keeps plain colour.
void blendPixel(Uint32& dst, Uint32 src, SnapshotCanvas::Blend blend) {
  const Uint32 sa = src >> 24;
  if (sa == 0) return;
  const Uint32 da = dst >> 24;
  if (blend == SnapshotCanvas::Blend::Erase) {
    // Adding 127 rounds to nearest: alpha 200 under a source alpha of 128 becomes (200 * 127 +
    // 127) / 255 = 100. The colour bits stay, only the alpha fades.
    const Uint32 a = (da * (255 - sa) + 127) / 255;
    dst = (a << 24) | (dst & 0x00ffffff);
    return;
  }
  // Plain "over": out = src + dst * (1 - sa), in premultiplied terms.
  const Uint32 outA = sa + (da * (255 - sa) + 127) / 255;
  Uint32 out = outA << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Uint32 sc = (src >> shift) & 0xff;                       // premultiplied
    const Uint32 dc = (((dst >> shift) & 0xff) * da + 127) / 255;  // to premultiplied
    const Uint32 c = sc + (dc * (255 - sa) + 127) / 255;           // premultiplied result
    // Divides the alpha out again. A source of alpha 128 and premultiplied 64 on an empty pixel
    // gives outA 128 and c 64, stored as (64 * 255 + 64) / 128 = 128. The cap holds back rounding
    // that would pass 255 and spill into the next channel.
    const Uint32 plain = outA ? std::min<Uint32>(255, (c * 255 + outA / 2) / outA) : 0;
    out |= plain << shift;
  }
  dst = out;
}
}  // namespace

SnapshotCanvas::SnapshotCanvas(float w, float h, float pixelsPerUnit)
    : w_(std::max(w, 0.f)), h_(std::max(h, 0.f)), ppu_(pixelsPerUnit > 0 ? pixelsPerUnit : 1) {}

SnapshotCanvas::~SnapshotCanvas() {
  // The renderer draws into scratch_, so it has to go before that surface is freed.
  if (scratchRenderer_) {
    releaseRenderer(scratchRenderer_);
    SDL_DestroyRenderer(scratchRenderer_);
  }
  if (scratch_) SDL_FreeSurface(scratch_);
  if (layer_) SDL_FreeSurface(layer_);
}

// The anchor is a fraction of the size: 200 wide with anchorX 0.5 spans -100 to 100.
Bounds SnapshotCanvas::localBounds() const {
  return {-anchorX * w_, -anchorY * h_, (1 - anchorX) * w_, (1 - anchorY) * h_};
}

bool SnapshotCanvas::ensureLayer() {
  if (layer_) return true;
  // Rounded up so that a part unit keeps its pixels: 10.5 units at 1 pixel a unit make 11.
  const int pw = static_cast<int>(std::ceil(w_ * ppu_)), ph = static_cast<int>(std::ceil(h_ * ppu_));
  if (pw <= 0 || ph <= 0) return false;
  layer_ = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, layerFormat);
  scratch_ = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, layerFormat);
  if (scratch_) scratchRenderer_ = SDL_CreateSoftwareRenderer(scratch_);
  if (!layer_ || !scratch_ || !scratchRenderer_) {
    std::fprintf(stderr, "[display] cannot make a snapshot canvas of %d x %d: %s\n", pw, ph, SDL_GetError());
    return false;
  }
  SDL_FillRect(layer_, nullptr, 0);
  SDL_FillRect(scratch_, nullptr, 0);
  return true;
}

// The counter shown_ is not raised here, so the screen follows after the next invalidate.
void SnapshotCanvas::clear() {
  if (layer_) SDL_FillRect(layer_, nullptr, 0);
}

bool SnapshotCanvas::drawInto(const DisplayObject& obj, Blend blend) {
  if (!ensureLayer()) return false;
  // The object's box in layer pixels, so that only that much is drawn and blended.
  const Bounds box = localBounds();
  // Applied from right to left: the object is placed in canvas coordinates, the canvas's top-left
  // corner moves to 0, then units become pixels. With xMin -100 and 2 pixels a unit, x = 0 lands
  // on pixel 200.
  const Affine toLayer =
      Affine::scale(ppu_, ppu_) * Affine::translate(-box.xMin, -box.yMin) * obj.localTransform();
  const Bounds ob = obj.localBounds();
  Bounds px;
  bool first = true;
  // All four corners are needed, since a rotated object can have its extremes at any of them.
  for (Vec2 c :
       {Vec2{ob.xMin, ob.yMin}, Vec2{ob.xMax, ob.yMin}, Vec2{ob.xMin, ob.yMax}, Vec2{ob.xMax, ob.yMax}}) {
    const Vec2 p = toLayer.apply(c);
    if (first) px = {p.x, p.y, p.x, p.y};
    px.include(p);
    first = false;
  }
  // Must come before the casts below: turning NaN or infinity into an int is undefined.
  if (!std::isfinite(px.xMin) || !std::isfinite(px.yMin) || !std::isfinite(px.xMax) ||
      !std::isfinite(px.yMax))
    return false;
  // One pixel of margin leaves room for edges that fall between pixels; the max and min then keep
  // the rows and columns inside the layer.
  const int x0 = std::max(0, static_cast<int>(std::floor(px.xMin)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(px.yMin)) - 1);
  const int x1 = std::min(layer_->w, static_cast<int>(std::ceil(px.xMax)) + 1);
  const int y1 = std::min(layer_->h, static_cast<int>(std::ceil(px.yMax)) + 1);
  if (x0 >= x1 || y0 >= y1) return false;

  SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  // The renderer leaves its clip on the surface, which SDL_FillRect obeys.
  SDL_SetClipRect(scratch_, nullptr);
  // Old drawing may remain elsewhere in the scratch. It does no harm, as the clip and the blend
  // loop keep to this same rectangle.
  SDL_FillRect(scratch_, &r, 0);
  SDL_SetRenderDrawBlendMode(scratchRenderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(scratchRenderer_, &r);
  {
    // Own coordinates of the canvas stand in for content coordinates here.
    DrawContext ctx(scratchRenderer_, box.xMin, box.yMin, ppu_);
    obj.draw(ctx, obj.localTransform(), 1.f);
  }
  // SDL may hold draw calls back in a batch; without the flush the loop below could read pixels
  // not yet painted.
  SDL_RenderFlush(scratchRenderer_);
  SDL_RenderSetClipRect(scratchRenderer_, nullptr);
  for (int y = y0; y < y1; ++y) {
    Uint32* d = row(layer_, y);
    const Uint32* s = row(scratch_, y);
    for (int x = x0; x < x1; ++x) blendPixel(d[x], s[x], blend);
  }
  return true;
}

float SnapshotCanvas::alphaAt(float x, float y) const {
  if (!layer_) return 0;
  const Bounds box = localBounds();
  const float fx = (x - box.xMin) * ppu_, fy = (y - box.yMin) * ppu_;
  // Tested before the cast, which would turn -0.5 into pixel 0; the negated form also sends NaN
  // out.
  if (!(fx >= 0) || !(fy >= 0)) return 0;
  const int px = static_cast<int>(fx), py = static_cast<int>(fy);
  if (px >= layer_->w || py >= layer_->h) return 0;
  return static_cast<float>(row(layer_, py)[px] >> 24) / 255.f;
}

void SnapshotCanvas::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = std::clamp(parentAlpha * alpha, 0.f, 1.f);
  if (!isVisible || !(a > 0) || !layer_) return;
  ctx.drawTexture(ctx.surface(renderCache_, layer_, shown_), toContent, localBounds(), Color{}, a);
}

}  // namespace eng
