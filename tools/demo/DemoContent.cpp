/*
 * Draws and writes the demo content's basic pieces: PNG pictures, WAV tones, text files and
 * copies. Shapes are painted into 32-bit RGBA surfaces, with fillCircle and fillPolygon working
 * out how much of each pixel they cover and blendPixel mixing the colour in by that share. Sounds
 * go from notes to float samples to the bytes of a WAV file. The writers make the parent folder
 * first and report failure by returning false.
 */
#include "DemoContent.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "engine/Files.h"

namespace demo {

// The caller owns the surface and frees it with SDL_FreeSurface; null when SDL cannot create it.
SDL_Surface* newSurface(int w, int h, Rgba fill) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, fill.r, fill.g, fill.b, fill.a));
  return s;
}

void fillRect(SDL_Surface* s, int x, int y, int w, int h, Rgba c) {
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
}

void blendPixel(SDL_Surface* s, int x, int y, Rgba c, float coverage) {
  // Clipping here lets shapes reach over the edges of the surface, as fillCircle's unclipped box
  // does.
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
  auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  // Opacity times coverage: a colour with alpha 255 at coverage 0.5 moves each channel half of the
  // way, so red 100 towards 200 becomes 150.
  float a = c.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  p[0] = static_cast<uint8_t>(p[0] + (c.r - p[0]) * a);
  p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * a);
  p[2] = static_cast<uint8_t>(p[2] + (c.b - p[2]) * a);
  p[3] = static_cast<uint8_t>(std::min(255.0f, p[3] + (255 - p[3]) * a));
}

void fillCircle(SDL_Surface* s, float cx, float cy, float radius, Rgba c) {
  SDL_LockSurface(s);
  int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
  int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Measured from the pixel's centre. Coverage is full up to half a pixel inside the radius,
      // 0.5 right on it and zero from half a pixel outside, which smooths the rim.
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      blendPixel(s, x, y, c, radius + 0.5f - d);
    }
  SDL_UnlockSurface(s);
}

bool ensureParent(const std::string& path) {
  auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() || eng::files::createFolders(parent.string());
}

bool savePng(SDL_Surface* s, const std::string& path) {
  // Accepts a null surface, so the result of newSurface can be passed on unchecked.
  if (!s || !ensureParent(path)) return false;
  if (IMG_SavePNG(s, path.c_str()) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

bool writeSolidPng(const std::string& path, int w, int h, Rgba c) {
  SDL_Surface* s = newSurface(w, h, c);
  bool ok = savePng(s, path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

// 16-bit PCM mono WAV file bytes.
static std::string pcmWavBytes(const std::vector<float>& samples, int sampleRate) {
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [](std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36. With 441 samples that is 36 + 882 = 918, in a file of 926 bytes.
  u32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  u32(out, 16);
  u16(out, 1);  // PCM
  u16(out, 1);
  u32(out, static_cast<uint32_t>(sampleRate));
  // Bytes per second: one channel of 2-byte samples, so 88200 at 44100 Hz.
  u32(out, static_cast<uint32_t>(sampleRate * 2));
  u16(out, 2);
  u16(out, 16);
  out += "data";
  u32(out, dataBytes);
  for (float v : samples)
    u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  return out;
}

// The notes, played one after the other. Each tone fades in and out over a
// few ms so it does not click.
static std::vector<float> toneSamples(const std::vector<Note>& notes, int sampleRate, double amplitude = 0.3) {
  std::vector<float> samples;
  for (const Note& n : notes) {
    long count = std::lround(n.ms * sampleRate / 1000.0);
    // At most 5 ms, and never more than half the note, so the two fades do not overlap. At 44100
    // Hz a note of 100 ms has 4410 samples and a ramp of 220.
    long ramp = std::min<long>(count / 2, sampleRate / 200);
    for (long i = 0; i < count; ++i) {
      double env = 1;
      if (ramp > 0)
        env = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - 1 - i) / ramp});
      // A frequency of 0 gives silence of the note's length, so it serves as a rest.
      double v = n.hz > 0 ? std::sin(2 * std::numbers::pi * n.hz * i / sampleRate) * amplitude * env : 0;
      samples.push_back(static_cast<float>(v));
    }
  }
  return samples;
}

bool writeWavSamples(const std::string& path, const std::vector<float>& samples, int sampleRate) {
  return ensureParent(path) && eng::files::writeFile(path, pcmWavBytes(samples, sampleRate));
}

bool writeWav(const std::string& path, const std::vector<Note>& notes) {
  return writeWavSamples(path, toneSamples(notes, 44100), 44100);
}

bool writeText(const std::string& path, const std::string& text) {
  return ensureParent(path) && eng::files::writeFile(path, text);
}

bool copyInto(const std::string& from, const std::string& to) {
  return ensureParent(to) && eng::files::copy(from, to);
}

void fillPolygon(SDL_Surface* s, const std::vector<Pt>& pts, Rgba c) {
  if (pts.size() < 3) return;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto [px, py] : pts) {
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  auto in = [&](float px, float py) {
    // Even-odd rule: counts the edges that a ray to the right of the point crosses, an odd number
    // meaning inside. A horizontal edge fails the first test, so the division never meets yj ==
    // yi.
    bool odd = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) odd = !odd;
    }
    return odd;
  };
  SDL_LockSurface(s);
  for (int py = std::max(0, static_cast<int>(y0)); py <= std::min(s->h - 1, static_cast<int>(y1)); ++py)
    for (int px = std::max(0, static_cast<int>(x0)); px <= std::min(s->w - 1, static_cast<int>(x1)); ++px) {
      // Four sample points per pixel give the edges their smoothness: three of them inside blend
      // the colour at 0.75.
      int hits = 0;
      for (float oy : {0.25f, 0.75f})
        for (float ox : {0.25f, 0.75f}) hits += in(px + ox, py + oy);
      if (hits) blendPixel(s, px, py, c, hits / 4.f);
    }
  SDL_UnlockSurface(s);
}

std::vector<Pt> starPoints(float cx, float cy, float outer, float inner, int tips) {
  std::vector<Pt> p;
  for (int i = 0; i < tips * 2; ++i) {
    // Starts straight up, as y grows downwards, and turns by pi / tips each step. Five tips give
    // ten points 36 degrees apart, outer and inner in turn.
    const float a = -std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / tips;
    const float r = i % 2 ? inner : outer;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

SDL_Surface* drawBgTile(int size) {
  SDL_Surface* s = newSurface(size, size, {74, 142, 206, 255});
  if (!s) return nullptr;
  const Rgba colors[] = {{98, 162, 222, 255}, {88, 154, 214, 255}, {110, 170, 226, 255}, {94, 158, 218, 255}};
  // The motifs are laid out on a 128 by 128 grid and scaled from there: at size 256 the star at
  // (24, 26) with radius 10 lands at (48, 52) with radius 20.
  const float u = size / 128.0f;
  struct Motif {
    float x, y, r;
    bool star;
    int colour;
  };
  const Motif motifs[] = {{24, 26, 10, true, 0}, {88, 18, 5, false, 1}, {64, 70, 11, true, 2}, {112, 84, 6, false, 3},
                          {20, 100, 6, false, 2}, {104, 122, 9, true, 1}, {44, 60, 3.5f, false, 3}, {80, 112, 3.5f, false, 0}};
  for (const Motif& m : motifs)
    // Motifs crossing an edge are drawn again on the other side.
    for (float dx : {-1.0f * size, 0.0f, 1.0f * size})
      for (float dy : {-1.0f * size, 0.0f, 1.0f * size}) {
        // At size 128 the star at y 122 with radius 9 would reach to 131; its copy at y -6 reaches
        // down to 3 and supplies the missing part at the top, so the tile repeats without a seam.
        const float x = m.x * u + dx, y = m.y * u + dy, r = m.r * u;
        if (m.star)
          fillPolygon(s, starPoints(x, y, r, r * 0.5f, 5), colors[m.colour]);
        else
          fillCircle(s, x, y, r, colors[m.colour]);
      }
  return s;
}

}  // namespace demo
