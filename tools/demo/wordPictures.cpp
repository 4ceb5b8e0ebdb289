#include "wordPictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace demo {

// Writes a PNG, or a JPEG when the name ends in ".jpg".
static bool saveImage(SDL_Surface* s, const std::string& path) {
  if (!s || !ensureParent(path)) return false;
  const bool jpg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
  if ((jpg ? IMG_SaveJPG(s, path.c_str(), 88) : IMG_SavePNG(s, path.c_str())) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

// A card of `w` x `h` for the word: its drawing when the picture table has
// one ("thing." and the word), else the word in Andika.
static SDL_Surface* drawWordCard(const std::string& word, int w, int h, Rgba tint = {250, 246, 236, 255}) {
  SDL_Surface* s = newSurface(w, h, {255, 255, 255, 255});
  if (!s) return nullptr;
  fillRoundRect(s, 4, 4, w - 8.0f, h - 8.0f, std::min(w, h) * 0.12f, tint);
  std::string key = word;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (findClipArt("thing." + key)) {
    SDL_Surface* art = drawClipArt("thing." + key, static_cast<int>(w * 0.8f), static_cast<int>(h * 0.8f));
    if (!art) {
      SDL_FreeSurface(s);
      return nullptr;
    }
    blitScaled(art, s, w / 2.0f, h / 2.0f, 1, 1);
    SDL_FreeSurface(art);
    return s;
  }
  TextStyle st;
  st.face = Face::ReadingBold;
  st.px = word.size() <= 2 ? h * 0.62f : h * 0.36f;
  st.fill = {70, 50, 120, 255};
  st.maxWidth = w * 0.86f;
  if (!paintText(s, word, w / 2.0f, h / 2.0f, st)) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

bool writeWordPicture(const std::string& path, const std::string& word, int w, int h, Rgba tint) {
  SDL_Surface* s = drawWordCard(word, w, h, tint);
  const bool ok = saveImage(s, path);
  if (s) SDL_FreeSurface(s);
  if (!ok) std::fprintf(stderr, "could not write the picture %s (\"%s\")\n", path.c_str(), word.c_str());
  return ok;
}

}  // namespace demo
