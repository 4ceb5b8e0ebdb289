/*
 * Opens and caches fonts, paints centred text shrunk to fit, and judges from contrast ratios
 * whether it can be read. paintText brings the parts together: it takes fonts from openFace,
 * measures the pixels under the text with averageColour before drawing over them, and records
 * failures in unreadableTexts. One recursive lock covers the font cache and the painting. Surfaces
 * are read as four bytes per pixel in red, green, blue, alpha order.
 */
#include "fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace demo {

// The array size is part of the return type, so a fourth font needs the 3 changed here and in the
// header.
const FontStandIn (&fontStandIns())[3] {
  static const FontStandIn f[3] = {{"VAGRounded.ttf", quicksand},
                                   {"VAGRoundedBold.ttf", quicksandBold},
                                   {"BPReplayBold.ttf", quicksandBold}};
  return f;
}

static const char* faceFile(Face f) {
  switch (f) {
    case Face::Interface:
      return quicksand;
    case Face::InterfaceBold:
      return quicksandBold;
    case Face::Reading:
      return andika;
    // Takes ReadingBold, and would also take a face added to the enum without a case of its own.
    default:
      return andikaBold;
  }
}

// Recursive because paintText holds it while calling openFace, which takes it again.
std::recursive_mutex& textLock() {
  static std::recursive_mutex m;
  return m;
}

// The cache owns the font, so callers must not close it. Returns null when the library or the font
// file does not open.
TTF_Font* openFace(Face f, int px) {
  std::lock_guard lock(textLock());
  struct Open : std::map<std::pair<int, int>, TTF_Font*> {
    ~Open() {
      // Closing a font after SDL_ttf has shut down is invalid, so fonts are left alone in that
      // case.
      if (TTF_WasInit())
        for (auto& [key, font] : *this)
          if (font) TTF_CloseFont(font);
    }
  };
  static Open open;
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  // The lookup adds a null entry for a new key. A failed open leaves it null, so the next call
  // tries again.
  TTF_Font*& font = open[{static_cast<int>(f), px}];
  if (!font) {
    font = TTF_OpenFont(faceFile(f), px);
    if (!font) std::fprintf(stderr, "cannot open font %s: %s\n", faceFile(f), TTF_GetError());
  }
  return font;
}

// Relative luminance and contrast ratio, as the web's accessibility rules count them.
static double luminance(Rgba c) {
  // Undoes the sRGB curve, since luminance is a weighted sum of linear light and not of stored
  // byte values.
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrastRatio(Rgba a, Rgba b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The box is clipped to the surface. When nothing is left, the result is `behind` and *cover is
// not written, so the caller must set it beforehand. Otherwise *cover is the mean alpha from 0 to
// 1.
Rgba averageColour(SDL_Surface* s, SDL_Rect box, Rgba behind, double* cover) {
  SDL_Rect all{0, 0, s->w, s->h};
  SDL_Rect r;
  if (!SDL_IntersectRect(&box, &all, &r)) return behind;
  double sum[3] = {0, 0, 0}, alpha = 0;
  long n = 0;
  SDL_LockSurface(s);
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      const double a = p[3] / 255.0;
      alpha += a;
      // Lays the pixel over `behind` by its alpha: black at alpha 51 (0.2) over white counts as
      // 204.
      sum[0] += p[0] * a + behind.r * (1 - a);
      sum[1] += p[1] * a + behind.g * (1 - a);
      sum[2] += p[2] * a + behind.b * (1 - a);
      ++n;
    }
  SDL_UnlockSurface(s);
  if (cover) *cover = n ? alpha / n : 0;
  if (n == 0) return behind;
  return {static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
          static_cast<uint8_t>(sum[2] / n), 255};
}

std::vector<std::string>& unreadableTexts() {
  static std::vector<std::string> texts;
  return texts;
}

// Text that fails the contrast check is still painted. A null surface, empty text or a failed font
// also returns false, but adds nothing to unreadableTexts.
bool paintText(SDL_Surface* s, const std::string& text, float cx, float cy, const TextStyle& st) {
  if (!s || text.empty()) return false;
  std::lock_guard lock(textLock());
  int px = std::max(4, static_cast<int>(st.px));
  TTF_Font* font = openFace(st.face, px);
  if (!font) return false;
  auto render = [&](TTF_Font* f, Rgba c) {
    const SDL_Color col{c.r, c.g, c.b, c.a};
    return st.wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), col, static_cast<Uint32>(st.wrap))
                       : TTF_RenderUTF8_Blended(f, text.c_str(), col);
  };
  // Shrink until the text fits its box.
  for (int tries = 0; tries < 40; ++tries) {
    SDL_Surface* probe = render(font, st.fill);
    if (!probe) return false;
    const int w = probe->w + 2 * st.outlinePx, h = probe->h + 2 * st.outlinePx;
    SDL_FreeSurface(probe);
    // The rendered height spans the font's whole line, more than the letters fill, so a quarter
    // extra is allowed: a limit of 80 accepts 100.
    const bool fits =
        (st.maxWidth <= 0 || w <= st.maxWidth) && (st.maxHeight <= 0 || h <= st.maxHeight * 1.25f);
    if (fits || px <= 6) break;
    // The cut to an integer makes each step at least one pixel smaller: 40, 36, 33, 30. At 6 the
    // text is painted even if it is still too large.
    px = std::max(6, static_cast<int>(px * 0.92f));
    font = openFace(st.face, px);
    if (!font) return false;
  }
  SDL_Surface* body = render(font, st.fill);
  if (!body) return false;
  const SDL_Rect box{static_cast<int>(std::lround(cx - body->w / 2.0f)),
                     static_cast<int>(std::lround(cy - body->h / 2.0f)), body->w, body->h};
  // The ground is measured on the middle band of the text box, where the letters sit.
  double cover = 0;
  // Must run before the blits below, or the text would be measured against itself.
  const Rgba ground = averageColour(s, {box.x, box.y + box.h / 4, box.w, std::max(1, box.h / 2)},
                                    {255, 255, 255, 255}, &cover);
  const bool outlined = st.outlinePx > 0 && st.outline.a > 0;
  // A label on a clear picture lies on whatever the screen puts under it: its
  // own ground is unknown here, so only a painted ground is checked.
  const double ratio = outlined      ? contrastRatio(st.fill, st.outline)
                       : cover < 0.5 ? minimumContrast
                                     : contrastRatio(st.fill, ground);
  if (outlined) {
    TTF_SetFontOutline(font, st.outlinePx);
    SDL_Surface* o = render(font, st.outline);
    // The font is shared through the cache, so an outline left on would show in later texts.
    TTF_SetFontOutline(font, 0);
    if (o) {
      SDL_SetSurfaceBlendMode(o, SDL_BLENDMODE_BLEND);
      SDL_Rect at{box.x - st.outlinePx, box.y - st.outlinePx, o->w, o->h};
      SDL_BlitSurface(o, nullptr, s, &at);
      SDL_FreeSurface(o);
    }
  }
  SDL_SetSurfaceBlendMode(body, SDL_BLENDMODE_BLEND);
  // The blit writes the clipped rectangle back, so it gets a copy.
  SDL_Rect at = box;
  SDL_BlitSurface(body, nullptr, s, &at);
  SDL_FreeSurface(body);
  if (ratio < minimumContrast) {
    std::fprintf(stderr, "text \"%s\" does not read on its picture (contrast %.1f:1, needs %.1f:1)\n",
                 text.c_str(), ratio, minimumContrast);
    unreadableTexts().push_back(text);
    return false;
  }
  return true;
}

// Picks the better of two inks; a tie goes to the dark one.
Rgba inkFor(Rgba ground) {
  const Rgba dark{60, 40, 50, 255}, light{255, 255, 255, 255};
  return contrastRatio(dark, ground) >= contrastRatio(light, ground) ? dark : light;
}

}  // namespace demo
