#include "support/fixtures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/componentArt.h"
#include "support/TempDir.h"

namespace fixtures {

bool writePng(const std::string& path, int w, int h, unsigned rgba) {
  demo::Rgba c{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
               static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
  return demo::writeSolidPng(path, w, h, c);
}

bool writeWav(const std::string& path, double ms, double hz) {
  return demo::writeWav(path, {demo::Note{hz, ms}});
}

std::string copyFont(const std::string& folder, const std::string& name, bool bold) {
  std::string to = folder + "/" + name;
  return demo::copyInto(bold ? demo::dejaVuSansBold : demo::dejaVuSans, to) ? to : std::string();
}

bool copyComponentArt(const std::string& res, const std::string& docs) {
  static const testsupport::TempDir cache;
  static const bool drawn = [] {
    bool ok = demo::writeComponentArt(cache.path() + "/res");
    demo::writePackArt(cache.path() + "/docs", ok);
    return ok;
  }();
  if (!drawn) return false;
  namespace fs = std::filesystem;
  const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  std::error_code resErr, docsErr;
  fs::copy(cache.path() + "/res", res, opts, resErr);
  fs::copy(cache.path() + "/docs", docs, opts, docsErr);
  return !resErr && !docsErr;
}

int Pixel::distance(const Pixel& o) const {
  return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
}

Picture::Picture(const std::string& png) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return;
  w_ = s->w;
  h_ = s->h;
  rgba_.resize(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
  for (int y = 0; y < h_; ++y)
    std::copy_n(static_cast<const unsigned char*>(s->pixels) + y * s->pitch, w_ * 4,
                rgba_.begin() + static_cast<std::ptrdiff_t>(y) * w_ * 4);
  SDL_FreeSurface(s);
}

Pixel Picture::at(float px, float py) const {
  const int x = static_cast<int>(px), y = static_cast<int>(py);
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  const unsigned char* p = rgba_.data() + (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Pixel pixelAt(const std::string& png, float px, float py) { return Picture(png).at(px, py); }

}  // namespace fixtures
