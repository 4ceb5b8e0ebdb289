/*
 * Draws the puzzles' pictures with the shared shape helpers, renders clip art by running
 * rsvg-convert, and speaks the instructions through espeak-ng and lame. writePuzzleArt fills the
 * resource folder: memory cards first, then the counting pictures, berries, faces and cheers, and
 * last the berry game's sounds. writePuzzleSpeech is a separate step that writes one clip for each
 * puzzle under the demo server's folder. Both carry on after a picture or clip fails and gather
 * the outcome in one `ok`, so a false result can still leave many finished files. The pets' stills
 * have to be in the resource folder beforehand, since the card faces load them.
 */
#include "puzzleArt.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/constants.h"
#include "engine/Files.h"
#include "music.h"

namespace demo {

inline const char* const openClipArt = "/usr/share/openclipart/svg/";

SDL_Surface* clipArt(const std::string& svg, int w, int h, const std::string& workDir) {
  // Each call uses the same clip.png and deletes it once loaded, so two calls must not run in one
  // work folder at the same time.
  const std::string tmp = workDir + "/clip.png";
  if (!ensureParent(tmp)) return nullptr;
  const std::string cmd = "rsvg-convert --keep-aspect-ratio -w " + std::to_string(w) + " -h " + std::to_string(h) +
                          " '" + std::string(openClipArt) + svg + "' -o '" + tmp + "'";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "demo: cannot render the clip art %s\n", svg.c_str());
    return nullptr;
  }
  SDL_Surface* art = IMG_Load(tmp.c_str());
  eng::files::remove(tmp);
  if (!art) return nullptr;
  SDL_Surface* out = newSurface(w, h, {0, 0, 0, 0});
  if (out) {
    // The picture keeps its proportions and may fill the box in one direction only; the offsets
    // share out the rest. A 96 x 48 picture in a 96 x 96 box lands at x 0, y 24.
    SDL_Rect at{(w - art->w) / 2, (h - art->h) / 2, art->w, art->h};
    SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(art, nullptr, out, &at);
  }
  SDL_FreeSurface(art);
  return out;
}

// `art` stays the caller's and is not freed here, which lets one berry surface serve several
// pictures. A null on either side draws nothing. Halves are whole pixels: art 75 wide at cx 90
// starts at x 53.
static void blitCentred(SDL_Surface* onto, SDL_Surface* art, int cx, int cy) {
  if (!onto || !art) return;
  SDL_Rect at{cx - art->w / 2, cy - art->h / 2, art->w, art->h};
  SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(art, nullptr, onto, &at);
}

// A glyph in the readers' face, centred.
static void drawReaderGlyph(SDL_Surface* s, const std::string& text, int px, float cx, float cy, Rgba c) {
  // Missing fonts or a failed rendering just leave the glyph out. Nothing is returned, so the card
  // is still saved and counted as written.
  if (!fontsReady()) return;
  TTF_Font* font = TTF_OpenFont(andikaBold, px);
  if (!font) font = TTF_OpenFont(dejaVuSansBold, px);
  if (!font) return;
  if (SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, c.a})) {
    blitCentred(s, t, static_cast<int>(cx), static_cast<int>(cy));
    SDL_FreeSurface(t);
  }
  TTF_CloseFont(font);
}

// Memory cards: a patterned back, and faces of the pets, the letters and the numbers.
static bool writeMemoryCards(const std::string& res) {
  const std::string dir = res + "/assets/img/memory-cards/";
  constexpr int w = 180, h = 240;
  bool ok = true;
  {
    SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
    panel(s, 4, 4, w - 8.f, h - 8.f, 22, {120, 90, 210, 255}, {255, 255, 255, 255}, 8);
    // Odd rows shift by 25, half the column spacing, so the stars interlock: row 0 has them at x
    // 40, 90 and 140, row 1 at 65, 115 and 165. The disc is painted afterwards and covers those in
    // the middle.
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        fillStar(s, 40.f + col * 50 + (row % 2) * 25, 36.f + row * 42, 13, 6, 5, {170, 150, 240, 255});
    fillCircle(s, w / 2.f, h / 2.f, 46, {255, 210, 70, 255});
    drawReaderGlyph(s, "W", 64, w / 2.f, h / 2.f, {120, 90, 210, 255});
    ok &= saveAndFree(s, dir + "card-back-wobbet.png");
  }
  // Runs `drawInside` between the frame and the save, so the faces share one border. The name
  // becomes the file name: pet ids, letters and numbers have to stay distinct, or one card
  // overwrites another.
  auto face = [&](const std::string& name, auto drawInside) {
    SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
    panel(s, 4, 4, w - 8.f, h - 8.f, 22, {255, 255, 255, 255}, {255, 190, 60, 255}, 8);
    drawInside(s);
    ok &= saveAndFree(s, dir + name + ".png");
  };
  for (const auto& id : constants().wobbetList)
    face(id, [&](SDL_Surface* s) {
      // A still that does not load gives a card with just its frame; blitCentred skips the null
      // and `ok` is unchanged.
      SDL_Surface* still = IMG_Load((res + "/assets/img/wobbet-stills/" + id + ".png").c_str());
      blitCentred(s, still, w / 2, h / 2);
      if (still) SDL_FreeSurface(still);
    });
  const Rgba inks[] = {{230, 70, 90, 255}, {40, 130, 220, 255}, {40, 160, 80, 255}, {240, 140, 20, 255}, {150, 70, 200, 255}};
  // `k` runs on from the letters into the numbers so that the five inks keep rotating: 'a' is 0,
  // 'z' is 25, and the number 1 is 26, which takes inks[1]. The two digits of 10 are set smaller
  // to fit the card's width.
  int k = 0;
  for (char ch = 'a'; ch <= 'z'; ++ch, ++k)
    face(std::string(1, ch), [&](SDL_Surface* s) { drawReaderGlyph(s, std::string(1, ch), 150, w / 2.f, h / 2.f - 10, inks[k % 5]); });
  for (int n = 1; n <= 10; ++n, ++k)
    face(std::to_string(n), [&](SDL_Surface* s) { drawReaderGlyph(s, std::to_string(n), n < 10 ? 150 : 120, w / 2.f, h / 2.f - 8, inks[k % 5]); });
  return ok;
}

// A coloured smiling face.
static SDL_Surface* drawSmiley(int size, Rgba c) {
  SDL_Surface* s = newSurface(size, size, {0, 0, 0, 0});
  const float r = size * 0.46f, cx = size / 2.f, cy = size / 2.f;
  fillCircle(s, cx, cy, r, shade(c, 0.75f));
  fillCircle(s, cx, cy, r * 0.93f, c);
  fillCircle(s, cx - r * 0.25f, cy - r * 0.3f, r * 0.3f, lighten(c, 0.3f));
  for (float side : {-1.f, 1.f}) {
    fillCircle(s, cx + side * r * 0.35f, cy - r * 0.2f, r * 0.16f, {255, 255, 255, 255});
    fillCircle(s, cx + side * r * 0.35f, cy - r * 0.16f, r * 0.09f, {30, 30, 40, 255});
  }
  // The mouth is twelve short strokes along an arc from 0.2 to 2.96 radians, nearly half a turn. y
  // grows downwards, so the positive sines pull the middle below the ends and make a smile. Each
  // stroke starts where the last one ended, which leaves no gaps.
  for (int i = 0; i < 12; ++i) {
    const float a0 = 0.2f + i * 0.23f, a1 = a0 + 0.23f;
    strokeLine(s, cx - std::cos(a0) * r * 0.5f, cy + r * 0.1f + std::sin(a0) * r * 0.45f, cx - std::cos(a1) * r * 0.5f,
               cy + r * 0.1f + std::sin(a1) * r * 0.45f, r * 0.1f, {50, 30, 30, 255});
  }
  return s;
}

static SDL_Surface* drawCheer(const std::string& word, Rgba c) {
  SDL_Surface* s = newSurface(360, 200, {0, 0, 0, 0});
  fillStar(s, 180, 100, 110, 78, 14, {255, 240, 150, 255});
  fillRoundRect(s, 30, 58, 300, 84, 40, c);
  drawText(s, word, 56, 180, 100, {255, 255, 255, 255}, shade(c, 0.6f), 3, 280);
  return s;
}

bool writePuzzleArt(const std::string& res) {
  const std::string game = res + "/assets/img/game/";
  const std::string work = res + "/.puzzle-work";
  bool ok = writeMemoryCards(res);
  // The scattered pictures of where's-Bimbly that the two-choice game does not draw.
  struct Clip {
    const char* file;
    const char* svg;
  };
  for (const Clip& c : {Clip{"CountingCat", "animals/mammals/cartoon_cat_gerald_g._01.svg"},
                        Clip{"CountingCrab", "animals/crawfish1_ganson.svg"},
                        Clip{"CountingClover", "plants/shamrock_symbol_jonadab__01.svg"},
                        Clip{"CountingLeaf", "plants/leaf_01.svg"}}) {
    SDL_Surface* s = clipArt(c.svg, 96, 96, work);
    // The null test comes first: art that could not be rendered fails the run and no file is
    // written for it.
    ok &= s && saveAndFree(s, game + c.file + ".png");
  }
  {
    SDL_Surface* s = newSurface(96, 96, {0, 0, 0, 0});
    fillStar(s, 48, 50, 46, 20, 5, {230, 160, 20, 255});
    fillStar(s, 48, 50, 38, 16, 5, {255, 215, 60, 255});
    ok &= saveAndFree(s, game + "CountingStar.png");
  }
  {
    // The route's arrow, pointing down.
    SDL_Surface* s = newSurface(110, 110, {0, 0, 0, 0});
    fillRoundRect(s, 4, 4, 102, 102, 22, {255, 255, 255, 255});
    fillPolygon(s, {{40, 16}, {70, 16}, {70, 56}, {90, 56}, {55, 94}, {20, 56}, {40, 56}}, {240, 120, 30, 255});
    ok &= saveAndFree(s, game + "answer_down.png");
  }
  // Fifteen berries: strawberries, cherries and grapes in turn.
  const char* berries[] = {"food/fruit/strawberry_simple.svg", "food/fruit/cherries.svg", "food/fruit/grapes_simple.svg"};
  // Rendered once and shared by all fifteen files, so these must live until the loop is over. (i -
  // 1) % 3 gives the strawberry to berries 1, 4, 7, 10 and 13.
  SDL_Surface* berryArt[3] = {clipArt(berries[0], 110, 110, work), clipArt(berries[1], 110, 110, work),
                              clipArt(berries[2], 110, 110, work)};
  for (int i = 1; i <= 15; ++i) {
    SDL_Surface* s = newSurface(120, 120, {0, 0, 0, 0});
    blitCentred(s, berryArt[(i - 1) % 3], 60, 60);
    ok &= berryArt[(i - 1) % 3] && saveAndFree(s, game + "gobble-berry/Gobbleberry" + std::to_string(i) + ".png");
  }
  for (SDL_Surface* a : berryArt)
    if (a) SDL_FreeSurface(a);
  struct Colour {
    const char* name;
    Rgba c;
  };
  for (const Colour& c : {Colour{"Blue", {60, 130, 235, 255}}, Colour{"Brown", {150, 95, 55, 255}},
                          Colour{"Green", {70, 190, 80, 255}}, Colour{"Orange", {250, 150, 30, 255}},
                          Colour{"Pink", {245, 120, 190, 255}}, Colour{"Purple", {150, 85, 215, 255}}})
    ok &= saveAndFree(drawSmiley(128, c.c), game + "smileys/" + c.name + ".png");
  ok &= saveAndFree(drawCheer("Great!", {240, 90, 120, 255}), game + "cheers/cheer1.png");
  ok &= saveAndFree(drawCheer("Super!", {60, 150, 230, 255}), game + "cheers/cheer4.png");

  // The berry game's sounds: munches, a fanfare and a light loop.
  const std::string sounds = res + "/assets/audio/game/gobble-berry/";
  using N = Note;
  // Every pitch rises by 25 from file to file, so the munches sound related but not equal:
  // GOBBLE01 uses 205, 185 and 225, GOBBLE06 uses 330, 310 and 350. The zero pitches are the
  // pauses between bites.
  for (int i = 1; i <= 6; ++i)
    ok &= writeTonesMp3(sounds + "GOBBLE0" + std::to_string(i) + ".mp3",
                        {N{180.0 + 25 * i, 70}, N{0, 40}, N{160.0 + 25 * i, 70}, N{0, 40}, N{200.0 + 25 * i, 90}});
  ok &= writeTonesMp3(sounds + "WIN01.mp3", {N{523, 150}, N{659, 150}, N{784, 150}, N{1046, 450}});
  ok &= writeMusicPiece(res, "game/gobble-berry/MUSIC01.mp3");
  eng::files::remove(work);
  return ok;
}

bool writePuzzleSpeech(const std::string& serverDir, const std::string& speechPathTemplate) {
  bool ok = true;
  const std::string work = serverDir + ".speech-work";
  eng::files::createFolders(work);
  for (const PuzzleSpec& p : puzzleSpecs()) {
    std::string rel = speechPathTemplate;
    // The template must contain "%s": without it find gives npos and replace throws
    // std::out_of_range. With the clip PZM1, "speech/%s.mp3" becomes "speech/PZM1.mp3".
    rel.replace(rel.find("%s"), 2, p.clip);
    const std::string out = serverDir + "/assets/" + rel, wav = work + "/" + p.clip + ".wav";
    if (!ensureParent(out)) return false;
    // espeak-ng writes a WAV file and lame turns it into the MP3. The && skips lame when speaking
    // fails and passes the failure on, so the one test below covers both programs.
    const std::string cmd = std::string("espeak-ng -v en-us -s 140 -w '") + wav + "' \"" + p.instruction +
                            "\" && lame --quiet -b 64 '" + wav + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "demo: cannot speak %s\n", out.c_str());
      ok = false;
    }
  }
  eng::files::remove(work);
  return ok;
}

}  // namespace demo
