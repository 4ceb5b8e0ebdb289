#pragma once
// The two-choice game's demo content: its built-in pictures (buttons, tick and
// cross, notices, counting animals, dice, rainbow, star, coin, the stills of
// the 12 characters), its categories of every shape, and the question
// pictures and spoken clips that the demo server hands out.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "DemoContent.h"
#include "basicGameContent.h"
#include "clipArt.h"
#include "fonts.h"
#include "speech.h"
#include "wordPictures.h"

namespace demo {

void roundRect(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba c);

template <class Draw>
bool picture(const std::string& path, int w, int h, Draw draw, Rgba bg = {0, 0, 0, 0}) {
  SDL_Surface* s = newSurface(w, h, bg);
  if (!s) return false;
  draw(s);
  const bool ok = savePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

// Built-in pictures --------------------------------------------------------

bool writeBasicGamePictures(const std::string& res);

// The demo server's files --------------------------------------------------

// Question pictures and spoken clips under the asset server's "bimbly/"; each
// clip says its question's words.
bool writeBasicGameServerFiles(const std::string& serverAssets);

}  // namespace demo
