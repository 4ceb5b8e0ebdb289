/*
 * Flattens the stage tree into a list of its visible leaf objects and uses two such lists to
 * repaint only the pixels that differ between frames. FrameTracker::update builds the spare list,
 * compares it with the one last drawn, collects the differences as boxes and swaps the two. After
 * that drawn() is the new list, and its draw repaints the given boxes, leaving out objects hidden
 * by an opaque one above. Items keep plain pointers to the display objects, so a list may be drawn
 * only while those objects live.
 */
#include "engine/DrawList.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace eng {

// All four corners are needed because under rotation any of them can be the outermost: a 10 x 10
// box turned by 45 degrees needs one about 14.1 wide.
Bounds transformedBounds(const Affine& m, const Bounds& box) {
  const Vec2 p0 = m.apply({box.xMin, box.yMin});
  Bounds b{p0.x, p0.y, p0.x, p0.y};
  b.include(m.apply({box.xMax, box.yMin}));
  b.include(m.apply({box.xMin, box.yMax}));
  b.include(m.apply({box.xMax, box.yMax}));
  return b;
}

namespace {

// Has to agree with the function of the same name in Draw.cpp, which is applied again when the
// item is drawn; otherwise the list would drop or keep the wrong objects.
float ownAlpha(const DisplayObject& o, float parentAlpha) {
  const float a = parentAlpha * o.alpha;
  return a > 0 ? (a < 1 ? a : 1) : 0;  // NaN draws nothing
}

// Asked before a box is turned into pixels: std::clamp lets NaN through, and converting NaN to int
// is undefined.
bool finiteBox(const Bounds& b) {
  return std::isfinite(b.xMin) && std::isfinite(b.yMin) && std::isfinite(b.xMax) && std::isfinite(b.yMax);
}


// The limit leaves room in an int for the margins and for the width between two extreme edges,
// about 2e9.
int clampToInt(double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

// Every pixel the box may reach, with a margin for filtering and the
// renderers' rounding.
PixelBox outerBox(const Bounds& b) {
  constexpr int margin = 2;
  // For example, 10.3 to 20.2 becomes 8 to 23.
  return {clampToInt(std::floor(b.xMin)) - margin, clampToInt(std::floor(b.yMin)) - margin,
          clampToInt(std::ceil(b.xMax)) + margin, clampToInt(std::ceil(b.yMax)) + margin};
}

// The pixels the box surely covers whole.
PixelBox innerBox(const Bounds& b) {
  // Rounds inward: 10.3 to 20.2 becomes 12 to 19. A small box comes out inverted, which PixelBox
  // counts as empty.
  return {clampToInt(std::ceil(b.xMin)) + 1, clampToInt(std::ceil(b.yMin)) + 1, clampToInt(std::floor(b.xMax)) - 1,
          clampToInt(std::floor(b.yMax)) - 1};
}

// Only without rotation or skew does a shape fill the box around its transformed corners. Mirrored
// transforms are turned down too.
bool axisAligned(const Affine& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

// Whether the object paints every pixel of its box opaquely at full alpha.
bool paintsBoxOpaque(const DisplayObject& o) {
  // Compares exact types, since a derived class may draw something else. The cast relies on
  // RoundedRect deriving from Rect.
  if (typeid(o) == typeid(Rect) || typeid(o) == typeid(RoundedRect)) {
    const auto& r = static_cast<const Rect&>(o);
    if (typeid(o) == typeid(RoundedRect) && static_cast<const RoundedRect&>(o).cornerRadius > 0) return false;
    return r.fill.kind == Fill::Kind::Solid && r.fill.color.a >= 1 &&
           (r.strokeWidth <= 0 || r.strokeColor.a >= 1);
  }
  if (typeid(o) == typeid(Image)) {
    const auto& im = static_cast<const Image&>(o);
    return im.pictureOpaque == 1 && im.tint.a >= 1 && im.maskPath.empty();
  }
  return false;
}

}  // namespace

void DrawList::build(const Engine& engine) {
  originX = engine.screenOriginX();
  originY = engine.screenOriginY();
  pixelsPerUnit = engine.pixelsPerUnit();
  screen_ = {0, 0, engine.pixelWidth(), engine.pixelHeight()};
  items_.clear();
  covers_.clear();
  // The cast serves only to call stage(); the tree is read, not changed.
  const Group& stage = const_cast<Engine&>(engine).stage();
  if (stage.isVisible) collect(stage, stage.localTransform(), 1.f, screen_);
}

// Walks depth first. Groups add no item of their own but hand their transform, alpha and clip
// down, so the order of items_ is the painting order.
void DrawList::collect(const DisplayObject& o, const Affine& toContent, float parentAlpha, const PixelBox& clip) {
  if (!o.isVisible || !(o.alpha > 0)) return;
  const float a = ownAlpha(o, parentAlpha);
  if (a <= 0) return;
  // Shifts by the origin, then scales: with origin 100 and 2 pixels per unit, content x 110 lands
  // on pixel 20.
  const Affine toPixels = Affine{pixelsPerUnit, 0, 0, pixelsPerUnit, -originX * pixelsPerUnit,
                                 -originY * pixelsPerUnit} *
                          toContent;
  if (o.isGroup()) {
    const auto& g = static_cast<const Group&>(o);
    PixelBox inner = clip;
    if (g.clipsChildren) {
      // As DrawContext::pushClip has it: rounded to the nearest pixel edges.
      const Bounds b = transformedBounds(toPixels, g.clipBox);
      if (!finiteBox(b)) return;
      inner = clip.intersect({clampToInt(std::lround(b.xMin)), clampToInt(std::lround(b.yMin)),
                              clampToInt(std::lround(b.xMax)), clampToInt(std::lround(b.yMax))});
      if (inner.empty()) return;
    }
    for (const auto& child : g.children()) {
      if (!child->isVisible || !(child->alpha > 0)) continue;
      collect(*child, toContent * child->localTransform(), a, inner);
    }
    return;
  }
  DrawItem it;
  it.obj = &o;
  it.toContent = toContent;
  // The parent's alpha, not `a`: the object's draw multiplies in its own, and storing `a` would
  // apply it twice.
  it.parentAlpha = parentAlpha;
  it.clip = clip;
  const Bounds reach = transformedBounds(toPixels, o.drawnBounds());
  // What cannot be placed may draw anywhere: a change to it repaints all.
  it.box = finiteBox(reach) ? clip.intersect(outerBox(reach)) : clip;
  if (a >= 1 && axisAligned(toPixels) && paintsBoxOpaque(o)) {
    const Bounds own = transformedBounds(toPixels, o.localBounds());
    if (finiteBox(own)) it.cover = clip.intersect(innerBox(own));
  }
  // The hash decides what counts as changed. A new property that alters an object's pixels has to
  // be added here or in drawState, or update may leave the old pixels standing.
  scratch_.clear();
  scratch_.add(toContent);
  scratch_.add(parentAlpha);
  scratch_.add(clip);
  scratch_.add(o.alpha);
  scratch_.add(o.anchorX);
  scratch_.add(o.anchorY);
  scratch_.add(o.maskPath);
  // Without a mask its placement is left out, so changing it then damages nothing.
  if (!o.maskPath.empty()) {
    scratch_.add(o.maskX);
    scratch_.add(o.maskY);
    scratch_.add(o.maskScaleX);
    scratch_.add(o.maskScaleY);
  }
  o.drawState(scratch_);
  it.hash = scratch_.hash();
  // Taken before the push, so the size is this item's index. The indices in covers_ therefore
  // ascend, which the backward searches in drawArea rely on.
  if (!it.cover.empty()) covers_.push_back(static_cast<int>(items_.size()));
  items_.push_back(it);
}

void DrawList::draw(SDL_Renderer* renderer, const std::vector<PixelBox>* areas) const {
  // Untextured geometry takes the draw blend mode: translucent fills must
  // blend in a window's renderer as they do in the software one.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  if (!areas) {
    drawArea(renderer, screen_);
  } else {
    for (const PixelBox& a : *areas) {
      const PixelBox r = a.intersect(screen_);
      if (!r.empty()) drawArea(renderer, r);
    }
  }
  // Lifts the last clip so that later drawing is not confined to it.
  SDL_RenderSetClipRect(renderer, nullptr);
}

void DrawList::drawArea(SDL_Renderer* renderer, const PixelBox& area) const {
  DrawContext ctx(renderer, originX, originY, pixelsPerUnit);
  ctx.clearClips();
  // The topmost object that covers the whole area hides all below it.
  size_t first = 0;
  bool covered = false;
  for (size_t k = covers_.size(); k-- > 0;) {
    if (items_[covers_[k]].cover.contains(area)) {
      first = static_cast<size_t>(covers_[k]);
      covered = true;
      break;
    }
  }
  auto setClip = [&](const PixelBox& b) {
    const SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
    SDL_RenderSetClipRect(renderer, &r);
  };
  setClip(area);
  PixelBox clip = area;
  // A covering object paints every pixel of the area itself, so clearing is needed only without
  // one. Blending is off for the fill so that black replaces the old pixels.
  if (!covered) {
    const SDL_Rect r{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer, &r);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  for (size_t i = first; i < items_.size(); ++i) {
    const DrawItem& it = items_[i];
    const PixelBox part = it.box.intersect(area);
    if (part.empty()) continue;
    // Covered where it shows by an opaque object above (the nearest few are asked).
    bool hidden = false;
    int asked = 0;
    // Asks from the topmost cover downward and stops at those not above this item. Giving up after
    // 32 only means drawing something that is painted over later. Each cover is tested alone, so
    // an object hidden by two together is still drawn.
    for (size_t k = covers_.size(); k-- > 0 && !hidden && asked < 32;) {
      const size_t above = static_cast<size_t>(covers_[k]);
      if (above <= i) break;
      ++asked;
      hidden = items_[above].cover.contains(part);
    }
    if (hidden) continue;
    const PixelBox c = it.clip.intersect(area);
    if (!(c == clip)) {
      setClip(c);
      clip = c;
    }
    it.obj->draw(ctx, it.toContent, it.parentAlpha);
  }
}

bool FrameTracker::update(const Engine& engine) {
  next_->build(engine);
  const std::vector<DrawItem>& was = drawn_->items();
  const std::vector<DrawItem>& now = next_->items();
  damage_.clear();
  full_ = !valid_ || dirtyCount() != dirty_ || !(drawn_->screen() == next_->screen());
  bool changed = full_;
  if (!full_) {
    bool same = was.size() == now.size();
    // The usual still frame ends here, without sorting or matching.
    for (size_t i = 0; same && i < now.size(); ++i) same = was[i].obj == now[i].obj && was[i].hash == now[i].hash;
    if (!same) {
      // Objects are matched by identity; one that changed, came, went or
      // moved in the painting order damages where it was and where it is.
      byObject_.clear();
      for (size_t i = 0; i < was.size(); ++i) byObject_.emplace_back(was[i].obj, static_cast<uint32_t>(i));
      std::sort(byObject_.begin(), byObject_.end());
      matched_.assign(was.size(), 0);
      int64_t lastOld = -1;
      for (const DrawItem& item : now) {
        // Pairs sort by pointer, then index, so searching with index 0 finds the object's first
        // old entry.
        auto at = std::lower_bound(byObject_.begin(), byObject_.end(),
                                   std::pair<const DisplayObject*, uint32_t>(item.obj, 0));
        if (at == byObject_.end() || at->first != item.obj || matched_[at->second]) {
          addDamage(item.box);
          continue;
        }
        const DrawItem& old = was[at->second];
        matched_[at->second] = 1;
        // lastOld is the highest old position met so far; an item below it was overtaken. If A, B,
        // C becomes C, A, B, then C sets it to 2, and A (0) and B (1) are damaged, which also
        // repaints where they overlap C.
        if (old.hash != item.hash || static_cast<int64_t>(at->second) < lastOld) {
          addDamage(old.box);
          addDamage(item.box);
        }
        lastOld = std::max<int64_t>(lastOld, at->second);
      }
      for (size_t i = 0; i < was.size(); ++i)
        if (!matched_[i]) addDamage(was[i].box);
      mergeDamage();
      // mergeDamage may empty the list in favour of a full redraw, so both are asked. Changes that
      // touch no screen pixel leave both unset.
      changed = full_ || !damage_.empty();
    }
  }
  std::swap(drawn_, next_);
  valid_ = true;
  dirty_ = dirtyCount();
  return changed;
}

void FrameTracker::addDamage(const PixelBox& b) {
  const PixelBox r = b.intersect(drawn_->screen().unite(next_->screen()));
  if (!r.empty()) damage_.push_back(r);
}

void FrameTracker::mergeDamage() {
  const PixelBox screen = next_->screen();
  // Bounds the work of the pairwise loops below.
  if (damage_.size() > 64) {
    full_ = true;
    damage_.clear();
    return;
  }
  // Boxes that overlap or nearly touch become one.
  auto near = [](const PixelBox& a, const PixelBox& b) {
    constexpr int gap = 16;
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
  };
  // Starts over after each merge, because the grown box may now be near one already passed. Each
  // merge removes a box, so this ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < damage_.size() && !merged; ++i)
      for (size_t j = i + 1; j < damage_.size() && !merged; ++j)
        if (near(damage_[i], damage_[j])) {
          damage_[i] = damage_[i].unite(damage_[j]);
          damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  // A few boxes at most: the pair that wastes least becomes one.
  while (damage_.size() > 8) {
    size_t bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < damage_.size(); ++i)
      for (size_t j = i + 1; j < damage_.size(); ++j) {
        // The pixels repainted needlessly: 10 x 10 boxes at x 0 and x 100 in one row unite to 1100
        // pixels, a waste of 900.
        const int64_t waste = damage_[i].unite(damage_[j]).area() - damage_[i].area() - damage_[j].area();
        if (waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    damage_[bi] = damage_[bi].unite(damage_[bj]);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bj));
  }
  int64_t area = 0;
  // In integers, the limit is 60 percent: above 600000 pixels on a 1000 x 1000 screen.
  for (const PixelBox& b : damage_) area += b.area();
  // Most of the screen: drawing it whole costs no more.
  if (area * 10 > screen.area() * 6) {
    full_ = true;
    damage_.clear();
  }
}

}  // namespace eng
