/*
 * Draws pictures in memory and writes them to disk through two independent entry points.
 * writeBasicGamePictures passes its hand-made drawings to picture as lambdas that paint on a fresh
 * surface, while animals and characters come from the clip-art table through clipArtPicture.
 * writeBasicGameServerFiles walks the shared shape and question lists instead, so its file names
 * follow the codes stored there. Both gather success with &=, which unlike && still evaluates its
 * right side, so one failed file does not stop the ones after it.
 */
#include "basicGameArt.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace demo {

// Drawing ------------------------------------------------------------------

static void thickLine(SDL_Surface* s, float x0, float y0, float x1, float y1, float width, Rgba c) {
  SDL_LockSurface(s);
  const float r = width / 2;
  // The box around the line grows by half the width plus one pixel, so the round ends and the soft
  // edge are not cut off.
  const int xa = static_cast<int>(std::min(x0, x1) - r - 1), xb = static_cast<int>(std::max(x0, x1) + r + 1);
  const int ya = static_cast<int>(std::min(y0, y1) - r - 1), yb = static_cast<int>(std::max(y0, y1) + r + 1);
  // The floor on the squared length keeps the division below finite when both ends are the same
  // point; the line then becomes a dot.
  const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-6f, dx * dx + dy * dy);
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // t is how far along the line the nearest point lies. Clamping it to 0..1 measures pixels
      // beyond an end from that end, which gives round caps and lets the two strokes of the tick
      // join smoothly.
      const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.f, 1.f);
      const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
      // Coverage falls from 1 to 0 over one pixel across the edge: at width 16, r is 8, so a
      // distance of 7.5 gives 1, 8 gives 0.5 and 8.5 gives 0.
      blendPixel(s, x, y, c, r + 0.5f - d);
    }
  SDL_UnlockSurface(s);
}

// Two crossing rectangles leave the four corners open and a circle of radius r fills each. r
// should be at most half the shorter side, or the inner width or height turns negative. At exactly
// half, as in the button's highlight (40 high, r 20), the ends become half circles.
void roundRect(SDL_Surface* s, float x, float y, float w, float h, float r, Rgba c) {
  fillRect(s, static_cast<int>(x + r), static_cast<int>(y), static_cast<int>(w - 2 * r), static_cast<int>(h), c);
  fillRect(s, static_cast<int>(x), static_cast<int>(y + r), static_cast<int>(w), static_cast<int>(h - 2 * r), c);
  for (auto [cx, cy] : {std::pair{x + r, y + r}, {x + w - r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}})
    fillCircle(s, cx, cy, r, c);
}

static void drawDice(SDL_Surface* s, int n, int size) {
  roundRect(s, 4, 4, size - 8.f, size - 8.f, size * 0.15f, {250, 250, 250, 255});
  // Pips sit on a grid of quarters: at size 160 a step is 40, so at(2, 2) is the centre (80, 80)
  // and at(1, 3) is the lower left (40, 120).
  const float q = size / 4.f;
  std::vector<std::pair<float, float>> pips;
  auto at = [&](float x, float y) { pips.emplace_back(x * q, y * q); };
  switch (n) {
    case 1: at(2, 2); break;
    case 2: at(1, 1), at(3, 3); break;
    case 3: at(1, 1), at(2, 2), at(3, 3); break;
    case 4: at(1, 1), at(3, 1), at(1, 3), at(3, 3); break;
    case 5: at(1, 1), at(3, 1), at(2, 2), at(1, 3), at(3, 3); break;
    // From six up the pips fill rows of three from the top left, so 7 is two full rows and one pip
    // at the left of the third. The grid holds nine, hence the cap.
    default:
      for (int i = 0; i < std::min(n, 9); ++i) at(1 + i % 3, 1 + i / 3);
      break;
  }
  for (auto [x, y] : pips) fillCircle(s, x, y, size * 0.08f, {40, 40, 60, 255});
}

// A question picture: the clip art of its word on a card of its tint.
static bool drawShapePicture(const std::string& path, const ShapePicture& sp) {
  return writeWordPicture(path, sp.word, 320, 256, {sp.r, sp.g, sp.b, 255});
}

// A clip-art picture of `role` at w x h, centred on a clear ground.
static bool clipArtPicture(const std::string& path, const std::string& role, int w, int h, float margin = 0) {
  SDL_Surface* art = drawClipArt(role, w, h, margin);
  const bool ok = savePng(art, path);
  if (art) SDL_FreeSurface(art);
  if (!ok) std::fprintf(stderr, "could not write %s (%s)\n", path.c_str(), role.c_str());
  return ok;
}

bool writeBasicGamePictures(const std::string& res) {
  const std::string game = res + "/assets/img/game/";
  const std::string challenges = res + "/assets/img/challenges/";
  const std::string stills = res + "/assets/img/wobbet-stills/";
  bool ok = true;
  ok &= picture(game + "button.png", 288, 128, [](SDL_Surface* s) {
    // The darker box reaches down to 128 and the lighter one above it ends at 118, which leaves a
    // 10 pixel lip along the bottom.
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
      TextStyle st;
      st.px = 64;
      st.outline = shade(colour, 0.45f);
      st.outlinePx = 3;
      st.maxWidth = 340;
      // picture reports only on making and saving the surface, so a failure to paint the text has
      // to be recorded from inside the lambda.
      ok &= paintText(s, text, 260, 110, st);
    });
  for (const char* a : {"CountingBear3", "CountingDog", "CountingElephant", "CountingFrog", "CountingHorse"})
    ok &= clipArtPicture(game + a + ".png", std::string("count.") + a, 120, 120, 2);
  for (int n = 1; n <= 9; ++n)
    ok &= picture(game + "dice" + std::to_string(n) + ".png", 160, 160, [&](SDL_Surface* s) { drawDice(s, n, 160); });
  ok &= picture(game + "coin-bg.png", 96, 96, [](SDL_Surface* s) {
    fillCircle(s, 48, 48, 46, {215, 160, 30, 255});
    fillCircle(s, 48, 48, 38, {250, 210, 70, 255});
  });
  // Half a screen wide and as flat as the games' band: the result screen sets
  // it as it is at the top left under its banner; the games and the reward
  // chooser scale it to 1.1 screen widths, a band 150 high.
  ok &= picture(challenges + "Rainbow.png", 462, 66, [](SDL_Surface* s) {
    const Rgba bands[] = {{240, 80, 80, 200}, {250, 160, 60, 200}, {250, 220, 80, 200},
                          {110, 200, 110, 200}, {90, 160, 230, 200}, {150, 110, 220, 200}};
    // Six bands of 11 fill the height of 66 exactly; changing either number means changing the
    // other.
    for (int i = 0; i < 6; ++i) roundRect(s, 0, i * 11.f, 462, 11, 0, bands[i]);
  });
  ok &= picture(challenges + "Star-BG.png", 200, 200, [](SDL_Surface* s) {
    fillPolygon(s, starPoints(100, 100, 98, 55, 8), {255, 235, 120, 200});
  });
  // The countdown, the GO and the score track's sparkles ("lava_flow.json")
  // are the shared components' pictures: writeComponentArt draws them.
  // The eight pets and the four hosts.
  for (const char* id : {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20", "WOBBET17", "WOBBET58", "WOBBET42",
                         "WOBBET30"})
    ok &= clipArtPicture(stills + id + ".png", std::string("pet.") + id, 160, 160, 4);
  for (const char* id : {"Dovri", "Pimzy", "Zamble", "Bimbly"})
    ok &= clipArtPicture(stills + id + ".png", std::string("host.") + id, 160, 160, 4);
  return ok;
}

bool writeBasicGameServerFiles(const std::string& serverAssets) {
  bool ok = true;
  for (const auto& sp : shapePictures())
    ok &= drawShapePicture(serverAssets + "/bimbly/img/questions/" + sp.code + ".jpg", sp);
  int tone = 0;
  for (const BasicQuestion& q : basicGameQuestions()) {
    if (q.audio.empty()) continue;
    // Only questions with a clip advance the tone. The pitch climbs from 300 to 630 Hz in steps of
    // 30 and starts again at the thirteenth clip; the second note is a quarter higher, such as 300
    // and then 375.
    const double hz = 300 + 30 * (tone++ % 12);
    ok &= writeClip(serverAssets + "/bimbly/audio/questions/" + q.audio + ".mp3",
                    questionWords(q.text, q.answerText, q.answerGraphic), {Note{hz, 400}, Note{hz * 1.25, 500}});
  }
  return ok;
}

}  // namespace demo
