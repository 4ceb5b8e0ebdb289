#pragma once
// Clip art for the demo content: Debian's public-domain openclipart SVG files,
// rendered with librsvg. Every drawing the demo uses is picked by role in one
// table (clipArtPicks), so a reader sees each choice in one place and a file
// that is missing fails the generator with its name.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DemoContent.h"

typedef struct _cairo_surface cairo_surface_t;

namespace demo {

// Where Debian's openclipart-svg package puts its drawings.
inline const char* const clipArtRoot = "/usr/share/openclipart/svg/";

// One pick: what the drawing stands for, its file under clipArtRoot and the
// size it is drawn at where it is a picture of its own.
struct ClipArtPick {
  const char* role;
  const char* file;
  int width, height;
};

// Every clip-art drawing of the demo. Animals the package has no drawing of
// (crocodile, hippo, gorilla, unicorn, zebra, cheetah) take the nearest one it has.
const std::vector<ClipArtPick>& clipArtPicks();

const ClipArtPick* findClipArt(const std::string& role);

std::string clipArtPath(const ClipArtPick& p);

// Cairo's premultiplied ARGB into a new RGBA surface.
SDL_Surface* fromCairo(cairo_surface_t* cs);

// The pick's drawing at w x h (its own size when 0); a missing file names itself.
SDL_Surface* drawClipArt(const std::string& role, int w = 0, int h = 0, float margin = 0);

cairo_surface_t* drawClipArtCairo(const std::string& role, int w, int h, float margin = 0);

// Draws `src` into `dst` centred on (cx, cy), scaled by (sx, sy), smoothly.
void blitScaled(SDL_Surface* src, SDL_Surface* dst, float cx, float cy, float sx, float sy);

}  // namespace demo
