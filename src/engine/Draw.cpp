// Drawing of the display objects. `parentAlpha` is the product of the
// ancestors' alpha; each object multiplies in its own. Nothing here allocates
// once the caches are warm.
#include <cmath>

#include "engine/Display.h"
#include "engine/Render.h"

namespace eng {

namespace {
constexpr float pi = 3.14159265358979f;

// The clamp runs at each level, so an own alpha above 1 can undo an ancestor's fade: 0.5 times 4
// gives 1, not 2.
float ownAlpha(const DisplayObject& o, float parentAlpha) {
  const float a = parentAlpha * o.alpha;
  return a > 0 ? (a < 1 ? a : 1) : 0;  // NaN draws nothing
}

// Appends without clearing, so `out` must come in empty: paintShape takes every point in the
// vector as the outline.
void boxOutline(std::vector<Vec2>& out, const Bounds& b) {
  out.push_back({b.xMin, b.yMin});
  out.push_back({b.xMax, b.yMin});
  out.push_back({b.xMax, b.yMax});
  out.push_back({b.xMin, b.yMax});
}

// Upright shapes are filled as boxes or kept pictures; others as triangles.
void paintShape(const Shape& s, DrawContext& ctx, const Affine& m, const std::vector<Vec2>& pts, const Bounds& box,
                float a, DrawContext::Outline outline, float radius) {
  const int n = static_cast<int>(pts.size());
  // True means fill and stroke are both done. Otherwise the stroke has to follow the fill, since
  // it is painted over the fill's edge.
  if (ctx.fillUpright(m, outline, pts.data(), n, box, radius, s.fill, s.strokeWidth, s.strokeColor, a)) return;
  ctx.fillConvex(m, pts.data(), n, box, s.fill, a);
  if (s.strokeWidth > 0) ctx.strokeConvex(m, pts.data(), n, s.strokeWidth, s.strokeColor, a);
}
}  // namespace

void DisplayObject::draw(DrawContext&, const Affine&, float) const {}

void Group::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0) return;
  // This return skips popClip, so only a pushClip that returned true is popped.
  if (clipsChildren && !ctx.pushClip(toContent, clipBox)) return;
  for (const auto& child : children_) {
    // The child's own draw tests this again; asking here saves computing its transform. The
    // negated comparison also skips a NaN alpha.
    if (!child->isVisible || !(child->alpha > 0)) continue;
    child->draw(ctx, toContent * child->localTransform(), a);
  }
  if (clipsChildren) ctx.popClip();
}

void Rect::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0) return;
  const Bounds box = localBounds();
  std::vector<Vec2>& pts = ctx.outline();
  boxOutline(pts, box);
  paintShape(*this, ctx, toContent, pts, box, a, DrawContext::Outline::Box, 0);
}

void RoundedRect::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0) return;
  const Bounds box = localBounds();
  // Limits the radius to half the shorter side so that the arcs cannot overlap: a 100 x 40 box
  // with radius 30 gets 20. A negative or NaN radius becomes 0 and takes the plain box path.
  const float r = std::fmin(std::fmax(cornerRadius, 0.f), std::fmin(box.width(), box.height()) / 2);
  std::vector<Vec2>& pts = ctx.outline();
  if (!(r > 0)) {
    boxOutline(pts, box);
  } else {
    const int seg = ctx.arcSegments(toContent, r, pi / 2);
    // Corners clockwise on screen from the top left; each arc runs a quarter turn.
    const Vec2 centres[4] = {{box.xMin + r, box.yMin + r},
                             {box.xMax - r, box.yMin + r},
                             {box.xMax - r, box.yMax - r},
                             {box.xMin + r, box.yMax - r}};
    for (int c = 0; c < 4; ++c) {
      // With y growing downward, the first arc runs from the left side (pi) to the top (3 pi / 2),
      // and each next corner starts where the last one stopped.
      const float start = pi + c * (pi / 2);
      // Both ends of each arc are included, and the straight sides are the gaps between arcs. When
      // r is half a side, neighbouring arcs meet and the outline holds the same point twice.
      for (int i = 0; i <= seg; ++i) {
        const float t = start + (pi / 2) * i / seg;
        pts.push_back({centres[c].x + r * std::cos(t), centres[c].y + r * std::sin(t)});
      }
    }
  }
  paintShape(*this, ctx, toContent, pts, box, a, r > 0 ? DrawContext::Outline::Rounded : DrawContext::Outline::Box, r);
}

void Circle::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0 || !(radius > 0)) return;
  const Bounds box = localBounds();
  const float cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
  // A multiple of four puts points on the four extremes, so the outline touches its box.
  const int seg = 4 * ctx.arcSegments(toContent, radius, pi / 2);
  std::vector<Vec2>& pts = ctx.outline();
  // Stops short of the full turn, which would repeat the first point.
  for (int i = 0; i < seg; ++i) {
    const float t = 2 * pi * i / seg;
    pts.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
  }
  paintShape(*this, ctx, toContent, pts, box, a, DrawContext::Outline::Ellipse, radius);
}

void Image::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0) return;
  if (maskPath.empty() && !grayscale) {
    const DrawContext::Texture t = ctx.image(path_);
    // Remembered for paintsBoxOpaque in DrawList.cpp. The list is built before it is drawn, so a
    // value learnt here counts from the next build on. Without a texture the earlier value stays.
    if (t.tex) pictureOpaque = t.opaque ? 1 : 0;
    ctx.drawTexture(t, toContent, localBounds(), tint, a);
  } else
    ctx.drawPicture(*this, path_, {}, grayscale, toContent, localBounds(), tint, a);
}

void Text::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  const float a = ownAlpha(*this, parentAlpha);
  if (!isVisible || a <= 0 || text_.empty()) return;
  ctx.drawTexture(ctx.text(*this), toContent, localBounds(), style_.color, a);
}

}  // namespace eng
