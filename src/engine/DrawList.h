#pragma once
// The change tracking of the stage. A frame's drawing is a list of the
// objects it draws in painting order, each with its transform, its
// ancestors' alpha and clip, the pixels it may touch, the pixels it paints
// opaquely and a hash of its drawn state. Comparing the list with the one
// last drawn gives the areas that changed, so a window that keeps its
// pixels repaints only those; the list is drawn without what is covered by
// an opaque object above. Engine internal.
#include <cstdint>
#include <vector>

#include "engine/Display.h"
#include "engine/Geometry.h"

struct SDL_Renderer;

namespace eng {

class Engine;

// The axis-aligned box around a box under a transform.
Bounds transformedBounds(const Affine& m, const Bounds& box);

// A box of whole pixels, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t area() const { return empty() ? 0 : static_cast<int64_t>(x1 - x0) * (y1 - y0); }
  PixelBox intersect(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  PixelBox unite(const PixelBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  bool contains(const PixelBox& o) const {
    return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1);
  }
  bool operator==(const PixelBox&) const = default;
};

struct DrawItem {
  const DisplayObject* obj = nullptr;
  Affine toContent;
  float parentAlpha = 1;
  PixelBox clip;   // the screen, or the clipping groups' box within it
  PixelBox box;    // what its drawing may touch, within the clip
  PixelBox cover;  // what it paints opaquely (often nothing)
  uint64_t hash = 0;
};

class DrawList {
 public:
  // The stage as it stands, on a screen of the engine's size.
  void build(const Engine& engine);
  const std::vector<DrawItem>& items() const { return items_; }
  const PixelBox& screen() const { return screen_; }
  float originX = 0, originY = 0, pixelsPerUnit = 1;

  // Draws the list, inside each of `areas` only (nullptr: the whole screen).
  // What an area shows of the stage is drawn afresh: cleared to black, then
  // every object that reaches it and is not covered there.
  void draw(SDL_Renderer* renderer, const std::vector<PixelBox>* areas) const;

 private:
  void collect(const DisplayObject& o, const Affine& toContent, float parentAlpha, const PixelBox& clip);
  void drawArea(SDL_Renderer* renderer, const PixelBox& area) const;
  std::vector<DrawItem> items_;
  std::vector<int> covers_;  // items that paint something opaquely, in order
  PixelBox screen_;
  DrawState scratch_;
};

// The list of the frame last drawn, and what differs in the next.
class FrameTracker {
 public:
  // Builds the stage's list; true when something on screen changed since
  // the frame last drawn (then the new list is the drawn one, and damage()
  // says where, or fullRedraw()).
  bool update(const Engine& engine);
  const DrawList& drawn() const { return *drawn_; }
  bool fullRedraw() const { return full_; }
  const std::vector<PixelBox>& damage() const { return damage_; }
  // The next update repaints everything (the window lost its pixels).
  void invalidate() { valid_ = false; }

 private:
  void addDamage(const PixelBox& b);
  void mergeDamage();
  DrawList lists_[2];
  DrawList* drawn_ = &lists_[0];
  DrawList* next_ = &lists_[1];
  bool valid_ = false, full_ = true;
  uint64_t dirty_ = 0;
  std::vector<PixelBox> damage_;
  std::vector<std::pair<const DisplayObject*, uint32_t>> byObject_;
  std::vector<char> matched_;
};

}  // namespace eng
