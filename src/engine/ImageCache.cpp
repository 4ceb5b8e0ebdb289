// Decoded pictures, one per file, shared by every image and texture made from it.
#include "engine/ImageCache.h"

#include <SDL_image.h>

#include <unordered_map>

#include "engine/Render.h"

namespace eng {

namespace {
struct SurfaceCache {
  std::unordered_map<std::string, SDL_Surface*> surfaces;
  ~SurfaceCache() { clear(); }
  void clear() {
    for (auto& [path, s] : surfaces) SDL_FreeSurface(s);
    surfaces.clear();
  }
};

SurfaceCache& cache() {
  static SurfaceCache c;
  return c;
}
}  // namespace

SDL_Surface* imageSurface(const std::string& path) {
  auto& c = cache().surfaces;
  if (auto it = c.find(path); it != c.end()) return it->second;
  // Failures are not remembered: a file that is downloaded later must load then.
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return nullptr;
  c.emplace(path, s);
  return s;
}

void releaseImageSurfaces() { cache().clear(); }

bool imageSize(const std::string& path, int& w, int& h) {
  SDL_Surface* s = imageSurface(path);
  if (!s) return false;
  w = s->w;
  h = s->h;
  return true;
}

}  // namespace eng
