#pragma once
// Colours of a screenshot where objects stand, for checks that the screen
// shows what was meant: the mean colour of a box against a picture's own.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/constants.h"
#include "engine/Display.h"

namespace pixels {

struct Colour {
  double r = 0, g = 0, b = 0;
};

inline double distance(Colour a, Colour b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// The mean colour of the middle half of a box of a picture, in its pixels (over white where clear).
inline Colour meanOf(SDL_Surface* s, float x0, float y0, float x1, float y1) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  Colour c;
  long n = 0;
  const float w = x1 - x0, h = y1 - y0;
  SDL_LockSurface(rgba);
  for (int y = static_cast<int>(y0 + h / 4); y < static_cast<int>(y1 - h / 4); ++y)
    for (int x = static_cast<int>(x0 + w / 4); x < static_cast<int>(x1 - w / 4); ++x) {
      if (x < 0 || y < 0 || x >= rgba->w || y >= rgba->h) continue;
      const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      const double a = p[3] / 255.0;
      c.r += p[0] * a + 255 * (1 - a), c.g += p[1] * a + 255 * (1 - a), c.b += p[2] * a + 255 * (1 - a);
      ++n;
    }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  if (n) c.r /= n, c.g /= n, c.b /= n;
  return c;
}

inline Colour meanOfFile(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  EXPECT_NE(s, nullptr) << path;
  if (!s) return {};
  const Colour c = meanOf(s, 0, 0, static_cast<float>(s->w), static_cast<float>(s->h));
  SDL_FreeSurface(s);
  return c;
}

// The screenshot's colour over a box in content units: the shot covers the
// whole screen, bands included.
inline Colour meanOnScreen(SDL_Surface* shot, const eng::Bounds& b) {
  const auto& sc = constants().viewDefs.screen;
  const float k = static_cast<float>(shot->w / sc.width);
  const auto px = [&](double x) { return static_cast<float>((x - sc.originX) * k); };
  const auto py = [&](double y) { return static_cast<float>((y - sc.originY) * k); };
  return meanOf(shot, px(b.xMin), py(b.yMin), px(b.xMax), py(b.yMax));
}

}  // namespace pixels
