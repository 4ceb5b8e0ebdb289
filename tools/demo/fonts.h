#pragma once
// The demo's type: Quicksand stands in for the app's rounded interface faces,
// Andika (a face for beginning readers) for every letter, word or number a
// child reads in a question or an answer. Text painted on a picture passes a
// contrast check against what lies under it.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <mutex>
#include <string>
#include <vector>

#include "DemoContent.h"

namespace demo {

inline const char* const quicksand = "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf";
inline const char* const quicksandBold = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
inline const char* const andika = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";
inline const char* const andikaBold = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf";

// The app's font files and the faces that stand in for them.
struct FontStandIn {
  const char* appFile;
  const char* face;
};
const FontStandIn (&fontStandIns())[3];

enum class Face { Interface, InterfaceBold, Reading, ReadingBold };

// Open fonts by face and size, kept until the program ends. SDL_ttf is not
// thread-safe: painters that run on worker threads hold textLock().
std::recursive_mutex& textLock();

TTF_Font* openFace(Face f, int px);

// The contrast ratio of two colours, from 1 to 21.
double contrastRatio(Rgba a, Rgba b);

// The average colour under a box of the surface (clear pixels count as `behind`).
Rgba averageColour(SDL_Surface* s, SDL_Rect box, Rgba behind = {255, 255, 255, 255}, double* cover = nullptr);

// Texts that did not read where they were painted; the generator fails on any.
std::vector<std::string>& unreadableTexts();

// Large text reads at 3:1 (the accessibility rules' level for large type).
inline constexpr double minimumContrast = 3.0;

struct TextStyle {
  Face face = Face::InterfaceBold;
  float px = 32;
  Rgba fill{255, 255, 255, 255};
  Rgba outline{0, 0, 0, 0};  // alpha 0: no outline
  int outlinePx = 0;
  float maxWidth = 0;   // shrink to fit when given
  float maxHeight = 0;  // shrink to fit when given
  int wrap = 0;         // wrap at this width when given
};

// Paints `text` centred on (cx, cy). Returns false (and names the text) when
// it does not read against what lies under it: the fill against the ground,
// or, with an outline, the outline against the fill.
bool paintText(SDL_Surface* s, const std::string& text, float cx, float cy, const TextStyle& st);

// A readable text colour for a ground: dark ink on light, white on dark.
Rgba inkFor(Rgba ground);

}  // namespace demo
