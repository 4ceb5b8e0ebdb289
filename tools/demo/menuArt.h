#pragma once
// Demo pictures of the main menu, the hall of fame, the challenge progress
// board and the category grid: plain shapes with a word on them, so each
// screen shows something recognisable. Header-only (tools and tests).
#include <SDL_ttf.h>

#include <cmath>
#include <string>
#include <vector>

#include "DemoContent.h"

namespace demo {

namespace menuArt {

inline Rgba darker(Rgba c, float f = 0.7f) {
  return {static_cast<uint8_t>(c.r * f), static_cast<uint8_t>(c.g * f), static_cast<uint8_t>(c.b * f), c.a};
}

// A rounded box with a border, anti-aliased at the corners.
inline void roundedBox(SDL_Surface* s, int x, int y, int w, int h, float radius, Rgba fill, Rgba border,
                       int borderWidth) {
  SDL_LockSurface(s);
  auto inside = [&](float px, float py, float inset) {
    const float r = std::max(radius - inset, 0.f);
    const float x0 = x + inset, y0 = y + inset, x1 = x + w - inset, y1 = y + h - inset;
    const float cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
    return r + 0.5f - std::hypot(px - cx, py - cy) - ((px < x0 || px > x1 || py < y0 || py > y1) ? 1e9f : 0);
  };
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) {
      const float fx = px + 0.5f, fy = py + 0.5f;
      const float outer = inside(fx, fy, 0);
      if (outer <= 0) continue;
      blendPixel(s, px, py, border, outer);
      const float inner = inside(fx, fy, static_cast<float>(borderWidth));
      if (inner > 0) blendPixel(s, px, py, fill, inner);
    }
  SDL_UnlockSurface(s);
}

// Text centred on the surface (or on the box given), in the bold demo font.
inline void drawText(SDL_Surface* s, const std::string& text, int size, Rgba c, int cx = -1, int cy = -1,
                     int wrap = 0) {
  if (text.empty()) return;
  if (!TTF_WasInit() && TTF_Init() != 0) return;
  TTF_Font* font = TTF_OpenFont(dejaVuSansBold, size);
  if (!font) return;
  const SDL_Color col{c.r, c.g, c.b, c.a};
  SDL_Surface* t = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), col, static_cast<Uint32>(wrap))
                            : TTF_RenderUTF8_Blended(font, text.c_str(), col);
  if (t) {
    if (cx < 0) cx = s->w / 2;
    if (cy < 0) cy = s->h / 2;
    SDL_Rect dst{cx - t->w / 2, cy - t->h / 2, t->w, t->h};
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(t, nullptr, s, &dst);
    SDL_FreeSurface(t);
  }
  TTF_CloseFont(font);
}

inline bool save(SDL_Surface* s, const std::string& path) {
  bool ok = s != nullptr;
  if (ok) {
    if (path.size() > 4 && path.substr(path.size() - 4) == ".jpg")
      ok = ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 90) == 0;
    else
      ok = savePng(s, path);
  }
  if (s) SDL_FreeSurface(s);
  return ok;
}

// A labelled rounded tile.
inline bool tile(const std::string& path, int w, int h, Rgba fill, const std::string& label, int fontSize,
                 Rgba textColor = {255, 255, 255, 255}) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return false;
  roundedBox(s, 0, 0, w, h, std::min(w, h) * 0.18f, fill, darker(fill), std::max(3, std::min(w, h) / 30));
  drawText(s, label, fontSize, textColor, -1, -1, w - 10);
  return save(s, path);
}

inline bool starPicture(const std::string& path, int size, Rgba c) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return false;
  fillPolygon(s, starPoints(size / 2.f, size * 0.53f, size * 0.48f, size * 0.2f), darker(c));
  fillPolygon(s, starPoints(size / 2.f, size * 0.53f, size * 0.4f, size * 0.16f), c);
  return save(s, path);
}

inline bool blip(const std::string& path, int size, Rgba c, const std::string& label) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return false;
  fillCircle(s, size / 2.f, size / 2.f, size / 2.f - 1, darker(c));
  fillCircle(s, size / 2.f, size / 2.f, size / 2.f - 5, c);
  drawText(s, label, size / 2, {255, 255, 255, 255});
  return save(s, path);
}

}  // namespace menuArt

// Every picture of the main menu, hall of fame, progress board and category
// grid, into the resource folder `res`.
inline bool writeMenuArt(const std::string& res) {
  using namespace menuArt;
  const std::string menu = res + "/assets/img/menu/", general = res + "/assets/img/general/",
                    challenges = res + "/assets/img/challenges/", hof = res + "/assets/img/hof/",
                    parent = res + "/assets/img/parent/";
  const Rgba purple{145, 67, 252, 255}, cream{255, 249, 226, 255}, yellow{255, 210, 60, 255};
  bool ok = true;

  // Top bar, banner, logo and the parent buttons.
  {
    SDL_Surface* s = newSurface(960, 120, {120, 200, 255, 255});
    if (s) fillRect(s, 0, 100, 960, 20, {70, 150, 225, 255});
    ok &= save(s, menu + "bg-bar.png");
  }
  ok &= tile(menu + "banner-bg.png", 300, 96, {255, 160, 60, 255}, "", 10);
  ok &= tile(menu + "banner.png", 320, 96, {255, 110, 80, 255}, "Wobbet", 48);
  ok &= tile(general + "logo.png", 300, 90, {255, 255, 255, 255}, "Wobbet", 44, purple);
  ok &= tile(general + "parents.png", 96, 96, {90, 180, 90, 255}, "P", 56);
  ok &= tile(general + "switch-child.png", 96, 96, {60, 140, 220, 255}, "S", 56);
  ok &= tile(general + "back.png", 100, 100, {240, 90, 90, 255}, "<", 64);
  if (!std::filesystem::exists(general + "close_btn-2.png"))
    ok &= tile(general + "close_btn-2.png", 80, 80, {240, 90, 90, 255}, "X", 44);

  // The course bar's icons.
  struct Icon {
    const char* file;
    const char* label;
    Rgba color;
  };
  for (const Icon& i : {Icon{"reading.png", "ABC", {240, 90, 90, 255}}, Icon{"numbers.png", "123", {60, 140, 220, 255}},
                        Icon{"my-world.png", "World", {70, 180, 110, 255}},
                        Icon{"story.png", "Story", {250, 150, 50, 255}}, Icon{"songs.png", "Songs", {230, 90, 170, 255}},
                        Icon{"lessons.png", "Learn", {40, 170, 170, 255}},
                        Icon{"quill-and-poppo.png", "Q & P", {140, 100, 220, 255}},
                        Icon{"puzzles.png", "Puzzle", {120, 160, 40, 255}},
                        Icon{"eggmenu.png", "Pets", {250, 200, 40, 255}}})
    ok &= tile(menu + i.file, 200, 200, i.color, i.label, 44);

  // Podiums: a stand with its number faintly on the front.
  static const Rgba podium[5] = {
      {250, 190, 40, 255}, {180, 190, 200, 255}, {210, 140, 80, 255}, {120, 200, 140, 255}, {140, 170, 240, 255}};
  for (int i = 0; i < 5; ++i) {
    SDL_Surface* s = newSurface(300, 110, {0, 0, 0, 0});
    if (s) {
      roundedBox(s, 0, 0, 300, 30, 12, darker(podium[i], 0.85f), darker(podium[i], 0.6f), 3);
      roundedBox(s, 12, 24, 276, 86, 10, podium[i], darker(podium[i], 0.6f), 3);
    }
    ok &= save(s, menu + "platform" + std::to_string(i + 1) + ".png");
  }

  // Category tiles, marks and placeholders.
  struct Colour {
    const char* file;
    Rgba color;
  };
  for (const Colour& c : {Colour{"btn-read.png", {235, 80, 80, 255}}, Colour{"btn-blue.png", {60, 130, 220, 255}},
                          Colour{"btn-green.png", {70, 175, 90, 255}}, Colour{"btn-orange.png", {245, 150, 40, 255}},
                          Colour{"btn-pink.png", {230, 100, 170, 255}}, Colour{"btn-teal.png", {30, 170, 170, 255}}})
    ok &= tile(menu + c.file, 280, 200, c.color, "", 10);
  {
    SDL_Surface* s = newSurface(260, 90, {0, 0, 0, 0});
    if (s) roundedBox(s, 0, 0, 260, 90, 20, {60, 60, 60, 220}, {255, 255, 255, 255}, 4);
    if (s) drawText(s, "Coming Soon", 32, {255, 255, 255, 255});
    ok &= save(s, menu + "Coming-Soon.png");
  }
  {
    SDL_Surface* s = newSurface(64, 64, {0, 0, 0, 0});
    if (s) fillCircle(s, 32, 32, 31, {255, 255, 255, 255});
    if (s) fillCircle(s, 32, 32, 26, {60, 130, 220, 255});
    if (s) drawText(s, "i", 40, {255, 255, 255, 255});
    ok &= save(s, menu + "info.png");
  }
  ok &= starPicture(menu + "star.png", 64, yellow);
  {
    SDL_Surface* s = newSurface(320, 180, {50, 50, 70, 255});
    if (s) fillPolygon(s, {{135, 60}, {135, 120}, {190, 90}}, {255, 255, 255, 230});
    ok &= save(s, menu + "video-placeholder.jpg");
  }
  {
    SDL_Surface* s = newSurface(260, 350, {250, 240, 215, 255});
    if (s) roundedBox(s, 0, 0, 260, 350, 8, {250, 240, 215, 255}, {170, 120, 70, 255}, 10);
    if (s) drawText(s, "Book", 48, {170, 120, 70, 255});
    ok &= save(s, menu + "book-placeholder.jpg");
  }

  // The play block and the progress board.
  ok &= tile(challenges + "Start.png", 420, 200, {70, 190, 90, 255}, "Start!", 80);
  ok &= tile(challenges + "Next.png", 420, 200, {60, 140, 220, 255}, "Next!", 80);
  {
    SDL_Surface* s = newSurface(420, 260, {0, 0, 0, 0});
    if (s) roundedBox(s, 0, 0, 420, 260, 30, cream, {200, 160, 90, 255}, 8);
    ok &= save(s, challenges + "progress-bg.png");
  }
  ok &= blip(challenges + "Blip0.png", 48, {170, 170, 170, 255}, "");
  static const Rgba blipColour[6] = {
      {240, 90, 90, 255}, {250, 150, 50, 255}, {240, 200, 40, 255}, {80, 180, 90, 255}, {60, 140, 220, 255},
      {150, 90, 220, 255}};
  for (int i = 1; i <= 12; ++i) {
    if (i == 6 || i == 12) {
      // The reward places: a present (6, the reward game) and an egg (12, the pet reward).
      SDL_Surface* s = newSurface(64, 64, {0, 0, 0, 0});
      if (s && i == 6) {
        roundedBox(s, 6, 22, 52, 40, 6, {230, 70, 110, 255}, {150, 30, 60, 255}, 3);
        fillRect(s, 28, 22, 8, 40, {255, 220, 60, 255});
        fillCircle(s, 24, 18, 8, {255, 220, 60, 255});
        fillCircle(s, 40, 18, 8, {255, 220, 60, 255});
      } else if (s) {
        fillCircle(s, 32, 34, 26, {255, 240, 200, 255});
        fillCircle(s, 24, 28, 5, {120, 200, 140, 255});
        fillCircle(s, 40, 42, 6, {140, 170, 240, 255});
      }
      ok &= save(s, challenges + "Blip" + std::to_string(i) + ".png");
    } else {
      ok &= blip(challenges + "Blip" + std::to_string(i) + ".png", 48, blipColour[(i - 1) % 6], std::to_string(i));
    }
  }
  {
    SDL_Surface* s = newSurface(100, 100, {0, 0, 0, 0});
    if (s) fillPolygon(s, starPoints(50, 50, 49, 22, 12), {255, 220, 80, 200});
    ok &= save(s, challenges + "Bar-Starburst.png");
  }

  // Hall of fame: the card background and its five icons.
  {
    SDL_Surface* s = newSurface(440, 440, {0, 0, 0, 0});
    if (s) roundedBox(s, 0, 0, 440, 440, 30, {255, 255, 255, 255}, purple, 8);
    ok &= save(s, hof + "HoF-BG.png");
  }
  ok &= starPicture(hof + "Stars.png", 150, yellow);
  ok &= tile(hof + "Wobbet-Rewards.png", 150, 150, {250, 200, 40, 255}, "Pets", 40);
  ok &= tile(hof + "Problems.png", 150, 150, {60, 140, 220, 255}, "1+2", 44);
  ok &= tile(hof + "Reward-Game.png", 150, 150, {230, 70, 110, 255}, "Play", 44);
  ok &= tile(hof + "Books.png", 150, 150, {170, 120, 70, 255}, "Books", 36);

  // Parent folder: the area's background, its tabs and tab labels, arrows and buttons.
  {
    SDL_Surface* s = newSurface(960, 640, {235, 245, 255, 255});
    if (s) drawText(s, "Parents", 60, {180, 200, 230, 255});
    ok &= save(s, parent + "Parent-BG.jpg");
  }
  ok &= tile(parent + "Active-Tab.png", 220, 80, {60, 140, 220, 255}, "", 10);
  ok &= tile(parent + "Inactive-Tab.png", 220, 80, {170, 190, 215, 255}, "", 10);
  for (const char* t : {"Home", "Settings", "Reports", "Offline", "Add-Child"})
    ok &= tile(parent + t + ".png", 180, 50, {0, 0, 0, 0}, std::string(t) == "Add-Child" ? "Add Child" : t, 26);
  ok &= tile(parent + "Arrow.png", 60, 80, {145, 67, 252, 255}, ">", 48);
  ok &= tile(parent + "Edit-Avatar.png", 120, 50, {250, 150, 50, 255}, "Edit", 28);
  ok &= tile(parent + "update-btn.png", 160, 60, {70, 180, 110, 255}, "Update", 28);
  ok &= tile(parent + "Settings1.png", 700, 420, {245, 235, 255, 255}, "", 10);
  ok &= tile(parent + "Settings2.png", 700, 120, {245, 235, 255, 255}, "", 10);
  ok &= tile(parent + "Info.png", 48, 48, {60, 130, 220, 255}, "i", 30);
  ok &= tile(parent + "CheckBox.png", 48, 48, {255, 255, 255, 255}, "", 10);
  ok &= tile(parent + "Tick.png", 48, 48, {0, 0, 0, 0}, "\u2713", 36, {70, 180, 110, 255});
  return ok;
}

}  // namespace demo
