// Decoded pictures, one per file, shared by every image and texture made from
// it. A picture is kept decoded only until its texture is made: the texture
// holds the pixels from then on, and only what reads pixels keeps a copy.
#include "engine/ImageCache.h"

#include <SDL_image.h>

#include <cstring>
#include <fstream>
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
uint32_t bigEndian(const unsigned char* b, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}

// The size a PNG's IHDR chunk or a JPEG's frame header gives; false for other files.
bool headerSize(const std::string& path, int& w, int& h) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[24] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  uint32_t width = 0, height = 0;
  if (std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
    width = bigEndian(b + 16, 4);
    height = bigEndian(b + 20, 4);
  } else if (b[0] == 0xFF && b[1] == 0xD8) {
    // Segments up to the first start of frame; a bounded walk over a file that may be anything.
    in.seekg(2);
    for (int segments = 0; segments < 4096 && in; ++segments) {
      unsigned char m[2];
      if (!in.read(reinterpret_cast<char*>(m), 2) || m[0] != 0xFF) return false;
      while (m[1] == 0xFF)
        if (!in.read(reinterpret_cast<char*>(m + 1), 1)) return false;
      const unsigned char marker = m[1];
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length follows
      if (marker == 0xD9 || marker == 0xDA) return false;                  // the picture data came first
      unsigned char len[2];
      if (!in.read(reinterpret_cast<char*>(len), 2)) return false;
      const uint32_t length = bigEndian(len, 2);
      if (length < 2) return false;
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        unsigned char sof[5];
        if (length < 7 || !in.read(reinterpret_cast<char*>(sof), 5)) return false;
        height = bigEndian(sof + 1, 2);
        width = bigEndian(sof + 3, 2);
        break;
      }
      in.seekg(length - 2, std::ios::cur);
    }
  }
  // Larger than any picture we could make a texture of: left to the decoder to refuse.
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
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

bool imageHeaderSize(const std::string& path, int& w, int& h) {
  if (auto it = cache().sizes.find(path); it != cache().sizes.end()) {
    w = it->second.first;
    h = it->second.second;
    return true;
  }
  return headerSize(path, w, h) || imageSize(path, w, h);
}

}  // namespace eng
