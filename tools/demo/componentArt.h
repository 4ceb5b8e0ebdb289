#pragma once
// Drawn stand-ins for the built-in pictures and particle files that the
// shared screen components load (buttons, the gate, the countdown, the hand,
// the progress bar, particle parameter files and their textures), and the
// sprite-sheet painter used for every character sheet. The demo generator and
// the tests share these painters.
#include <SDL.h>

#include <algorithm>
#include <map>
#include <algorithm>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "engine/Zip.h"
#include "fonts.h"
#include "engine/Zip.h"

namespace demo {

void fillRoundRect(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba c);

// A rounded panel with a border: the border colour, then the fill inset.
void panel(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba fill, Rgba border,
           float borderW);

// A line with round ends.
void strokeLine(SDL_Surface* s, float ax, float ay, float bx, float by, float width, Rgba c);

void strokeRing(SDL_Surface* s, float cx, float cy, float radius, float width, Rgba c);

// A star of `points` points, turned by `turn` radians.
void fillStar(SDL_Surface* s, float cx, float cy, float outer, float inner, int points, Rgba c,
              float turn = 0);

// A disc that fades from `c` in the middle to nothing at its rim.
void softDisc(SDL_Surface* s, float cx, float cy, float radius, Rgba c, float hardness = 0.2f);

// ---------------------------------------------------------------------------
// Text, through SDL_ttf with the stand-in fonts.

bool fontsReady();

// Draws `text` centred on (cx, cy), shrunk to fit `maxWidth` when given, with
// an outline of `outlinePx` in `outline` so it reads on any ground.
bool drawText(SDL_Surface* s, const std::string& text, float px, float cx, float cy, Rgba fill,
              Rgba outline = {40, 30, 30, 255}, int outlinePx = 0, float maxWidth = 0, bool bold = true);

Rgba shade(Rgba c, float f);

Rgba lighten(Rgba c, float f);

bool saveAndFree(SDL_Surface* s, const std::string& path);

// ---------------------------------------------------------------------------
// Sprite sheets.

// A sheet of `frames` equal frames in rows of `columns`, numbered from 1 in
// reading order, as the engine's sprite reads them.
struct SheetArt {
  int frameWidth = 258, frameHeight = 258, frames = 1, columns = 12;
  Rgba body{200, 140, 220, 255};
  std::string label;  // the animation's name (not painted: sheets carry no marks)
  std::string art = {};  // the clip-art role of the character, drawn in place of the plain body

  int sheetColumns() const { return std::max(1, std::min(columns, frames)); }
  int sheetRows() const { return (frames + sheetColumns() - 1) / sheetColumns(); }
  int sheetWidth() const { return sheetColumns() * frameWidth; }
  int sheetHeight() const { return sheetRows() * frameHeight; }
};

// Poses repeat after this many frames.
inline constexpr int sheetPoseCycle = 24;

// The sheet: each frame a pose of the cycle, with no marks on it.
SDL_Surface* drawSheet(const SheetArt& a);

bool writeSheet(const std::string& path, const SheetArt& a);

// A pointing hand with its fingertip at (ox + 4, oy + 4).
void paintHand(SDL_Surface* s, float ox, float oy);

// ---------------------------------------------------------------------------
// Buttons, windows and the gate.

// A rounded push button with its label, the look of the app's buttons.
SDL_Surface* drawLabelButton(int w, int h, const std::string& label, Rgba fill);

// Every built-in picture and particle file of the shared components into the
// resource folder `res`.
bool writeComponentArt(const std::string& res);

// The pictures of the asset pack that the components read from the documents
// folder (the hand's sheet), written into `workDir`; returns the archive entries.
std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string& workDir, bool& ok);

}  // namespace demo
