#pragma once
// Demo pictures of the main menu, the hall of fame, the challenge progress
// board and the category grid: plain shapes with a word on them, so each
// screen shows something recognisable.

#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "fonts.h"

namespace demo {

namespace menuArt {

Rgba darker(Rgba c, float f = 0.7f);

// A rounded box with a border, anti-aliased at the corners.
void roundedBox(SDL_Surface* s, int x, int y, int w, int h, float radius, Rgba fill, Rgba border,
                int borderWidth);

// Text centred on the surface (or on the point given) in the bold interface
// face, shrunk to fit the surface; a text that does not read is recorded.
void drawText(SDL_Surface* s, const std::string& text, int size, Rgba c, int cx = -1, int cy = -1,
              int wrap = 0);

bool save(SDL_Surface* s, const std::string& path);

// A labelled rounded tile.
bool tile(const std::string& path, int w, int h, Rgba fill, const std::string& label, int fontSize,
          Rgba textColor = {255, 255, 255, 255});

bool starPicture(const std::string& path, int size, Rgba c);

bool blip(const std::string& path, int size, Rgba c, const std::string& label);

}  // namespace menuArt

// Every picture of the main menu, hall of fame, progress board and category
// grid, into the resource folder `res`.
bool writeMenuArt(const std::string& res);

}  // namespace demo
