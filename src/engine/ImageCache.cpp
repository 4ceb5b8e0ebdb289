#include "engine/ImageCache.h"

#include <SDL_image.h>

namespace eng {
bool imageSize(const std::string& path, int& w, int& h) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return false;
  w = s->w;
  h = s->h;
  SDL_FreeSurface(s);
  return true;
}
}  // namespace eng
