#include "tracingContent.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "base/constants.h"
#include "engine/Files.h"

namespace demo::tracing {

inline const char* const hersheySimplex = "/usr/share/hershey-fonts/futural.jhf";

// The art box of a letter and how large a font unit is drawn in it.
constexpr int artW = 451, artH = 392;

constexpr float unitScale = 10;

constexpr float baselineShift = 2;  // font units: centres the range from ascender to descender

constexpr float pointSpacing = 18;  // art units between stroke points

using Stroke = std::vector<Pt>;

// Glyphs 32..127 of a Hershey font file, each a list of strokes in font units
// (x right, y down), with its left and right bounds.
struct Glyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::pair<int, int>>> strokes;
};

static std::vector<Glyph> readHershey(const std::string& path) {
  std::vector<Glyph> out;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "cannot read the Hershey font %s\n", path.c_str());
    return out;
  }
  std::string buf;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (l.empty()) continue;
    buf += l;  // long glyphs go on over several lines
    if (buf.size() < 8) continue;
    const int n = std::atoi(buf.substr(5, 3).c_str());
    if (static_cast<int>(buf.size()) - 8 < 2 * n) continue;
    const std::string d = buf.substr(8, 2 * n);
    Glyph g;
    g.left = d[0] - 'R';
    g.right = d[1] - 'R';
    g.strokes.emplace_back();
    for (int k = 1; k < n; ++k) {
      const char a = d[2 * k], b = d[2 * k + 1];
      if (a == ' ' && b == 'R') {
        g.strokes.emplace_back();
        continue;
      }
      g.strokes.back().push_back({a - 'R', b - 'R'});
    }
    std::erase_if(g.strokes, [](const auto& s) { return s.empty(); });
    out.push_back(std::move(g));
    buf.clear();
  }
  std::fclose(f);
  return out;
}

// The keys a tracing can ask for, with their characters.
static std::vector<std::pair<std::string, char>> tracingKeys() {
  std::vector<std::pair<std::string, char>> keys;
  for (char c = '0'; c <= '9'; ++c) keys.push_back({std::string(1, c), c});
  for (char c = 'a'; c <= 'z'; ++c) keys.push_back({std::string(1, c), c});
  for (char c = 'A'; c <= 'Z'; ++c) keys.push_back({std::string(1, c) + "u", c});
  return keys;
}

// Where a child is taught another order than the font's: the font's strokes
// in the taught order.
static const std::map<char, std::vector<int>>& taughtOrder() {
  static const std::map<char, std::vector<int>> order = {
      {'a', {1, 0}}, {'d', {1, 0}}, {'g', {1, 0}}, {'q', {1, 0}},    {'i', {1, 0}},
      {'j', {1, 0}}, {'7', {1, 0}}, {'T', {1, 0}}, {'z', {1, 0, 2}}, {'Z', {1, 0, 2}},
  };
  return order;
}

// The strokes of a character in art units around the art's centre, points
// no more than `pointSpacing` apart, in the taught order and direction.
static std::vector<Stroke> glyphStrokes(const std::vector<Glyph>& font, char c) {
  std::vector<Stroke> out;
  const size_t index = static_cast<size_t>(c - 32);
  if (index >= font.size()) return out;
  const Glyph& g = font[index];
  const float cx = (g.left + g.right) / 2.f;
  std::vector<std::vector<std::pair<int, int>>> strokes = g.strokes;
  if (auto it = taughtOrder().find(c); it != taughtOrder().end() && it->second.size() == strokes.size()) {
    std::vector<std::vector<std::pair<int, int>>> ordered;
    for (int k : it->second) ordered.push_back(strokes[static_cast<size_t>(k)]);
    strokes = ordered;
  }
  for (auto s : strokes) {
    // Straight lines go down, and across from left to right.
    if (s.size() == 2) {
      const int dx = s[1].first - s[0].first, dy = s[1].second - s[0].second;
      if (dy < -1 || (std::abs(dy) <= 1 && dx < 0)) std::swap(s[0], s[1]);
    }
    Stroke st;
    auto at = [&](std::pair<int, int> p) {
      return Pt{(p.first - cx) * unitScale, (p.second - baselineShift) * unitScale};
    };
    st.push_back(at(s[0]));
    for (size_t i = 1; i < s.size(); ++i) {
      const Pt a = at(s[i - 1]), b = at(s[i]);
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      const int parts = std::max(1, static_cast<int>(std::ceil(len / pointSpacing)));
      for (int k = 1; k <= parts; ++k) {
        const float t = static_cast<float>(k) / parts;
        st.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
      }
    }
    if (st.size() >= 2) out.push_back(std::move(st));
  }
  return out;
}

static std::string strokeJson(const std::vector<Stroke>& strokes) {
  nlohmann::json doc = nlohmann::json::array();
  for (const Stroke& s : strokes) {
    nlohmann::json js = nlohmann::json::array();
    for (const Pt& p : s) js.push_back({{"x", std::round(p.x * 10) / 10}, {"y", std::round(p.y * 10) / 10}});
    doc.push_back(js);
  }
  return doc.dump() + "\n";
}

static void strokePaths(cairo_t* cr, const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) {
    cairo_move_to(cr, s[0].x + artW / 2.0, s[0].y + artH / 2.0);
    for (size_t i = 1; i < s.size(); ++i) cairo_line_to(cr, s[i].x + artW / 2.0, s[i].y + artH / 2.0);
  }
}

static void pen(cairo_t* cr, double width, Rgba c) {
  cairo_set_line_width(cr, width);
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// The finished letter: a bright band with a darker rim and a light sheen.
static SDL_Surface* drawFullArt(const std::vector<Stroke>& strokes, Rgba colour) {
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, artW, artH);
  cairo_t* cr = cairo_create(cs);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const Rgba rim{static_cast<uint8_t>(colour.r * 0.55), static_cast<uint8_t>(colour.g * 0.55),
                 static_cast<uint8_t>(colour.b * 0.55), 255};
  const Rgba sheen{static_cast<uint8_t>(colour.r + (255 - colour.r) * 0.55),
                   static_cast<uint8_t>(colour.g + (255 - colour.g) * 0.55),
                   static_cast<uint8_t>(colour.b + (255 - colour.b) * 0.55), 255};
  for (auto [w, c] : {std::pair{50.0, rim}, std::pair{40.0, colour}, std::pair{10.0, sheen}}) {
    strokePaths(cr, strokes);
    pen(cr, w, c);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  SDL_Surface* s = fromCairo(cs);
  cairo_surface_destroy(cs);
  return s;
}

// The letter before tracing: a white band with a grey rim (wider than the
// finished letter, so it hides it), a dashed guide along each stroke and a
// small arrow at each start showing which way to go.
static SDL_Surface* drawCoverArt(const std::vector<Stroke>& strokes) {
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, artW, artH);
  cairo_t* cr = cairo_create(cs);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  strokePaths(cr, strokes);
  pen(cr, 62, {150, 150, 165, 255});
  cairo_stroke(cr);
  strokePaths(cr, strokes);
  pen(cr, 54, {255, 255, 255, 255});
  cairo_stroke(cr);
  const double dash[] = {2, 14};
  cairo_set_dash(cr, dash, 2, 0);
  strokePaths(cr, strokes);
  pen(cr, 6, {175, 175, 190, 255});
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  for (const Stroke& s : strokes) {
    const Pt a = s[0], b = s[std::min<size_t>(2, s.size() - 1)];
    const double ang = std::atan2(b.y - a.y, b.x - a.x);
    const double x = a.x + artW / 2.0 + std::cos(ang) * 16, y = a.y + artH / 2.0 + std::sin(ang) * 16;
    cairo_move_to(cr, x + std::cos(ang) * 12, y + std::sin(ang) * 12);
    cairo_line_to(cr, x + std::cos(ang + 2.4) * 10, y + std::sin(ang + 2.4) * 10);
    cairo_line_to(cr, x + std::cos(ang - 2.4) * 10, y + std::sin(ang - 2.4) * 10);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.35, 0.7, 0.35, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  SDL_Surface* s = fromCairo(cs);
  cairo_surface_destroy(cs);
  return s;
}

// The eraser: an opaque disc whose edge fades, so the rubbed path has soft sides.
static SDL_Surface* drawEraser(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (s) fillCircle(s, size / 2.f, size / 2.f, size / 2.f - 1, {255, 255, 255, 255});
  return s;
}

// The tap hand, drawn as the hand sheet draws it, with its fingertip near the
// top-left corner (it is placed by that corner).
static SDL_Surface* drawTapHand() {
  SDL_Surface* s = newSurface(92, 104, {0, 0, 0, 0});
  if (s) paintHand(s, 6, 6);
  return s;
}

// Nice bright colours, one per key in turn.
static Rgba letterColour(size_t i) {
  static const Rgba colours[] = {{235, 80, 80, 255},  {250, 150, 40, 255}, {80, 170, 80, 255},
                                 {60, 140, 230, 255}, {150, 90, 210, 255}, {230, 90, 170, 255}};
  return colours[i % std::size(colours)];
}

static std::string spokenPrompt(const std::string& key, char c) {
  if (c >= '0' && c <= '9') return std::string("Trace the number ") + c;
  if (key.size() == 2) return std::string("Trace the big letter ") + c;
  return std::string("Trace the small letter ") + c;
}

bool writeTracingContent(const std::string& res) {
  const Constants& k = constants();
  const std::vector<Glyph> font = readHershey(hersheySimplex);
  if (font.size() < 95) {
    std::fprintf(stderr, "the Hershey font %s has %zu glyphs, not 95\n", hersheySimplex, font.size());
    return false;
  }
  const std::string img = res + "/" + k.assetsDir.letter_tracing;
  bool ok = eng::files::createFolders(img + "data");
  size_t i = 0;
  for (const auto& [key, c] : tracingKeys()) {
    const std::vector<Stroke> strokes = glyphStrokes(font, c);
    if (strokes.empty()) {
      std::fprintf(stderr, "no strokes for the letter key %s\n", key.c_str());
      ok = false;
      continue;
    }
    ok = writeText(img + "data/" + key + "-e.json", strokeJson(strokes)) && ok;
    ok = saveAndFree(drawFullArt(strokes, letterColour(i++)), img + key + "-f.png") && ok;
    ok = saveAndFree(drawCoverArt(strokes), img + key + "-e.png") && ok;
    ok = writeClip(res + "/assets/audio/letter-tracing/TR_" + key + ".mp3", spokenPrompt(key, c),
                   {Note{523, 200}, Note{659, 300}}) &&
         ok;
  }
  ok = saveAndFree(drawEraser(74), img + "eraser.png") && ok;
  ok = saveAndFree(drawTapHand(), res + "/" + k.assetsDir.game + "tap.png") && ok;
  return ok;
}

}  // namespace demo::tracing
