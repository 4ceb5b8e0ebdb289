/*
 * Draws the pictures of the runner game and of rock, paper, scissors, along with the dragon and
 * host sheets for the asset pack. Small drawing helpers return a new surface, and the save helpers
 * write it out and take it over. Skies, middle scenery and clip art come from the racing game's
 * code, so a change there shows up here too. writeResourceFiles fills the resource folder and
 * calls writeRunnerPictures on the way. writePackArt instead draws once per program into a
 * temporary folder and returns the same entries on later calls.
 */
#include "rewardContentB.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <utility>

#include "engine/Zip.h"

namespace demo {

namespace rewardContentB {

static std::vector<Pt> ellipse(float cx, float cy, float rx, float ry, int n = 28) {
  std::vector<Pt> p;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return p;
}

// A round little dragon facing left, in a frame at (left, top) of w x h; the
// wings sweep from up (phase 0) to down (phase 1).
static void drawDragon(SDL_Surface* s, float left, float top, float w, float h, Rgba body, float phase) {
  const Rgba dark = shade(body, 0.65f), belly = lighten(body, 0.55f), wing = lighten(body, 0.25f);
  // Turns fractions of the frame into pixels of the sheet, so the dragon's proportions follow
  // whatever frame size is asked for.
  auto P = [&](float fx, float fy) { return Pt{left + fx * w, top + fy * h}; };
  // The wing tip drops from 0.08 of the height, above the head, to 0.70, below the middle of the
  // body.
  const float tipY = 0.08f + 0.62f * phase;
  // The far wing, behind the body.
  fillPolygon(s, {P(0.6f, 0.5f), P(0.76f, tipY + 0.04f), P(0.92f, tipY + 0.1f), P(0.72f, 0.56f)}, dark);
  // Tail with its spade.
  fillPolygon(s, {P(0.7f, 0.58f), P(0.93f, 0.72f), P(0.9f, 0.77f), P(0.66f, 0.68f)}, body);
  fillPolygon(s, {P(0.9f, 0.66f), P(0.99f, 0.74f), P(0.9f, 0.82f), P(0.86f, 0.74f)}, dark);
  fillPolygon(s, ellipse(left + 0.55f * w, top + 0.6f * h, 0.2f * w, 0.15f * h), body);
  fillPolygon(s, ellipse(left + 0.53f * w, top + 0.65f * h, 0.13f * w, 0.08f * h), belly);
  // Legs tucked under.
  for (float fx : {0.46f, 0.6f}) fillCircle(s, left + fx * w, top + 0.76f * h, 0.035f * w, dark);
  // Neck, head, snout, horns, eye.
  fillPolygon(s, {P(0.4f, 0.52f), P(0.28f, 0.38f), P(0.36f, 0.32f), P(0.5f, 0.5f)}, body);
  // The circle's centre follows both width and height but its radius only the width, so the head
  // stays round in a frame that isn't square.
  fillCircle(s, left + 0.27f * w, top + 0.33f * h, 0.12f * w, body);
  fillPolygon(s, ellipse(left + 0.15f * w, top + 0.38f * h, 0.09f * w, 0.065f * h), body);
  fillCircle(s, left + 0.09f * w, top + 0.36f * h, 0.012f * w, dark);
  fillPolygon(s, {P(0.27f, 0.22f), P(0.33f, 0.08f), P(0.35f, 0.23f)}, {250, 235, 180, 255});
  fillPolygon(s, {P(0.33f, 0.24f), P(0.42f, 0.12f), P(0.4f, 0.27f)}, {250, 235, 180, 255});
  fillCircle(s, left + 0.25f * w, top + 0.3f * h, 0.04f * w, {255, 255, 255, 255});
  fillCircle(s, left + 0.24f * w, top + 0.3f * h, 0.02f * w, {30, 30, 40, 255});
  strokeLine(s, left + 0.1f * w, top + 0.42f * h, left + 0.2f * w, top + 0.43f * h, 0.012f * w, dark);
  // The near wing, over the body.
  fillPolygon(s, {P(0.58f, 0.52f), P(0.66f, tipY), P(0.9f, tipY + 0.06f), P(0.72f, 0.58f)}, wing);
  strokeLine(s, left + 0.6f * w, top + 0.53f * h, left + 0.66f * w, top + tipY * h, 0.015f * w, dark);
}

// The twelve frames stand in one row, 12 * 196 = 2352 pixels wide for the pack's dragon. Dividing
// by 11 gives the last frame phase 1, so the sheet holds one full downstroke and no way back up.
SDL_Surface* drawDragonSheet(int fw, int fh, Rgba body) {
  SDL_Surface* s = newSurface(fw * 12, fh, {0, 0, 0, 0});
  if (!s) return nullptr;
  for (int f = 0; f < 12; ++f)
    drawDragon(s, static_cast<float>(f * fw), 0, static_cast<float>(fw), static_cast<float>(fh), body,
               static_cast<float>(f) / 11);
  return s;
}

static bool saveJpeg(SDL_Surface* s, const std::string& path) {
  // The folder has to exist before the save, and && stops at the first step that fails. The
  // surface is freed below either way, so the caller must not use it again.
  const bool ok = s && ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 88) == 0;
  if (s) SDL_FreeSurface(s);
  if (!ok) std::fprintf(stderr, "demo: cannot write %s\n", path.c_str());
  return ok;
}

// A grey rock with a lighter top, anchored on the ground.
static SDL_Surface* drawRock(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The two lower corners lie on the picture's bottom edge, so the rock stands on the ground with
  // no gap when the picture is placed there.
  fillPolygon(s,
              {{0.05f * fw, fh},
               {0.12f * fw, 0.45f * fh},
               {0.35f * fw, 0.12f * fh},
               {0.65f * fw, 0.05f * fh},
               {0.88f * fw, 0.35f * fh},
               {0.97f * fw, fh}},
              {120, 115, 125, 255});
  fillPolygon(s,
              {{0.2f * fw, 0.42f * fh},
               {0.38f * fw, 0.18f * fh},
               {0.62f * fw, 0.12f * fh},
               {0.78f * fw, 0.35f * fh},
               {0.5f * fw, 0.3f * fh}},
              {170, 165, 175, 255});
  strokeLine(s, 0.55f * fw, 0.5f * fh, 0.7f * fw, 0.75f * fh, 3, {90, 85, 95, 255});
  return s;
}

// A heart for each life.
static SDL_Surface* drawHeart(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float z = static_cast<float>(size);
  const Rgba red{235, 60, 80, 255};
  fillCircle(s, 0.3f * z, 0.35f * z, 0.24f * z, red);
  fillCircle(s, 0.7f * z, 0.35f * z, 0.24f * z, red);
  // The triangle's upper corners, 0.08 and 0.92 across, sit almost exactly where the two discs
  // have their outer edge at that height, so the sides run on without a step.
  fillPolygon(s, {{0.08f * z, 0.45f * z}, {0.92f * z, 0.45f * z}, {0.5f * z, 0.92f * z}}, red);
  fillCircle(s, 0.28f * z, 0.3f * z, 0.07f * z, {255, 200, 210, 255});
  return s;
}

static SDL_Surface* drawBanner(int w, int h, const std::string& text, Rgba ground, Rgba ink) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  // The darker plate starts 4 pixels in and the lighter one 10, which leaves a border 6 pixels
  // wide.
  fillRoundRect(s, 4, 4, static_cast<float>(w - 8), static_cast<float>(h - 8), h * 0.3f, shade(ground, 0.7f));
  fillRoundRect(s, 10, 10, static_cast<float>(w - 20), static_cast<float>(h - 20), h * 0.25f, ground);
  drawText(s, text, h * 0.5f, w / 2.f, h / 2.f, ink, shade(ground, 0.5f), 3, w * 0.85f);
  return s;
}

// The "+2" star that flies to the corner after a double catch.
static SDL_Surface* drawBonus(int size) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float z = static_cast<float>(size);
  fillStar(s, z / 2, z / 2, z * 0.48f, z * 0.3f, 5, {200, 120, 0, 255});
  fillStar(s, z / 2, z / 2, z * 0.42f, z * 0.25f, 5, {255, 205, 40, 255});
  drawText(s, "+2", z * 0.3f, z / 2, z * 0.53f, {255, 255, 255, 255}, {160, 70, 0, 255}, 3);
  return s;
}

// The throw's backdrop: a sunny sky over a meadow.
static SDL_Surface* drawRpsBackground() {
  // A copy, so the new hill colours don't reach the shared list of worlds. The list must not be
  // empty, since front() needs a first element.
  racingArt::World w = racingArt::worlds().front();
  w.hill = {120, 200, 110, 255};
  w.hillFar = {90, 170, 120, 255};
  return racingArt::drawSky(w, 960, 640);
}

static SDL_Surface* drawPlatform(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // Earth first, then grass over its upper edge. At a height of 80 the earth starts at row 28 and
  // the grass ends at 36, so the overlap hides the earth's rounded top corners.
  fillRoundRect(s, 0, fh * 0.35f, fw, fh * 0.65f, fh * 0.2f, {140, 95, 60, 255});
  fillRoundRect(s, 0, 0, fw, fh * 0.45f, fh * 0.2f, {110, 190, 90, 255});
  fillRoundRect(s, fw * 0.05f, fh * 0.08f, fw * 0.9f, fh * 0.12f, fh * 0.06f, {150, 220, 120, 255});
  return s;
}

// A clip-art hand on a soft disc (the choice buttons), or the bare hand.
static SDL_Surface* drawHand(const std::string& svg, int w, int h, bool mirrored, bool disc) {
  // On a disc the art is asked for at eight tenths of the size, 152 for a 190-pixel button, to
  // leave some of the disc showing round it.
  SDL_Surface* art = racingArt::clipArt(svg, disc ? w * 8 / 10 : w, disc ? h * 8 / 10 : h);
  if (!art) return nullptr;
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) {
    SDL_FreeSurface(art);
    return nullptr;
  }
  if (disc) {
    fillCircle(s, w / 2.f, h / 2.f, std::min(w, h) / 2.f - 2, {250, 200, 80, 255});
    fillCircle(s, w / 2.f, h / 2.f, std::min(w, h) / 2.f - 8, {255, 245, 215, 255});
  }
  SDL_LockSurface(art);
  SDL_LockSurface(s);
  // The art keeps its shape and may come back smaller than the space asked for, so it is centred
  // by its real size.
  const int ox = (w - art->w) / 2, oy = (h - art->h) / 2;
  for (int y = 0; y < art->h; ++y)
    for (int x = 0; x < art->w; ++x) {
      Uint8 r, g, b, a;
      // The pitch counts bytes, so dividing by 4 gives pixels per row; this holds only for art
      // with 32-bit pixels.
      const Uint32 px = static_cast<Uint32*>(art->pixels)[y * art->pitch / 4 + x];
      SDL_GetRGBA(px, art->format, &r, &g, &b, &a);
      if (a == 0) continue;
      // The line art's white parts become skin.
      if (r > 200 && g > 200 && b > 200) r = 255, g = 220, b = 185;
      // Mirrors within the art's own box, so the hand stays centred: for art 100 wide at offset
      // 10, column 0 goes to 109 and column 99 to 10.
      const int tx = mirrored ? ox + art->w - 1 - x : ox + x;
      blendPixel(s, tx, oy + y, {r, g, b, 255}, a / 255.f);
    }
  SDL_UnlockSurface(s);
  SDL_UnlockSurface(art);
  SDL_FreeSurface(art);
  return s;
}

// Whatever isn't rock or paper gets the scissors, so a misspelt choice would not be noticed here.
static const char* handArt(const std::string& choice) {
  if (choice == "rock") return "unsorted/rock_RPSWB.svg";
  if (choice == "paper") return "unsorted/paper_RPSWB.svg";
  return "unsorted/scissors_RPSWB.svg";
}

bool writeRunnerPictures(const std::string& res) {
  bool ok = true;
  const std::string fruity = res + "/assets/img/fruity-sprint/";
  // The first world stands in if none is called candyland, so the runner still gets a backdrop.
  racingArt::World w = racingArt::worlds().front();
  for (const auto& candidate : racingArt::worlds())
    if (std::string(candidate.name) == "candyland") w = candidate;
  ok &= saveJpeg(racingArt::drawSky(w, 1152, 640), fruity + "worlds/fruity/bg.jpg");
  ok &= saveAndFree(racingArt::drawMid(w, 1152, 220), fruity + "worlds/fruity/mid.png");
  {
    // A thin strip of grass over earth: the avatar runs on its upper edge.
    SDL_Surface* strip = newSurface(1152, 40, {150, 100, 60, 255});
    if (strip) {
      fillRect(strip, 0, 0, 1152, 14, {100, 190, 80, 255});
      // The discs are centred on the grass's lower edge, so only their lower halves show, as tufts
      // hanging down to row 20. A step of 24 fits 48 of them exactly into 1152.
      for (int x = 0; x < 1152; x += 24) fillCircle(strip, x + 12.f, 14, 6, {100, 190, 80, 255});
      // Stones 41 pixels apart on rows 26, 30 and 34 in turn. The modulo brings only the last one
      // back, from 1189 to 37.
      for (int i = 0; i < 30; ++i)
        fillCircle(strip, (i * 41) % 1152 + 0.f, 26.f + (i % 3) * 4, 2.5f, {120, 80, 45, 255});
    }
    ok &= saveAndFree(strip, fruity + "worlds/fruity/platform.png");
  }
  ok &= saveAndFree(drawRock(120, 100), fruity + "obstacle.png");
  ok &= saveAndFree(drawHeart(64), fruity + "life.png");
  ok &= saveAndFree(drawBanner(520, 170, "Game Over", {250, 120, 60, 255}, {255, 255, 255, 255}),
                    fruity + "game-over.png");

  return ok;
}

bool writeResourceFiles(const std::string& res) {
  bool ok = true;
  const std::string game = res + "/assets/img/game/";
  ok &= saveAndFree(drawBonus(150), game + "bonus_2.png");
  ok &= writeRunnerPictures(res);

  // The throw.
  const std::string rps = res + "/assets/img/rps/";
  ok &= saveAndFree(drawRpsBackground(), rps + "bg.png");
  ok &= saveAndFree(drawPlatform(300, 80), rps + "platform.png");
  // Each choice makes three pictures: a button on its disc and two bare hands, the right one being
  // the left one's mirror image.
  for (const char* choice : {"rock", "paper", "scissors"}) {
    ok &= saveAndFree(drawHand(handArt(choice), 190, 190, false, true), rps + choice + ".png");
    ok &= saveAndFree(drawHand(handArt(choice), 320, 180, false, false),
                      rps + "hands/boy-" + choice + "-left.png");
    ok &= saveAndFree(drawHand(handArt(choice), 320, 180, true, false),
                      rps + "hands/boy-" + choice + "-right.png");
  }

  if (!ok) std::fprintf(stderr, "demo: the reward games' pictures or sounds are incomplete\n");
  return ok;
}

std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string&, bool& ok) {
  // Lives until the program ends, because the returned entries point at files in its folder and
  // those must still be there when the pack is written.
  static racingArt::WorldCache cache;
  if (!cache.drawn) {
    // Set before the work starts, so a failed attempt isn't repeated; later calls report the same
    // failure again.
    cache.drawn = true;
    std::string tmpl = (std::filesystem::temp_directory_path() / "wobbet-rewards-XXXXXX").string();
    // mkdtemp replaces the six X's in the string itself, so tmpl has to be a writable copy, and it
    // holds the real folder name only after success. On failure dir stays empty, which marks the
    // cache as failed and skips the drawing.
    if (mkdtemp(tmpl.data())) cache.dir = tmpl;
    cache.ok = !cache.dir.empty();
    auto put = [&](SDL_Surface* s, const std::string& rel) {
      const std::string file = cache.dir + "/" + rel;
      // Saving comes before && so that each sheet is tried even after an earlier one failed.
      cache.ok = saveAndFree(s, file) && cache.ok;
      cache.entries.push_back({rel, file});
    };
    if (cache.ok) {
      put(drawDragonSheet(196, 178, {200, 60, 60, 255}), "assets/sprites/fruitySprint/dragon.png");
      for (auto [file, frames] : {std::pair{"rps1.png", 141}, std::pair{"rps1_idle.png", 36}})
        put(drawSheet(SheetArt{258, 258, frames, 12, {200, 140, 220, 255}, file, "host.Dovri"}),
            std::string("assets/sprites/rps/") + file);
    }
  }
  // Adds this result to the caller's flag, so a failure from before the call isn't wiped out.
  ok = ok && cache.ok;
  return cache.entries;
}

}  // namespace rewardContentB

}  // namespace demo
