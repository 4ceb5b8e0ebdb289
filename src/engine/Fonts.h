#pragma once
// Text metrics through SDL_ttf, the same the renderer draws with, so headless
// runs measure text as a window would.
#include <string>

#include "engine/Display.h"

namespace eng {

struct TextMetrics {
  float width = 0, height = 0;
};

TextMetrics measureText(const std::string& text, const TextStyle& style);

}  // namespace eng
