#pragma once
// Drawing and sound helpers for the demo content and the test fixtures.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// An RGBA surface filled with one colour; release with SDL_FreeSurface.
SDL_Surface* newSurface(int w, int h, Rgba fill = {});

void fillRect(SDL_Surface* s, int x, int y, int w, int h, Rgba c);

// Blends `c` over the pixel (the surface must be RGBA32).
void blendPixel(SDL_Surface* s, int x, int y, Rgba c, float coverage = 1);

// A filled circle with a soft (anti-aliased) edge.
void fillCircle(SDL_Surface* s, float cx, float cy, float radius, Rgba c);

bool ensureParent(const std::string& path);

// Writes the surface as a PNG (parent folders made as needed).
bool savePng(SDL_Surface* s, const std::string& path);

// A plain PNG of one colour.
bool writeSolidPng(const std::string& path, int w, int h, Rgba c);

// A note of a sound: a tone (frequency 0 is silence).
struct Note {
  double hz = 440;
  double ms = 200;
};

// The notes, one after the other, as a 16-bit PCM WAV file.
bool writeWav(const std::string& path, const std::vector<Note>& notes);

// Mono samples in -1..1 as a 16-bit PCM WAV file.
bool writeWavSamples(const std::string& path, const std::vector<float>& samples, int sampleRate = 44100);

bool writeText(const std::string& path, const std::string& text);

bool copyInto(const std::string& from, const std::string& to);

// The fonts of the desktop build: DejaVu stands in for the app's own fonts.
inline const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const dejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A point of a drawn polygon.
struct Pt {
  float x, y;
};

// A filled polygon (even-odd rule, four samples a pixel).
void fillPolygon(SDL_Surface* s, const std::vector<Pt>& pts, Rgba c);

// The corners of a star with `tips` points, the first pointing up.
std::vector<Pt> starPoints(float cx, float cy, float outer, float inner, int tips = 5);

// The background tile: small light stars and dots scattered on a soft sky
// blue, in a half-drop repeat, seamless when tiled. The screens write white
// titles straight on it, so its ground is deep enough for white to read.
SDL_Surface* drawBgTile(int size = 128);

}  // namespace demo
