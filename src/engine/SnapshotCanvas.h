#pragma once
// An off-screen layer that keeps what is drawn into it: objects are drawn in
// once and stay, so a cover can be rubbed away stroke by stroke. The layer is
// kept as pixels of its own (read back by the tracer and by tests) and shown
// as one picture, uploaded again after `invalidate`.
#include <cstdint>
#include <memory>

#include "engine/Display.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace eng {

class SnapshotCanvas : public DisplayObject {
 public:
  enum class Blend {
    Normal,  // drawn over what is there
    Erase,   // source x 0 + destination x (1 - source alpha): clears where the source is opaque
  };

  // `w` x `h` own units, kept at `pixelsPerUnit` pixels a unit.
  SnapshotCanvas(float w, float h, float pixelsPerUnit = 1);
  ~SnapshotCanvas() override;

  // Draws `obj` (its position and scale in the canvas's own coordinates) into
  // the layer with `blend`. The object is not kept: the pixels are. False when
  // nothing could be drawn.
  bool drawInto(const DisplayObject& obj, Blend blend = Blend::Normal);
  // Clears the layer to transparent.
  void clear();
  // Shows the drawing done since the last call from the next frame on.
  void invalidate() { ++shown_; }

  // The layer's alpha (0..1) at a point in own coordinates; 0 outside.
  float alphaAt(float x, float y) const;
  float pixelsPerUnit() const { return ppu_; }

  float width() const override { return w_; }
  float height() const override { return h_; }
  Bounds localBounds() const override;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

 private:
  bool ensureLayer();
  float w_, h_, ppu_;
  SDL_Surface* layer_ = nullptr;
  SDL_Surface* scratch_ = nullptr;  // where one object is drawn before it is blended in
  SDL_Renderer* scratchRenderer_ = nullptr;
  uint64_t shown_ = 1;
  mutable std::shared_ptr<void> renderCache_;
};

}  // namespace eng
