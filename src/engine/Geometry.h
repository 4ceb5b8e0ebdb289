/*
 * Small value types for points, boxes and 2D affine transforms, with the arithmetic inline.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
};

// Axis-aligned box in content coordinates.
struct Bounds {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  float width() const { return xMax - xMin; }
  float height() const { return yMax - yMin; }
  bool overlaps(const Bounds& o) const {
    // Touching edges count as overlap.
    return xMin <= o.xMax && o.xMin <= xMax && yMin <= o.yMax && o.yMin <= yMax;
  }
  // Only ever grows the box, so a default box keeps the origin inside: including (5, 5) gives
  // 0..5, not 5..5. Start from a first point to get a tight box.
  void include(const Vec2& p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
  }
  void include(const Bounds& b) {
    include(Vec2{b.xMin, b.yMin});
    include(Vec2{b.xMax, b.yMax});
  }
};

// 2x3 affine transform: [a c tx; b d ty].
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotateDegrees(float deg) {
    const float r = deg * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // this * o: apply o first, then this.
  Affine operator*(const Affine& o) const {
    // translate(10, 0) * scale(2, 2) takes (3, 4) to (6, 8) and then to (16, 8); the other order
    // gives (26, 8).
    return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
            b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  float determinant() const { return a * d - b * c; }
  bool invertible() const { return std::fabs(determinant()) > 1e-12f; }
  Affine inverse() const {
    // Divides by the determinant, so check invertible() first. For scale 2 then a shift of 10, ia
    // is 0.5 and the new tx is -5, which takes 16 back to 3.
    const float det = determinant();
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

}  // namespace eng
