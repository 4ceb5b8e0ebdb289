// Text layout and metrics through SDL_ttf. Layout happens in content units
// (the font opened at the font size), so a window and a headless run measure
// alike; drawing rasterises the same lines at the screen's pixel scale.
#include "engine/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "engine/Render.h"

namespace eng {

namespace {

// What an empty font name means: the system font of a desktop.
const char* const systemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool ttfReady() {
  static const bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    std::fprintf(stderr, "[fonts] cannot start the font library: %s\n", TTF_GetError());
    return false;
  }();
  return ok;
}

// Open fonts by file and pixel size, the least recently used closed first:
// every window size asks for new pixel sizes, and each open font holds a file.
struct FontCache {
  struct Entry {
    TTF_Font* font;
    uint64_t lastUse;
  };
  std::map<std::pair<std::string, int>, Entry> fonts;
  std::set<std::string> failed;
  uint64_t uses = 0;
  ~FontCache() { clear(); }
  void clear() {
    if (TTF_WasInit())
      for (auto& [key, e] : fonts) TTF_CloseFont(e.font);
    fonts.clear();
  }
  void evictOldest() {
    auto oldest = fonts.begin();
    for (auto it = fonts.begin(); it != fonts.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    TTF_CloseFont(oldest->second.font);
    fonts.erase(oldest);
  }
};

FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

TTF_Font* openFont(const std::string& name, int px) {
  if (!ttfReady() || px <= 0) return nullptr;
  const std::string path = name.empty() ? systemFont : name;
  FontCache& c = fontCache();
  const auto key = std::make_pair(path, px);
  if (auto it = c.fonts.find(key); it != c.fonts.end()) {
    it->second.lastUse = ++c.uses;
    return it->second.font;
  }
  if (c.failed.count(path)) return nullptr;
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  if (!f) {
    std::fprintf(stderr, "[fonts] cannot open font \"%s\": %s\n", path.c_str(), TTF_GetError());
    c.failed.insert(path);
    return nullptr;
  }
  // A caller holds at most two fonts at a time (layout and raster size), both
  // used last, so the oldest is never one in use.
  while (c.fonts.size() >= maxOpenFonts) c.evictOldest();
  c.fonts.emplace(key, FontCache::Entry{f, ++c.uses});
  return f;
}

int pixelSize(float fontSize, float scale) {
  const float px = std::round(fontSize * scale);
  return std::isfinite(px) && px >= 1 ? static_cast<int>(std::fmin(px, 2000.f)) : 0;
}

int textWidth(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

struct Layout {
  std::vector<std::string> lines;
  float width = 0;
};

// Splits at line breaks and wraps greedily at word boundaries; a word longer
// than the wrap width stands alone on its line.
void layout(TTF_Font* f, const std::string& text, float wrap, Layout& out) {
  out.lines.clear();
  out.width = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (wrap <= 0) {
      out.lines.push_back(std::move(para));
    } else {
      std::string line;
      size_t pos = 0;
      while (pos <= para.size()) {
        size_t sp = para.find(' ', pos);
        if (sp == std::string::npos) sp = para.size();
        std::string word = para.substr(pos, sp - pos);
        pos = sp + 1;
        std::string candidate = line.empty() ? word : line + " " + word;
        // A word wider than the width stays whole on its own line, as in a
        // browser: "Parents" never shows as "Parent" over "s".
        if (line.empty() || textWidth(f, candidate) <= wrap) {
          line = std::move(candidate);
        } else {
          out.lines.push_back(std::move(line));
          line = std::move(word);
        }
      }
      out.lines.push_back(std::move(line));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const auto& l : out.lines) out.width = std::fmax(out.width, static_cast<float>(textWidth(f, l)));
  // A wrapped text is as wide as its wrap width, or its one overlong word.
  if (wrap > 0) out.width = std::fmax(out.width, wrap);
}

int lineCount(const std::string& text) {
  int n = 1;
  for (char ch : text) n += ch == '\n';
  return n;
}

}  // namespace

size_t openFontCount() { return fontCache().fonts.size(); }

void releaseFonts() {
  FontCache& c = fontCache();
  c.clear();
  c.failed.clear();  // a font downloaded since may open now
}

TextMetrics measureText(const std::string& text, const TextStyle& style) {
  const int px = pixelSize(style.fontSize, 1);
  if (px <= 0) return {0, 0};
  TTF_Font* f = openFont(style.font, px);
  if (!f) return {0, lineCount(text) * style.fontSize * 1.2f};
  static Layout lay;  // reused: measuring happens on the event thread only
  layout(f, text, style.wrapWidth, lay);
  return {lay.width, static_cast<float>(lay.lines.size() * TTF_FontLineSkip(f))};
}

SDL_Surface* rasterText(const std::string& text, const TextStyle& style, float pixelScale) {
  const int px = pixelSize(style.fontSize, 1);
  const int ppx = pixelSize(style.fontSize, pixelScale);
  if (text.empty() || px <= 0 || ppx <= 0) return nullptr;
  TTF_Font* f = openFont(style.font, px);
  TTF_Font* fp = openFont(style.font, ppx);
  if (!f || !fp) return nullptr;
  Layout lay;
  layout(f, text, style.wrapWidth, lay);

  const int skip = TTF_FontLineSkip(fp);
  std::vector<SDL_Surface*> rendered(lay.lines.size(), nullptr);
  int w = static_cast<int>(std::ceil(lay.width * pixelScale));
  for (size_t i = 0; i < lay.lines.size(); ++i) {
    if (lay.lines[i].empty()) continue;
    rendered[i] = TTF_RenderUTF8_Blended(fp, lay.lines[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered[i]) w = std::max(w, rendered[i]->w);
  }
  const int h = static_cast<int>(lay.lines.size()) * skip;
  SDL_Surface* out = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  if (out) {
    // White under the transparency, so blended edges keep the text's colour.
    SDL_FillRect(out, nullptr, 0x00FFFFFF);
    for (size_t i = 0; i < rendered.size(); ++i) {
      SDL_Surface* line = rendered[i];
      if (!line) continue;
      int x = 0;
      if (style.align == TextAlign::Center) x = (w - line->w) / 2;
      if (style.align == TextAlign::Right) x = w - line->w;
      SDL_Rect dst{x, static_cast<int>(i) * skip, line->w, line->h};
      SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(line, nullptr, out, &dst);
    }
  }
  for (SDL_Surface* s : rendered)
    if (s) SDL_FreeSurface(s);
  return out;
}

}  // namespace eng
