/*
 * Draws the parent area's pictures as plain shapes and text and writes them as PNG files, with a
 * JPG for the background. Each drawing function returns a new surface, or null when none could be
 * made, and does not free it. writeParentArt passes that surface straight to a saving step, which
 * takes it over, and joins the results into one flag. A picture that fails makes the final result
 * false but does not stop the ones after it.
 */
#include "parentArt.h"

#include <SDL_image.h>

#include <cstdio>

#include "base/constants.h"

namespace demo {

namespace parentArt {

static SDL_Surface* homeButton(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  panel(s, 4, 4, w - 8.0f, h - 8.0f, 18, {255, 190, 60, 255}, {200, 120, 20, 255}, 4);
  // The house is laid out in fractions of the button, so it scales with it. At 96 x 80 the centre
  // is 48, the roof tip is at 16, the ground line at 62.4 and each half wall 24.96 wide.
  const float cx = w / 2.0f, base = h * 0.78f, roof = h * 0.2f, half = w * 0.26f;
  fillPolygon(s, {{cx, roof}, {cx + half + 8, h * 0.48f}, {cx - half - 8, h * 0.48f}}, {180, 50, 40, 255});
  // The walls start at 0.46 of the height, a little above the roof's lower edge at 0.48, so
  // rounding to whole pixels cannot open a gap between them. They must follow the roof, and the
  // door must follow them.
  fillRect(s, static_cast<int>(cx - half), static_cast<int>(h * 0.46f), static_cast<int>(2 * half),
           static_cast<int>(base - h * 0.46f), cream);
  fillRect(s, static_cast<int>(cx - half * 0.3f), static_cast<int>(h * 0.58f), static_cast<int>(half * 0.6f),
           static_cast<int>(base - h * 0.58f), {120, 80, 40, 255});
  return s;
}

// A tab with a rounded top edge; the active one is bright and joins the panel below.
static SDL_Surface* tab(int w, int h, bool active) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const Rgba fill = active ? Rgba{250, 200, 255, 255} : Rgba{170, 110, 210, 255};
  const Rgba edge = active ? purple : deepPurple;
  // Both shapes are taller than what is left of the surface, so their lower rounded corners fall
  // outside the picture and the tab ends in a straight edge. At h = 80 the outer one runs from 6
  // to 106 and its lower curve begins at 84.
  fillRoundRect(s, 4, 6, w - 8.0f, h + 20.0f, 22, edge);
  fillRoundRect(s, 9, 11, w - 18.0f, h + 20.0f, 18, fill);
  if (active) fillRect(s, 9, h - 6, w - 18, 6, fill);
  return s;
}

static SDL_Surface* tabLabel(int w, int h, const std::string& text) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  // The letter size follows the height, 30.8 for a 56 pixel label, and the last argument keeps 10
  // pixels of the width free. A null surface skips the drawing and is returned as it is.
  if (s) drawText(s, text, h * 0.55f, w / 2.0f, h / 2.0f, {255, 255, 255, 255}, deepPurple, 3, w - 10.0f);
  return s;
}

// A deep violet evening sky with a few soft lights, so white text reads on it.
static SDL_Surface* background(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {70, 40, 120, 255});
  if (!s) return nullptr;
  // One-pixel rows cover the whole base colour with a gradient. t runs from 0 to just under 1, so
  // red goes from 96 to about 56, and no channel leaves the 0 to 255 range before its cast.
  for (int y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / h;
    fillRect(s, 0, y, w, 1,
             {static_cast<uint8_t>(96 - 40 * t), static_cast<uint8_t>(58 - 25 * t),
              static_cast<uint8_t>(150 - 40 * t), 255});
  }
  // Centres are fractions of the width and height, but the radius comes from the height alone, so
  // the lights stay round at any shape of picture: 140.8 pixels at h = 640.
  const Pt spots[] = {{0.1f, 0.2f}, {0.85f, 0.15f}, {0.7f, 0.8f}, {0.2f, 0.85f}, {0.5f, 0.45f}};
  for (const Pt& p : spots) softDisc(s, p.x * w, p.y * h, h * 0.22f, {190, 140, 255, 60}, 0.3f);
  return s;
}

static SDL_Surface* arrow(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The dark triangle goes first and the smaller yellow one on top, which leaves a dark rim. At 60
  // pixels wide the tips are at 56 and 42.
  fillPolygon(s, {{6, 4}, {w - 4.0f, h / 2.0f}, {6, h - 4.0f}}, deepPurple);
  fillPolygon(s, {{14, 16}, {w - 18.0f, h / 2.0f}, {14, h - 16.0f}}, {255, 200, 70, 255});
  return s;
}

static SDL_Surface* board(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (s)
    panel(s, 0, 0, static_cast<float>(w), static_cast<float>(h), 30, {60, 25, 100, 225}, {230, 200, 255, 255},
          5);
  return s;
}

static SDL_Surface* infoMark(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The darker disc is 3 pixels larger in radius than the one drawn over it, which leaves a ring:
  // 22 and 19 at size 46.
  fillCircle(s, size / 2.0f, size / 2.0f, size / 2.0f - 1, {40, 120, 220, 255});
  fillCircle(s, size / 2.0f, size / 2.0f, size / 2.0f - 4, {80, 160, 250, 255});
  drawText(s, "i", size * 0.7f, size / 2.0f, size / 2.0f, {255, 255, 255, 255});
  return s;
}

static SDL_Surface* checkBox(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (s) panel(s, 2, 2, size - 4.0f, size - 4.0f, 10, {255, 255, 255, 255}, deepPurple, 4);
  return s;
}

static SDL_Surface* tick(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The tick is laid out on a grid of ten units a side. Both strokes use the point (4.2, 7.6), so
  // they meet at the corner; move it in both or the tick breaks apart.
  const float u = size / 10.0f;
  strokeLine(s, 2 * u, 5.2f * u, 4.2f * u, 7.6f * u, 1.6f * u, {40, 170, 60, 255});
  strokeLine(s, 4.2f * u, 7.6f * u, 8.4f * u, 2.2f * u, 1.6f * u, {40, 170, 60, 255});
  return s;
}

static SDL_Surface* downloadIcon(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float c = size / 2.0f;
  fillCircle(s, c, c, c - 1, {20, 130, 60, 255});
  fillCircle(s, c, c, c - 6, {60, 190, 100, 255});
  // The shaft ends at 0.62 of the size, inside the head that spans 0.5 to 0.75, so the two white
  // shapes join into one arrow.
  strokeLine(s, c, size * 0.22f, c, size * 0.62f, size * 0.12f, {255, 255, 255, 255});
  fillPolygon(s, {{c - size * 0.2f, size * 0.5f}, {c + size * 0.2f, size * 0.5f}, {c, size * 0.75f}},
              {255, 255, 255, 255});
  return s;
}

// A stack of coloured books: one per bar, more for the larger pack.
static void books(SDL_Surface* s, float left, float bottom, float unit, int count) {
  static const Rgba colours[] = {{240, 90, 90, 255},  {90, 160, 240, 255},  {250, 180, 50, 255},
                                 {90, 200, 110, 255}, {190, 110, 230, 255}, {60, 200, 200, 255}};
  for (int i = 0; i < count; ++i) {
    // Widths repeat every three books as 3.2, 2.95 and 2.7 units, which keeps the stack uneven yet
    // the same on every run.
    const float w = unit * (3.2f - 0.25f * (i % 3)), h = unit * 0.7f;
    // The left edge shifts by 0, 1 or 2 steps in turn, and y climbs from the bottom by a book's
    // height plus a 2 pixel gap. With unit 16 each book is 11.2 high, so tops are 13.2 apart.
    const float x = left + unit * 0.15f * ((i * 7) % 3), y = bottom - (i + 1) * (h + 2);
    fillRoundRect(s, x, y, w, h, h * 0.25f, colours[i % 6]);
    fillRect(s, static_cast<int>(x + w * 0.08f), static_cast<int>(y + h * 0.3f), static_cast<int>(w * 0.84f),
             static_cast<int>(h * 0.12f), {255, 255, 255, 150});
  }
}

static SDL_Surface* pack(int w, int h, const std::string& title, const std::string& line, int bookCount,
                         bool film) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  panel(s, 0, 0, static_cast<float>(w), static_cast<float>(h), 28, {255, 255, 255, 240}, {40, 150, 80, 255},
        6);
  // The left quarter keeps room for the download icon and its label.
  const float textX = w * 0.58f;
  // The title is centred on textX and held to half the width: on a 600 pixel pack it stays within
  // 198 to 498, clear of the left quarter.
  drawText(s, title, h * 0.24f, textX, h * 0.3f, {30, 110, 50, 255}, {255, 255, 255, 255}, 0, w * 0.5f);
  drawText(s, line, h * 0.12f, textX, h * 0.52f, {70, 70, 90, 255}, {255, 255, 255, 255}, 0, w * 0.52f,
           false);
  books(s, textX - w * 0.12f, h * 0.92f, h * 0.08f, bookCount);
  if (film) {
    // The film strip starts to the right of the books. On the 600 x 230 pack the books span about
    // 276 to 335 and the strip starts at 396.
    const float fx = textX + w * 0.08f, fy = h * 0.66f, fw = w * 0.16f, fh = h * 0.22f;
    fillRoundRect(s, fx, fy, fw, fh, 6, {50, 50, 60, 255});
    // Five holes along each edge, a fifth of the strip apart. At fw = 96 the last one ends near
    // 91, still inside the strip.
    for (int i = 0; i < 5; ++i) {
      fillRect(s, static_cast<int>(fx + 6 + i * fw / 5), static_cast<int>(fy + 4), 8, 6,
               {230, 230, 230, 255});
      fillRect(s, static_cast<int>(fx + 6 + i * fw / 5), static_cast<int>(fy + fh - 10), 8, 6,
               {230, 230, 230, 255});
    }
    fillPolygon(s,
                {{fx + fw * 0.42f, fy + fh * 0.3f},
                 {fx + fw * 0.62f, fy + fh * 0.5f},
                 {fx + fw * 0.42f, fy + fh * 0.7f}},
                {255, 200, 70, 255});
  }
  return s;
}

// Takes over the surface and frees it whether or not the write worked. A null surface or a missing
// folder counts as a failure, and then no write is tried.
static bool saveJpg(SDL_Surface* s, const std::string& path) {
  bool ok = s && ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 88) == 0;
  if (!ok) std::fprintf(stderr, "could not write %s\n", path.c_str());
  if (s) SDL_FreeSurface(s);
  return ok;
}

bool writeParentArt(const std::string& res) {
  const auto& d = constants().assetsDir;
  // File names are joined directly to this prefix, so any separator before them has to come from
  // the folder constant itself.
  const std::string p = res + "/" + d.parent;
  bool ok = true;
  // The save stands before "&& ok" on purpose: the surface is already drawn when put is called,
  // and with the order turned round an earlier failure would skip the save and leak it.
  auto put = [&](SDL_Surface* s, const std::string& file) { ok = saveAndFree(s, file) && ok; };
  put(homeButton(96, 80), p + "Home.png");
  put(tab(190, 80, false), p + "Inactive-Tab.png");
  put(tab(190, 80, true), p + "Active-Tab.png");
  put(tabLabel(170, 56, "Reports"), p + "Reports.png");
  put(tabLabel(170, 56, "Settings"), p + "Settings.png");
  put(tabLabel(170, 56, "Add Child"), p + "Add-Child.png");
  put(tabLabel(170, 56, "Offline"), p + "Offline.png");
  ok = saveJpg(background(960, 640), p + "Parent-BG.jpg") && ok;
  put(arrow(60, 72), p + "Arrow.png");
  put(board(820, 360), p + "Settings1.png");
  put(board(820, 120), p + "Settings2.png");
  put(infoMark(46), p + "Info.png");
  put(checkBox(56), p + "CheckBox.png");
  put(tick(56), p + "Tick.png");
  put(drawLabelButton(170, 72, "Update", {60, 180, 80, 255}), p + "update-btn.png");
  put(drawLabelButton(200, 50, "Edit Avatar", {240, 150, 40, 255}), p + "Edit-Avatar.png");
  put(pack(600, 200, "Essentials", "Every game, book and pet", 4, false), p + "Essentials.png");
  put(pack(600, 230, "Everything", "The essentials and every video", 4, true), p + "Everything.png");
  put(downloadIcon(96), p + "Download.png");
  put(drawLabelButton(180, 68, "Pause", {250, 170, 40, 255}), p + "Pause.png");
  put(drawLabelButton(180, 68, "Stop", {220, 70, 70, 255}), p + "Stop.png");
  put(drawLabelButton(180, 68, "Continue", {60, 180, 80, 255}), p + "Continue.png");
  const std::string ls = res + "/" + d.learningSettings;
  put(drawLabelButton(140, 56, "No", {220, 80, 80, 255}), ls + "No.png");
  put(drawLabelButton(140, 56, "Little", {245, 165, 40, 255}), ls + "Little.png");
  put(drawLabelButton(140, 56, "Yes", {60, 180, 80, 255}), ls + "Yes.png");
  return ok;
}

}  // namespace parentArt

}  // namespace demo
