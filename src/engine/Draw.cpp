// Placeholder drawing until the renderer lands.
#include "engine/Display.h"
#include "engine/Render.h"

namespace eng {
void DisplayObject::draw(DrawContext&, const Affine&, float) const {}
void Group::draw(DrawContext&, const Affine&, float) const {}
void Rect::draw(DrawContext&, const Affine&, float) const {}
void RoundedRect::draw(DrawContext&, const Affine&, float) const {}
void Circle::draw(DrawContext&, const Affine&, float) const {}
void Image::draw(DrawContext&, const Affine&, float) const {}
void Text::draw(DrawContext&, const Affine&, float) const {}
}  // namespace eng
