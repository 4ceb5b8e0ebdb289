#pragma once
// The two-choice game's demo content: its built-in pictures (buttons, tick and
// cross, notices, counting animals, dice, rainbow, star, coin, the stills of
// the 12 characters), its categories of every shape, and the question
// pictures and spoken clips that the demo server hands out.
#include <SDL_ttf.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "DemoContent.h"
#include "basicGameContent.h"

namespace demo {

// Drawing ------------------------------------------------------------------

inline void thickLine(SDL_Surface* s, float x0, float y0, float x1, float y1, float width, Rgba c) {
  SDL_LockSurface(s);
  const float r = width / 2;
  const int xa = static_cast<int>(std::min(x0, x1) - r - 1), xb = static_cast<int>(std::max(x0, x1) + r + 1);
  const int ya = static_cast<int>(std::min(y0, y1) - r - 1), yb = static_cast<int>(std::max(y0, y1) + r + 1);
  const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-6f, dx * dx + dy * dy);
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.f, 1.f);
      const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
      blendPixel(s, x, y, c, r + 0.5f - d);
    }
  SDL_UnlockSurface(s);
}

inline void roundRect(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba c) {
  fillRect(s, static_cast<int>(x + r), static_cast<int>(y), static_cast<int>(w - 2 * r), static_cast<int>(h), c);
  fillRect(s, static_cast<int>(x), static_cast<int>(y + r), static_cast<int>(w), static_cast<int>(h - 2 * r), c);
  for (auto [cx, cy] : {std::pair{x + r, y + r}, {x + w - r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}})
    fillCircle(s, cx, cy, r, c);
}

// A label in the demo's bold font, centred on (cx, cy).
inline void drawLabel(SDL_Surface* s, const std::string& text, int size, Rgba c, float cx, float cy) {
  if (!TTF_WasInit() && TTF_Init() != 0) return;
  TTF_Font* font = TTF_OpenFont(dejaVuSansBold, size);
  if (!font) return;
  SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, c.a});
  if (t) {
    SDL_Rect dst{static_cast<int>(cx - t->w / 2.f), static_cast<int>(cy - t->h / 2.f), t->w, t->h};
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(t, nullptr, s, &dst);
    SDL_FreeSurface(t);
  }
  TTF_CloseFont(font);
}

template <class Draw>
bool picture(const std::string& path, int w, int h, Draw draw, Rgba bg = {0, 0, 0, 0}) {
  SDL_Surface* s = newSurface(w, h, bg);
  if (!s) return false;
  draw(s);
  const bool ok = savePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

// A face: the animals, the pets and the hosts share it in their own colours.
inline void drawFace(SDL_Surface* s, float cx, float cy, float r, Rgba body, Rgba ears, bool roundEars) {
  if (roundEars) {
    fillCircle(s, cx - r * 0.7f, cy - r * 0.75f, r * 0.35f, ears);
    fillCircle(s, cx + r * 0.7f, cy - r * 0.75f, r * 0.35f, ears);
  } else {
    fillPolygon(s, {{cx - r * 0.9f, cy - r * 0.3f}, {cx - r * 0.6f, cy - r * 1.25f}, {cx - r * 0.2f, cy - r * 0.7f}}, ears);
    fillPolygon(s, {{cx + r * 0.9f, cy - r * 0.3f}, {cx + r * 0.6f, cy - r * 1.25f}, {cx + r * 0.2f, cy - r * 0.7f}}, ears);
  }
  fillCircle(s, cx, cy, r, body);
  for (float side : {-1.f, 1.f}) {
    fillCircle(s, cx + side * r * 0.35f, cy - r * 0.15f, r * 0.17f, {255, 255, 255, 255});
    fillCircle(s, cx + side * r * 0.35f, cy - r * 0.12f, r * 0.09f, {30, 30, 40, 255});
  }
  fillCircle(s, cx, cy + r * 0.2f, r * 0.12f, {60, 40, 40, 255});
  thickLine(s, cx - r * 0.3f, cy + r * 0.45f, cx, cy + r * 0.55f, r * 0.07f, {60, 40, 40, 255});
  thickLine(s, cx, cy + r * 0.55f, cx + r * 0.3f, cy + r * 0.45f, r * 0.07f, {60, 40, 40, 255});
}

inline void drawDice(SDL_Surface* s, int n, int size) {
  roundRect(s, 4, 4, size - 8.f, size - 8.f, size * 0.15f, {250, 250, 250, 255});
  const float q = size / 4.f;
  std::vector<std::pair<float, float>> pips;
  auto at = [&](float x, float y) { pips.emplace_back(x * q, y * q); };
  switch (n) {
    case 1: at(2, 2); break;
    case 2: at(1, 1), at(3, 3); break;
    case 3: at(1, 1), at(2, 2), at(3, 3); break;
    case 4: at(1, 1), at(3, 1), at(1, 3), at(3, 3); break;
    case 5: at(1, 1), at(3, 1), at(2, 2), at(1, 3), at(3, 3); break;
    default:
      for (int i = 0; i < std::min(n, 9); ++i) at(1 + i % 3, 1 + i / 3);
      break;
  }
  for (auto [x, y] : pips) fillCircle(s, x, y, size * 0.08f, {40, 40, 60, 255});
}

inline bool drawShapePicture(const std::string& path, const ShapePicture& sp) {
  return picture(path, 320, 256, [&](SDL_Surface* s) {
    const float cx = 160, cy = 110, r = 80;
    switch (sp.kind) {
      case 0: fillCircle(s, cx, cy, r, Rgba{sp.r, sp.g, sp.b, 255}); break;
      case 1: roundRect(s, cx - r, cy - r, 2 * r, 2 * r, 14, Rgba{sp.r, sp.g, sp.b, 255}); break;
      case 2: fillPolygon(s, {{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, Rgba{sp.r, sp.g, sp.b, 255}); break;
      default: fillPolygon(s, starPoints(cx, cy, r * 1.1f, r * 0.45f), Rgba{sp.r, sp.g, sp.b, 255}); break;
    }
    drawLabel(s, sp.word, 36, {50, 50, 70, 255}, 160, 228);
  }, {255, 255, 255, 255});
}

// Built-in pictures --------------------------------------------------------

inline bool writeBasicGamePictures(const std::string& res) {
  const std::string game = res + "/assets/img/game/";
  const std::string challenges = res + "/assets/img/challenges/";
  const std::string stills = res + "/assets/img/wobbet-stills/";
  bool ok = true;
  ok &= picture(game + "button.png", 288, 128, [](SDL_Surface* s) {
    roundRect(s, 0, 6, 288, 122, 30, {200, 140, 30, 255});
    roundRect(s, 0, 0, 288, 118, 30, {255, 205, 70, 255});
    roundRect(s, 14, 10, 260, 40, 20, {255, 230, 150, 255});
  });
  ok &= picture(game + "answer_check.png", 128, 128, [](SDL_Surface* s) {
    fillCircle(s, 64, 64, 60, {60, 185, 90, 255});
    thickLine(s, 34, 66, 56, 90, 16, {255, 255, 255, 255});
    thickLine(s, 56, 90, 96, 40, 16, {255, 255, 255, 255});
  });
  ok &= picture(game + "answer_cross.png", 96, 96, [](SDL_Surface* s) {
    fillCircle(s, 48, 48, 45, {225, 60, 60, 255});
    thickLine(s, 28, 28, 68, 68, 14, {255, 255, 255, 255});
    thickLine(s, 68, 28, 28, 68, 14, {255, 255, 255, 255});
  });
  for (auto [file, text, colour] : {std::tuple{"notice_win.png", "YOU WIN!", Rgba{90, 190, 80, 255}},
                                    std::tuple{"notice_gt.png", "GREAT TRY!", Rgba{80, 140, 230, 255}}})
    ok &= picture(game + file, 520, 220, [&](SDL_Surface* s) {
      roundRect(s, 0, 0, 520, 220, 60, {255, 255, 255, 255});
      roundRect(s, 12, 12, 496, 196, 50, colour);
      for (float x : {60.f, 460.f}) fillPolygon(s, starPoints(x, 110, 40, 17), {255, 230, 90, 255});
      drawLabel(s, text, 64, {255, 255, 255, 255}, 260, 110);
    });
  struct Animal {
    const char* name;
    Rgba body, ears;
    bool round;
  };
  for (const Animal& a : {Animal{"CountingBear3", {160, 110, 70, 255}, {120, 80, 50, 255}, true},
                          Animal{"CountingDog", {220, 180, 120, 255}, {150, 100, 60, 255}, false},
                          Animal{"CountingElephant", {160, 170, 190, 255}, {130, 140, 170, 255}, true},
                          Animal{"CountingFrog", {110, 200, 90, 255}, {80, 160, 60, 255}, true},
                          Animal{"CountingHorse", {190, 120, 80, 255}, {90, 60, 40, 255}, false}})
    ok &= picture(game + a.name + ".png", 120, 120, [&](SDL_Surface* s) { drawFace(s, 60, 66, 44, a.body, a.ears, a.round); });
  for (int n = 1; n <= 9; ++n)
    ok &= picture(game + "dice" + std::to_string(n) + ".png", 160, 160, [&](SDL_Surface* s) { drawDice(s, n, 160); });
  ok &= picture(game + "coin-bg.png", 96, 96, [](SDL_Surface* s) {
    fillCircle(s, 48, 48, 46, {215, 160, 30, 255});
    fillCircle(s, 48, 48, 38, {250, 210, 70, 255});
  });
  ok &= picture(challenges + "Rainbow.png", 1056, 150, [](SDL_Surface* s) {
    const Rgba bands[] = {{240, 80, 80, 200}, {250, 160, 60, 200}, {250, 220, 80, 200},
                          {110, 200, 110, 200}, {90, 160, 230, 200}, {150, 110, 220, 200}};
    for (int i = 0; i < 6; ++i) roundRect(s, 0, i * 25.f, 1056, 25, 0, bands[i]);
  });
  ok &= picture(challenges + "Star-BG.png", 200, 200, [](SDL_Surface* s) {
    fillPolygon(s, starPoints(100, 100, 98, 55, 8), {255, 235, 120, 200});
  });
  // The countdown, the GO and the score track's sparkles ("lava_flow.json")
  // are the shared components' pictures: writeComponentArt draws them.
  // The eight pets and the four hosts.
  const char* ids[] = {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20", "WOBBET17", "WOBBET58",
                       "WOBBET42", "WOBBET30", "Dovri",    "Pimzy",    "Zamble",   "Bimbly"};
  const Rgba colours[] = {{240, 120, 150, 255}, {110, 180, 240, 255}, {150, 210, 90, 255}, {250, 180, 60, 255},
                          {180, 120, 230, 255}, {90, 200, 190, 255},  {240, 110, 80, 255}, {200, 200, 90, 255},
                          {120, 140, 220, 255}, {230, 150, 200, 255}, {140, 190, 140, 255}, {250, 140, 40, 255}};
  for (int i = 0; i < 12; ++i) {
    const Rgba c = colours[i];
    const Rgba ear{static_cast<uint8_t>(c.r * 0.75), static_cast<uint8_t>(c.g * 0.75), static_cast<uint8_t>(c.b * 0.75), 255};
    ok &= picture(stills + ids[i] + ".png", 160, 160, [&](SDL_Surface* s) { drawFace(s, 80, 88, 62, c, ear, i % 2 == 0); });
  }
  return ok;
}

// The demo server's files --------------------------------------------------

// Question pictures and spoken clips under the asset server's "bimbly/".
inline bool writeBasicGameServerFiles(const std::string& serverAssets) {
  bool ok = true;
  for (const auto& sp : shapePictures())
    ok &= drawShapePicture(serverAssets + "/bimbly/img/questions/" + sp.code + ".jpg", sp);
  auto clip = [&](const std::string& code, double hz) {
    ok &= writeWav(serverAssets + "/bimbly/audio/questions/" + code + ".mp3", {Note{hz, 400}, Note{hz * 1.25, 500}});
  };
  for (int i = 1; i <= 5; ++i) clip("BGQ" + std::to_string(i), 300 + 40 * i);
  for (int i = 1; i <= 6; ++i) clip("BGD" + std::to_string(i), 350 + 30 * i);
  for (int i = 2; i <= 6; ++i) clip("BGC" + std::to_string(i), 400 + 30 * i);
  for (int i = 1; i <= 6; ++i) clip("BGT" + std::to_string(i), 450 + 30 * i);
  return ok;
}

}  // namespace demo
