#pragma once
// The one drawing path shared by the window and the offscreen renderer.
// (Filled in by the renderer.)

namespace eng {

class DrawContext {
 public:
  virtual ~DrawContext() = default;
};

}  // namespace eng
