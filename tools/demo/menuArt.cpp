/*
 * Draws the pictures for the menu, the play block, the progress board, the hall of fame and the
 * parents' area from plain shapes and text. writeMenuArt mostly makes a surface, paints it from
 * back to front and passes it to save, which writes and frees it; tile, blip and the other helpers
 * run the same sequence for common shapes. A surface that could not be made reaches save as null
 * or ends a helper early, and both count as false. Results are gathered with &=, so one failed
 * picture does not stop the rest. Unreadable text shows up in unreadableTexts, not in the return
 * values here.
 */
#include "menuArt.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace demo {

namespace menuArt {

// The factor has to lie between 0 and 1, as a larger one could push a channel past 255. Alpha is
// kept, so a clear colour stays clear.
Rgba darker(Rgba c, float f) {
  return {static_cast<uint8_t>(c.r * f), static_cast<uint8_t>(c.g * f), static_cast<uint8_t>(c.b * f), c.a};
}

// Paints the whole shape in the border colour first and then the fill, inset by borderWidth, on
// top. Neither radius nor borderWidth may exceed half the shorter side, or the clamp below gets a
// lower bound above its upper one, which is undefined.
void roundedBox(SDL_Surface* s, int x, int y, int w, int h, float radius, Rgba fill, Rgba border,
                int borderWidth) {
  SDL_LockSurface(s);
  // Gives the distance from a point to the rounded edge plus a half, positive inside, which serves
  // as the pixel's coverage. The point is clamped to the rectangle of corner centres, so one
  // formula covers sides and corners. With radius 10 the middle of the left side gives 10.5 - 9.5
  // = 1, and the corner pixel 10.5 - 13.4, which is skipped. The 1e9 term rules out points beyond
  // the inset rectangle.
  auto inside = [&](float px, float py, float inset) {
    const float r = std::max(radius - inset, 0.f);
    const float x0 = x + inset, y0 = y + inset, x1 = x + w - inset, y1 = y + h - inset;
    const float cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
    return r + 0.5f - std::hypot(px - cx, py - cy) - ((px < x0 || px > x1 || py < y0 || py > y1) ? 1e9f : 0);
  };
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) {
      // Distances are taken from the pixel's centre, so opposite edges come out alike.
      const float fx = px + 0.5f, fy = py + 0.5f;
      const float outer = inside(fx, fy, 0);
      if (outer <= 0) continue;
      blendPixel(s, px, py, border, outer);
      const float inner = inside(fx, fy, static_cast<float>(borderWidth));
      if (inner > 0) blendPixel(s, px, py, fill, inner);
    }
  SDL_UnlockSurface(s);
}

// A negative cx or cy means the middle of the surface. The size is an upper limit, because
// paintText shrinks the text to the surface less a small margin. The surface must not be null.
void drawText(SDL_Surface* s, const std::string& text, int size, Rgba c, int cx, int cy, int wrap) {
  if (text.empty()) return;
  TextStyle st;
  st.px = static_cast<float>(size);
  st.fill = c;
  st.wrap = wrap;
  st.maxWidth = s->w - 8.0f;
  st.maxHeight = s->h - 4.0f;
  paintText(s, text, cx < 0 ? s->w / 2.0f : cx, cy < 0 ? s->h / 2.0f : cy, st);
}

// Takes over the surface and frees it even when writing fails, so callers must not touch it
// afterwards. A null surface gives false.
bool save(SDL_Surface* s, const std::string& path) {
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

// Corners and border scale with the shorter side: 420 x 200 gets a radius of 36 and a border of 6,
// while a 48 x 48 tile gets the least border, 3. A clear fill gives a clear border too, which
// leaves the label alone.
bool tile(const std::string& path, int w, int h, Rgba fill, const std::string& label, int fontSize,
          Rgba textColor) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return false;
  roundedBox(s, 0, 0, w, h, std::min(w, h) * 0.18f, fill, darker(fill), std::max(3, std::min(w, h) / 30));
  // Clear tiles are labels over the screen's own ground; a filled tile gets ink that reads on it.
  if (fill.a > 0 && contrastRatio(textColor, fill) < minimumContrast) textColor = inkFor(fill);
  drawText(s, label, fontSize, textColor, -1, -1, w - 10);
  return save(s, path);
}

// A round button with one or two plain figures on it (the parents and the
// switch-child buttons).
static bool personIcon(const std::string& path, int size, Rgba c, int people) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return false;
  const float r = size / 2.0f;
  // The two discs differ by 3 pixels in radius, which leaves a darker rim.
  fillCircle(s, r, r, r - 1, darker(c));
  fillCircle(s, r, r, r - 4, c);
  for (int p = 0; p < people; ++p) {
    // A single figure stands in the middle at full size. Of two, the first is moved left by 22% of
    // the size and the second right by as much, at 0.8 scale: about 17 pixels each way for a 77
    // pixel button.
    const float dx = people == 1 ? 0 : (p == 0 ? -0.22f : 0.22f) * size, k = people == 1 || p == 0 ? 1.0f : 0.8f;
    // The head ends at the middle of the button and the body starts just below it, so the two
    // white discs stay apart.
    fillCircle(s, r + dx, r - size * 0.12f * k, size * 0.12f * k, {255, 255, 255, 255});
    fillCircle(s, r + dx, r + size * 0.22f * k, size * 0.2f * k, {255, 255, 255, 255});
  }
  return save(s, path);
}

// The rim is a larger star under the coloured one. At size 64 the points reach about 5 pixels
// further out and the notches about 2.5.
bool starPicture(const std::string& path, int size, Rgba c) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return false;
  fillPolygon(s, starPoints(size / 2.f, size * 0.53f, size * 0.48f, size * 0.2f), darker(c));
  fillPolygon(s, starPoints(size / 2.f, size * 0.53f, size * 0.4f, size * 0.16f), c);
  return save(s, path);
}

// The ink is chosen from the disc's colour, so labels need no colour of their own. An empty label
// leaves a plain disc.
bool blip(const std::string& path, int size, Rgba c, const std::string& label) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return false;
  fillCircle(s, size / 2.f, size / 2.f, size / 2.f - 1, darker(c));
  fillCircle(s, size / 2.f, size / 2.f, size / 2.f - 5, c);
  drawText(s, label, size / 2, inkFor(c));
  return save(s, path);
}

}  // namespace menuArt

// Every picture is tried, and the result is true when all were saved. In the blocks below the null
// tests guard just the drawing: save is called either way and turns a null surface into a failure.
bool writeMenuArt(const std::string& res) {
  using namespace menuArt;
  const std::string menu = res + "/assets/img/menu/", general = res + "/assets/img/general/",
                    challenges = res + "/assets/img/challenges/", hof = res + "/assets/img/hof/",
                    parent = res + "/assets/img/parent/";
  const Rgba purple{145, 67, 252, 255}, cream{255, 249, 226, 255}, yellow{255, 210, 60, 255};
  bool ok = true;

  // Top bar, banner, logo and the parent buttons.
  // The bar is deep enough that the screen's white title and labels read on it.
  {
    // The upper 100 rows run from 40,105,190 down to 59,129,190, and the last 20 are a flat darker
    // edge.
    SDL_Surface* s = newSurface(960, 120, {0, 0, 0, 0});
    if (s)
      for (int y = 0; y < 120; ++y)
        fillRect(s, 0, y, 960, 1, y < 100 ? Rgba{static_cast<uint8_t>(40 + y / 5), static_cast<uint8_t>(105 + y / 4), 190, 255}
                                          : Rgba{30, 80, 150, 255});
    ok &= save(s, menu + "bg-bar.png");
  }
  // With an empty label no text is drawn, so the font size passed here has no effect.
  ok &= tile(menu + "banner-bg.png", 300, 96, {200, 85, 35, 255}, "", 10);
  // The banner: a ribbon of stars (the title is the screen's own text beside it).
  {
    SDL_Surface* s = newSurface(320, 96, {0, 0, 0, 0});
    if (s) {
      roundedBox(s, 0, 4, 320, 88, 30, {235, 80, 60, 255}, {170, 45, 35, 255}, 5);
      const Rgba starColours[] = {{255, 220, 70, 255}, {255, 255, 255, 255}, {120, 220, 255, 255}, {160, 240, 120, 255},
                                  {255, 220, 70, 255}};
      for (int i = 0; i < 5; ++i) {
        // The even stars are larger and sit lower, the odd ones smaller and higher, which makes
        // the row wave. The centres run from 40 to 280, even about the middle of the 320 pixel
        // ribbon.
        const float x = 40 + i * 60.f, y = i % 2 ? 40.f : 54.f, r = i % 2 ? 22.f : 26.f;
        fillPolygon(s, starPoints(x, y, r + 3, r * 0.45f + 2), darker(starColours[i], 0.6f));
        fillPolygon(s, starPoints(x, y, r, r * 0.45f), starColours[i]);
      }
    }
    ok &= save(s, menu + "banner.png");
  }
  // Fitted by the menu within 10% of the screen's height by 0.8 of a column: 256 x 64.
  ok &= tile(general + "logo.png", 256, 64, {255, 255, 255, 255}, "Wobbet", 40, purple);
  // 0.8 of the 96-unit top bar.
  ok &= personIcon(general + "parents.png", 77, {70, 160, 80, 255}, 2);
  ok &= personIcon(general + "switch-child.png", 77, {60, 130, 210, 255}, 1);
  ok &= tile(general + "back.png", 100, 100, {240, 90, 90, 255}, "<", 64);
  // A close button that is already in the folder, from an earlier writer or an earlier run, is
  // kept.
  if (!std::filesystem::exists(general + "close_btn-2.png"))
    ok &= tile(general + "close_btn-2.png", 80, 80, {240, 90, 90, 255}, "X", 44);

  // The course bar's icons: 0.9 of the bottom bar (20% of 640) square, a
  // drawing over a short label.
  struct Icon {
    const char* file;
    const char* label;
    Rgba color;
  };
  for (const Icon& i : {Icon{"reading.png", "Letters", {240, 90, 90, 255}}, Icon{"numbers.png", "Numbers", {60, 140, 220, 255}},
                        Icon{"my-world.png", "World", {50, 140, 80, 255}},
                        Icon{"story.png", "Stories", {205, 105, 20, 255}}, Icon{"songs.png", "Songs", {220, 80, 160, 255}},
                        Icon{"lessons.png", "Lessons", {30, 150, 150, 255}},
                        Icon{"quill-and-poppo.png", "Quill", {130, 90, 210, 255}},
                        Icon{"puzzles.png", "Puzzles", {100, 150, 30, 255}},
                        Icon{"eggmenu.png", "Pets", {200, 120, 20, 255}}}) {
    // The bar is 128 high and 0.9 of that is 115.2, rounded up.
    const int size = 116;
    SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
    // Cutting the four characters of the ending gives the clip art's name: reading.png becomes
    // course.reading. A new icon therefore needs a drawing under the matching name.
    const std::string role = std::string("course.") + std::string(i.file).substr(0, std::string(i.file).size() - 4);
    SDL_Surface* art = s ? drawClipArt(role, 76, 70) : nullptr;
    if (s && art) {
      roundedBox(s, 0, 0, size, size, 22, {255, 255, 255, 255}, i.color, 5);
      blitScaled(art, s, size / 2.0f, 44, 1, 1);
      // The label strip covers rows 84 to 110, which leaves 5 pixels below it as at the sides. The
      // text is centred on it at 97.
      roundedBox(s, 5, 84, size - 10, 27, 10, i.color, i.color, 0);
      drawText(s, i.label, 20, {255, 255, 255, 255}, size / 2, 97);
    }
    if (art) SDL_FreeSurface(art);
    // An icon without its drawing counts as a failure. In that case save does not run, so the
    // surface is freed on the next line instead; otherwise save has already freed it.
    ok &= s && art && save(s, menu + i.file);
    if (s && !art) SDL_FreeSurface(s);
  }

  // Podiums: a stand with its number faintly on the front.
  static const Rgba podium[5] = {
      {250, 190, 40, 255}, {180, 190, 200, 255}, {210, 140, 80, 255}, {120, 200, 140, 255}, {140, 170, 240, 255}};
  for (int i = 0; i < 5; ++i) {
    SDL_Surface* s = newSurface(300, 110, {0, 0, 0, 0});
    if (s) {
      // The slab is drawn first and the front, which starts at row 24, covers its last rows, so
      // the two join without a gap. The slab sticks out 12 pixels on each side.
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
    // The plate's fill is partly transparent, and the border colour lies under it as well, so
    // white shows through the grey.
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
    // JPEG stores no alpha, so this and the other .jpg pictures start from an opaque ground
    // instead of a clear one.
    SDL_Surface* s = newSurface(320, 180, {50, 50, 70, 255});
    if (s) fillPolygon(s, {{135, 60}, {135, 120}, {190, 90}}, {255, 255, 255, 230});
    ok &= save(s, menu + "video-placeholder.jpg");
  }
  {
    SDL_Surface* s = newSurface(260, 350, {250, 240, 215, 255});
    if (s) roundedBox(s, 0, 0, 260, 350, 8, {250, 240, 215, 255}, {170, 120, 70, 255}, 10);
    if (s) drawText(s, "Book", 48, {130, 85, 40, 255});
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
  // Place 0 lies outside the loop below because it has neither a number nor a colour from the
  // table.
  ok &= blip(challenges + "Blip0.png", 48, {170, 170, 170, 255}, "");
  static const Rgba blipColour[6] = {
      {240, 90, 90, 255}, {250, 150, 50, 255}, {240, 200, 40, 255}, {80, 180, 90, 255}, {60, 140, 220, 255},
      {150, 90, 220, 255}};
  for (int i = 1; i <= 12; ++i) {
    // These two places get a 64 pixel picture and no number, against 48 for the numbered ones.
    if (i == 6 || i == 12) {
      // The reward places: a present (6, the reward game) and an egg (12, the pet reward).
      SDL_Surface* s = newSurface(64, 64, {0, 0, 0, 0});
      if (s && i == 6) {
        roundedBox(s, 6, 22, 52, 40, 6, {230, 70, 110, 255}, {150, 30, 60, 255}, 3);
        // The ribbon is 8 wide from 28, so it is centred on the 64 pixel picture, and the two
        // discs of the bow sit evenly on either side of it.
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
      // The colours start again after six: place 7 gives (7 - 1) % 6 = 0, the colour of place 1.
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
    // The border runs along the very edge of the picture, so just the rounded corners stay clear.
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
    if (s) drawText(s, "Parents", 60, {100, 130, 190, 255});
    ok &= save(s, parent + "Parent-BG.jpg");
  }
  ok &= tile(parent + "Active-Tab.png", 220, 80, {60, 140, 220, 255}, "", 10);
  ok &= tile(parent + "Inactive-Tab.png", 220, 80, {170, 190, 215, 255}, "", 10);
  // These are labels without a ground, to lie over a tab. The file name keeps its hyphen while the
  // label has a space. The name is wrapped in a string because comparing two char pointers would
  // compare addresses.
  for (const char* t : {"Home", "Settings", "Reports", "Offline", "Add-Child"})
    ok &= tile(parent + t + ".png", 180, 50, {0, 0, 0, 0}, std::string(t) == "Add-Child" ? "Add Child" : t, 26,
               {30, 40, 80, 255});
  ok &= tile(parent + "Arrow.png", 60, 80, {145, 67, 252, 255}, ">", 48);
  ok &= tile(parent + "Edit-Avatar.png", 120, 50, {250, 150, 50, 255}, "Edit", 28);
  ok &= tile(parent + "update-btn.png", 160, 60, {70, 180, 110, 255}, "Update", 28);
  ok &= tile(parent + "Settings1.png", 700, 420, {245, 235, 255, 255}, "", 10);
  ok &= tile(parent + "Settings2.png", 700, 120, {245, 235, 255, 255}, "", 10);
  ok &= tile(parent + "Info.png", 48, 48, {60, 130, 220, 255}, "i", 30);
  ok &= tile(parent + "CheckBox.png", 48, 48, {255, 255, 255, 255}, "", 10);
  // The tick is drawn as text, so it depends on the bold interface face having that character. On
  // a clear tile the given green is kept.
  ok &= tile(parent + "Tick.png", 48, 48, {0, 0, 0, 0}, "\u2713", 36, {70, 180, 110, 255});
  return ok;
}

}  // namespace demo
