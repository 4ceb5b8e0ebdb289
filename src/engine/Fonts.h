#pragma once
// Text metrics through SDL_ttf, the same the renderer draws with, so headless
// runs measure text as a window would.
#include <cstddef>
#include <string>

#include "engine/Display.h"

namespace eng {

struct TextMetrics {
  float width = 0, height = 0;
};

TextMetrics measureText(const std::string& text, const TextStyle& style);

// Fonts stay open by file and pixel size, up to this many.
constexpr size_t maxOpenFonts = 32;
size_t openFontCount();
// Closes every open font (a scene change does, with the picture caches).
void releaseFonts();

}  // namespace eng
