#pragma once
// The puzzles' demo content: memory cards, the scattered pictures of
// where's-Bimbly, the arrow, the berries, the coloured faces, the cheers, the
// berry game's sounds, and the spoken instructions on the demo server.

#include <string>
#include <vector>

#include "DemoContent.h"
#include "basicGameArt.h"
#include "componentArt.h"
#include "fonts.h"
#include "puzzleContent.h"

namespace demo {

// A clip-art file rendered with librsvg to fit w x h, centred on a
// transparent surface of exactly that size; nothing when it cannot be drawn.
SDL_Surface* clipArt(const std::string& svg, int w, int h, const std::string& workDir);

bool writePuzzleArt(const std::string& res);

// The spoken instructions, as the speech clips the demo server hands out.
bool writePuzzleSpeech(const std::string& serverDir, const std::string& speechPathTemplate);

}  // namespace demo
