/*
 * Writes the pictures, backdrops and sounds of two games below a resource folder, mostly by
 * running command-line tools (rsvg-convert, espeak-ng, lame). writeSnackCrunchArt drives it all:
 * cookies and the arrow are rendered from clip art, the answer shapes are painted on an SDL
 * surface, and the landscapes go through a rendered PNG that is tinted pixel by pixel and saved as
 * JPEG. Each step returns a bool that the driver gathers with &=, so one failure does not stop the
 * later steps. Intermediate files lie beside their target and are removed once used.
 */
#include "snackCrunchArt.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/constants.h"
#include "engine/Files.h"
#include "music.h"

namespace demo {

inline const char* const clipArtDir = "/usr/share/openclipart/svg/";

// One pick of the clip art: role, file, size, colours swapped in its drawing.
struct SnackClipArtPick {
  const char* role;
  const char* file;
  int w, h;
  std::vector<std::pair<std::string, std::string>> recolour;
};

// Success needs both a zero exit status and the output file in place. The command goes through the
// shell, so callers quote the paths and words they put in it.
static bool runTool(const std::string& command, const std::string& output) {
  if (std::system(command.c_str()) != 0 || !eng::files::exists(output)) {
    std::fprintf(stderr, "demo: could not write %s\n", output.c_str());
    return false;
  }
  return true;
}

// Single quotes keep spaces, dollars and exclamation marks literal for the shell. The text itself
// must hold no single quote, since that would end the quoting.
static std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Renders the clip art at the size (stretched when `stretch`), recoloured.
static bool renderSnackClipArt(const SnackClipArtPick& p, const std::string& out, bool stretch = false) {
  if (!ensureParent(out)) return false;
  std::string svg = std::string(clipArtDir) + p.file;
  // rsvg-convert reads from a file, so the recoloured drawing is written next to the output and
  // `svg` is pointed at that copy; the installed clip art stays as it is.
  if (!p.recolour.empty()) {
    auto read = eng::files::readFile(svg);
    if (!read) {
      std::fprintf(stderr, "demo: cannot read %s\n", svg.c_str());
      return false;
    }
    std::string text = std::move(*read);
    // The swaps run in turn over the same text, so a later pair also matches a colour that an
    // earlier one put in. The search goes on behind the inserted text, so a replacement containing
    // its own pattern cannot loop forever.
    for (const auto& [from, to] : p.recolour)
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    svg = out + ".svg";
    if (!eng::files::writeFile(svg, text)) return false;
  }
  // Without `stretch` the width and height are a box that the drawing fits into with its
  // proportions kept; with it the picture fills them exactly.
  const bool ok = runTool("rsvg-convert " + std::string(stretch ? "" : "--keep-aspect-ratio ") + "-w " +
                              std::to_string(p.w) + " -h " + std::to_string(p.h) + " -o " + shellQuoted(out) +
                              " " + shellQuoted(svg),
                          out);
  // Only the recoloured copy may go: without a recolour `svg` still names the installed clip art.
  if (!p.recolour.empty()) eng::files::remove(svg);
  return ok;
}

// A golden chocolate-chip cookie (the flat icon, recoloured).
static SnackClipArtPick cookiePick(int size) {
  // Three greys become a light, a middle and a dark brown. No new colour equals a grey that is
  // still to be swapped, so the order of the pairs does not matter.
  return {"cookie",
          "computer/icons/flat-theme/applications/cookie.svg",
          size,
          size,
          {{"#b3b3b3", "#f1c27d"}, {"#4c4c4c", "#b97a45"}, {"#333333", "#8a5a2b"}}};
}

// A picture answer: a colour blob or a shape, 120 units square.
static bool writeSnackShape(const std::string& path, const std::string& name) {
  struct Named {
    const char* name;
    Rgba c;
  };
  static const Named colours[] = {{"blue", {50, 110, 230, 255}},   {"green", {60, 180, 80, 255}},
                                  {"orange", {250, 150, 40, 255}}, {"pink", {245, 130, 190, 255}},
                                  {"purple", {150, 80, 210, 255}}, {"red", {225, 50, 50, 255}},
                                  {"yellow", {250, 215, 40, 255}}};
  SDL_Surface* s = newSurface(120, 120, {0, 0, 0, 0});
  if (!s) return false;
  bool drawn = false;
  // A colour name draws a blob: a dark disc of radius 52 below a coloured one of 48 leaves a rim
  // of 4, and a half-clear white spot at the upper left is the highlight.
  for (const auto& c : colours)
    if (name == c.name) {
      fillCircle(s, 60, 60, 52, {40, 40, 40, 255});
      fillCircle(s, 60, 60, 48, c.c);
      fillCircle(s, 44, 42, 12, {255, 255, 255, 120});
      drawn = true;
    }
  const Rgba ink{70, 120, 230, 255}, edge{30, 50, 110, 255};
  if (name == "circle") {
    fillCircle(s, 60, 60, 52, edge);
    fillCircle(s, 60, 60, 47, ink);
    drawn = true;
  } else if (name == "square" || name == "rectangle") {
    // Both are centred in the 120 square: the rectangle, 112 by 70, starts at (4, 25). The inner
    // one is inset by 5 on each side, which leaves the edge showing.
    const int w = name == "square" ? 100 : 112, h = name == "square" ? 100 : 70;
    fillRect(s, (120 - w) / 2, (120 - h) / 2, w, h, edge);
    fillRect(s, (120 - w) / 2 + 5, (120 - h) / 2 + 5, w - 10, h - 10, {240, 150, 40, 255});
    drawn = true;
  } else if (name == "triangle") {
    fillPolygon(s, {{60, 6}, {116, 110}, {4, 110}}, edge);
    fillPolygon(s, {{60, 18}, {106, 104}, {14, 104}}, {80, 190, 90, 255});
    drawn = true;
  } else if (name == "star") {
    fillPolygon(s, starPoints(60, 64, 58, 24), {200, 140, 0, 255});
    fillPolygon(s, starPoints(60, 64, 50, 20), {255, 215, 40, 255});
    drawn = true;
  } else if (name == "heart") {
    const Rgba red{230, 50, 80, 255};
    fillCircle(s, 38, 44, 30, red);
    fillCircle(s, 82, 44, 30, red);
    fillPolygon(s, {{10, 54}, {110, 54}, {60, 112}}, red);
    drawn = true;
  }
  // An unknown name has drawn nothing, so no blank picture is saved and the call fails.
  bool ok = drawn && savePng(s, path);
  if (!drawn) std::fprintf(stderr, "demo: no drawing for the picture answer %s\n", name.c_str());
  SDL_FreeSurface(s);
  return ok;
}

// A landscape behind play, tinted per world so no two look the same.
static bool writeWorld(const std::string& path, int n) {
  const std::string png = path + ".png";
  if (!renderSnackClipArt({"world", "unsorted/landscape_near_the_river_01.svg", 960, 640, {}}, png, true))
    return false;
  SDL_Surface* raw = IMG_Load(png.c_str());
  eng::files::remove(png);
  if (!raw) return false;
  // RGBA32 puts the bytes in memory as red, green, blue, alpha on every platform, which the p[0]
  // to p[3] below rely on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  static const float tints[9][3] = {{1, 1, 1},        {1.1f, 0.9f, 0.8f},   {0.85f, 0.95f, 1.1f},
                                    {1, 1.05f, 0.8f}, {1.1f, 0.85f, 1},     {0.9f, 1.1f, 0.95f},
                                    {1.05f, 1, 1.1f}, {1.15f, 0.95f, 0.7f}, {0.8f, 0.9f, 1.15f}};
  // Worlds count from 1: world 1 takes the neutral first row, world 9 the last, and a world 10
  // would start over. `n` must be at least 1.
  const float* t = tints[(n - 1) % 9];
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows lie `pitch` bytes apart, which can be more than four times the width.
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    // Black comes out as 63, and 200 with a tint of 1.1 as 220 * 0.75 + 63.75, stored as 228. A
    // full 255 with 1.15 would reach 283, so the sum is capped before it is cast to a byte.
    for (int x = 0; x < s->w; ++x, p += 4) {
      // A soft white veil keeps the words and items in front readable.
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::min(255.f, (p[k] * t[k]) * 0.75f + 255 * 0.25f));
      p[3] = 255;
    }
  }
  SDL_UnlockSurface(s);
  const bool ok = ensureParent(path) && IMG_SaveJPG(s, path.c_str(), 88) == 0;
  if (!ok) std::fprintf(stderr, "demo: could not write %s\n", path.c_str());
  SDL_FreeSurface(s);
  return ok;
}

// Spoken words (espeak-ng) to MP3.
static bool writeSpeechMp3(const std::string& path, const std::string& words) {
  const std::string wav = path + ".wav";
  if (!ensureParent(path) ||
      !runTool("espeak-ng -v en-us -s 150 -w " + shellQuoted(wav) + " " + shellQuoted(words), wav))
    return false;
  // espeak-ng writes WAV, so lame makes the MP3 in a second step. The WAV goes whether or not that
  // step worked.
  const bool ok = runTool("lame --quiet " + shellQuoted(wav) + " " + shellQuoted(path), path);
  eng::files::remove(wav);
  return ok;
}

bool writeSnackCrunchArt(const std::string& res) {
  const std::string snack = res + "/assets/img/wobbet-snack/", crunch = res + "/assets/img/turvel-crunch/";
  bool ok = true;
  ok &= renderSnackClipArt(cookiePick(110), snack + "blank.png");
  ok &= renderSnackClipArt(cookiePick(170), crunch + "cookie.png");
  ok &= renderSnackClipArt({"arrow", "shapes/arrows/arrow-left-green_benji_p_01.svg", 110, 80, {}},
                      snack + "arrow.png");
  for (const char* n : {"blue", "circle", "green", "heart", "orange", "pink", "purple", "rectangle", "red",
                        "square", "star", "triangle", "yellow"})
    ok &= writeSnackShape(snack + n + ".png", n);
  for (int i = 1; i <= 9; ++i) ok &= writeWorld(snack + "worlds/world" + std::to_string(i) + ".jpg", i);
  // The crunch worlds are numbered 3 to 8 and so get the same tints as the snack worlds of those
  // numbers.
  for (int i = 3; i <= 8; ++i) ok &= writeWorld(crunch + "worlds/world" + std::to_string(i) + ".jpg", i);

  const std::string audio = res + "/assets/audio/";
  ok &= writeSpeechMp3(audio + "wobbet-snack/eat.mp3", "yum!");
  ok &= writeMusicPiece(res, "wobbet-snack/bgloop.mp3");
  for (const std::string& track : constants().musicFiles.racing_tracks)
    ok &= writeMusicPiece(res, "racing-tracks/" + track);
  return ok;
}

}  // namespace demo
