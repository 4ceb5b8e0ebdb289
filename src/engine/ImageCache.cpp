// Decoded pictures, one per file, shared by every image and texture made from
// it. A picture is kept decoded only until its texture is made: the texture
// holds the pixels from then on, and only what reads pixels keeps a copy.
#include "engine/ImageCache.h"

#include <SDL_image.h>

#include <unordered_map>

#include "engine/Render.h"

namespace eng {

namespace {
// Frames a decoded picture waits for its texture before it is let go (a
// scene is made during the scene changer's wait and shown after it).
constexpr int keepFrames = 60;

struct SurfaceCache {
  struct Entry {
    SDL_Surface* surface;
    int age;
  };
  std::unordered_map<std::string, Entry> surfaces;
  std::unordered_map<std::string, std::pair<int, int>> sizes;  // also of pictures no longer decoded
  ~SurfaceCache() { clear(); }
  void clear() {
    for (auto& [path, e] : surfaces) SDL_FreeSurface(e.surface);
    surfaces.clear();
    sizes.clear();
  }
};

SurfaceCache& cache() {
  static SurfaceCache c;
  return c;
}
}  // namespace

SDL_Surface* imageSurface(const std::string& path) {
  auto& c = cache().surfaces;
  if (auto it = c.find(path); it != c.end()) return it->second.surface;
  // Failures are not remembered: a file that is downloaded later must load then.
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return nullptr;
  c.emplace(path, SurfaceCache::Entry{s, 0});
  cache().sizes[path] = {s->w, s->h};
  return s;
}

void releaseImageSurface(const std::string& path) {
  auto& c = cache().surfaces;
  if (auto it = c.find(path); it != c.end()) {
    SDL_FreeSurface(it->second.surface);
    c.erase(it);
  }
}

void ageImageSurfaces() {
  auto& c = cache().surfaces;
  if (c.empty()) return;
  for (auto it = c.begin(); it != c.end();) {
    if (++it->second.age <= keepFrames) {
      ++it;
      continue;
    }
    // Measured for its size but not drawn since: decoded again if it is.
    SDL_FreeSurface(it->second.surface);
    it = c.erase(it);
  }
}

void releaseImageSurfaces() { cache().clear(); }

bool imageSize(const std::string& path, int& w, int& h) {
  if (auto it = cache().sizes.find(path); it != cache().sizes.end()) {
    w = it->second.first;
    h = it->second.second;
    return true;
  }
  SDL_Surface* s = imageSurface(path);
  if (!s) return false;
  w = s->w;
  h = s->h;
  return true;
}

}  // namespace eng
