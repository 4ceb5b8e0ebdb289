/*
 * Makes the pictures, spoken lines and sprite sheets of two tours. writeResourceFiles draws the
 * step pictures, the buttons and a sky straight into the resource folder. writePackFiles writes
 * the lines and the hosts' sheets into a work folder and returns an entry for each, pairing its
 * name in the archive with the file on disk. Both carry on after a file fails and report it
 * through a bool, one as its result and the other through a reference.
 */
#include "tourContent.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/constants.h"
#include "engine/Zip.h"

namespace demo {

namespace tourContent {

// What the hosts say, by clip id.
static const std::vector<std::pair<std::string, std::string>>& lines() {
  // The id is filled into the speech path template to give the clip's file name, so changing an id
  // moves the clip, while the words can change freely.
  static const std::vector<std::pair<std::string, std::string>> l = {
      // The main menu's tour, said by Pip.
      {"SAP46", "Hi there! I am Pip. Welcome to your learning world!"},
      {"SAP47", "This is you! Tap your animal to change it."},
      {"SAP48_1", "Tap here for reading games."},
      {"SAP48_2", "Tap here to play with numbers."},
      {"SAP48_3", "Here are books about our world."},
      {"SAP48_4", "Tap here for story time."},
      {"SAP48_5", "Sing along with songs here."},
      {"SAP48_6", "Watch lessons, step by step."},
      {"SAP48_7", "Quill and Poppo have fun videos."},
      {"SAP48_8", "Puzzles make your brain strong!"},
      {"SAP49_1", "Play well, and you win reward games!"},
      {"SAP49_2", "Tap the egg to visit your pets."},
      {"SAP50", "Tap the big button to play your next game. Each game lights up your board."},
      {"SAP51", "Your prizes are kept here."},
      {"SAP52", "Have fun! Let's play!"},
      // The learning-settings tour, said by Momo.
      {"SAPIntro1", "Hello! I am Momo. Let's choose what you like to learn."},
      {"SAPIntro2", "Do you like reading games? Tap No, Little or Yes."},
      {"SAPIntro3", "Do you like number games?"},
      {"SAPIntro4", "Do you like step by step lessons?"},
      {"SAPIntro5", "Do you like brain games and puzzles?"},
      {"SAPIntro6", "Do you like stories and learning books?"},
      {"SAPIntro7", "Do you like to sing songs?"},
      {"SAPIntro8", "Grown-ups, give us your email address for progress reports."},
      {"SAPIntro9", "All done! Tap the picture to start playing."},
  };
  return l;
}

// The hosts of the tours: their idle and speaking sheets come with the pack.
static const std::vector<std::string>& hosts() {
  // Each name fills the sprite path templates and, behind "pet.", names the clip art drawn on the
  // sheets.
  static const std::vector<std::string> h = {"WOBBET29", "WOBBET66"};
  return h;
}

// A picture for a step: the clip art of `role` above a caption, on a
// transparent ground (the tour lays a card behind it) or on a card of `card`.
static SDL_Surface* drawStepPicture(int w, int h, const std::string& role, const std::string& caption, Rgba ink,
                                    const Rgba* card = nullptr) {
  // The caller owns the surface returned and has to free it.
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s) return nullptr;
  if (card) panel(s, 2, 2, w - 4.0f, h - 4.0f, 30, *card, shade(*card, 0.75f), 5);
  // The art is a square of 66 percent of the height, starting 6 percent down, and the caption is
  // placed at 84 percent. At a height of 250 the art runs from about 15 to 180 and the caption is
  // at 210.
  const int artH = static_cast<int>(h * 0.66f);
  // When there is no art for the role, the picture is still made with its caption alone.
  if (SDL_Surface* art = drawClipArt(role, artH, artH, 0.04f)) {
    SDL_Rect at{(w - art->w) / 2, static_cast<int>(h * 0.06f), art->w, art->h};
    // Blending lets the card show through the clear parts of the art; a plain copy would punch
    // holes in it.
    SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(art, nullptr, s, &at);
    SDL_FreeSurface(art);
  }
  drawText(s, caption, h * 0.13f, w / 2.0f, h * 0.84f, ink, {255, 255, 255, 255}, 3, w - 30.0f);
  return s;
}

// The sky of the learning-settings tour: a soft gradient with a few clouds.
static SDL_Surface* drawSky(int w, int h) {
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 255});
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < h; ++y) {
    // `t` goes from 0 in the top row to just under 1 in the bottom one, so the colour runs from
    // (110, 170, 235) to nearly (200, 230, 225).
    const float t = static_cast<float>(y) / h;
    const Rgba c{static_cast<uint8_t>(110 + 90 * t), static_cast<uint8_t>(170 + 60 * t), static_cast<uint8_t>(235 - 10 * t),
                 255};
    for (int x = 0; x < w; ++x) blendPixel(s, x, y, c, 1);
  }
  SDL_UnlockSurface(s);
  const Rgba cloud{255, 255, 255, 150};
  const float clouds[][3] = {{0.12f, 0.2f, 1}, {0.8f, 0.14f, 0.8f}, {0.55f, 0.82f, 1.1f}, {0.15f, 0.78f, 0.7f}};
  // Each row holds a cloud's centre as fractions of the picture and its scale. On 960 by 640 the
  // first lies near (115, 128) with a radius of 40, and two smaller discs sit one radius to either
  // side, a little lower.
  for (const auto& c : clouds) {
    const float cx = c[0] * w, cy = c[1] * h, r = 40 * c[2];
    fillCircle(s, cx, cy, r, cloud);
    fillCircle(s, cx - r, cy + r * 0.3f, r * 0.7f, cloud);
    fillCircle(s, cx + r, cy + r * 0.3f, r * 0.75f, cloud);
  }
  // A meadow along the bottom.
  SDL_LockSurface(s);
  // The meadow takes the lowest tenth, from about row 576 of 640.
  for (int y = static_cast<int>(h * 0.9f); y < h; ++y)
    for (int x = 0; x < w; ++x) blendPixel(s, x, y, {120, 200, 110, 255}, 1);
  SDL_UnlockSurface(s);
  return s;
}

bool writeResourceFiles(const std::string& res) {
  const Constants::AssetsDir& d = constants().assetsDir;
  const std::string tut = res + "/" + d.tutorial, ls = res + "/" + d.learningSettings;
  const Rgba ink{90, 60, 30, 255};
  bool ok = true;
  // Main menu tour, steps 3 to 12: the course icons' drawings with their names.
  const std::pair<const char*, const char*> steps[] = {
      {"course.reading", "Reading"},        {"course.numbers", "Numbers"},   {"course.my-world", "Our World"},
      {"course.story", "Story Time"},       {"course.songs", "Songs"},       {"course.lessons", "Lessons"},
      {"course.quill-and-poppo", "Quill & Poppo"}, {"course.puzzles", "Puzzles"},
      {"scene.balloons", "Reward Games"},   {"pet.WOBBET29", "Your Pets"}};
  // File 3.png shows steps[0] and 12.png steps[9], so the bounds here have to change together with
  // the list.
  for (int k = 3; k <= 12; ++k)
    ok &= saveAndFree(drawStepPicture(340, 250, steps[k - 3].first, steps[k - 3].second, ink), tut + std::to_string(k) + ".png");
  // Learning-settings tour.
  const Rgba card{255, 248, 225, 255};
  const std::pair<const char*, const char*> areas[] = {{"course.reading", "Reading Games"},
                                                       {"course.numbers", "Number Games"},
                                                       {"course.lessons", "Step-by-Step Lessons"},
                                                       {"course.story", "Stories and Books"}};
  // Runs parallel to `areas`: the picture of areas[i] is saved as files[i], so both lists need the
  // same order and length.
  const char* files[] = {"Reading-Games.png", "Numeracy-Games.png", "Step-By-Step-Videos.png", "Adventure-Stories.png"};
  // Unlike the main menu's pictures, which stay transparent, these are drawn on a card of their
  // own.
  for (int i = 0; i < 4; ++i) ok &= saveAndFree(drawStepPicture(520, 380, areas[i].first, areas[i].second, ink, &card), ls + files[i]);
  const Rgba appCard{255, 214, 90, 255};
  ok &= saveAndFree(drawStepPicture(150, 150, "pet.WOBBET66", "Play!", ink, &appCard), ls + "Rorovododezi App-140.png");
  ok &= saveAndFree(drawLabelButton(170, 64, "Submit", {60, 180, 80, 255}), ls + "Submit.png");
  ok &= saveAndFree(drawLabelButton(170, 64, "No Thanks", {120, 130, 150, 255}), ls + "No-Thanks.png");
  ok &= menuArt::save(drawSky(960, 640), ls + "BG.jpg");
  if (!ok) std::fprintf(stderr, "demo: the tours' pictures could not all be written\n");
  return ok;
}

// `ok` is only ever lowered, so the caller has to start it as true. Entries are listed even when
// their file could not be written, which makes `ok` the thing to check before using them.
std::vector<eng::zip::ArchiveEntry> writePackFiles(const std::string& work, bool& ok) {
  const Constants& c = constants();
  std::vector<eng::zip::ArchiveEntry> entries;
  std::vector<SpokenClip> clips;
  for (const auto& [id, words] : lines()) {
    const std::string rel = fillTemplate(c.docPath.speechAudio, id);
    entries.push_back({rel, work + "/" + rel});
    if (media().real) {
      // Real clips are only collected here, then made together in one parallel batch after the
      // loop.
      clips.push_back({work + "/" + rel, words});
    } else {
      // Fixtures: a short tone, so a test's first run is not held up by the tours.
      const double ms = std::max(400.0, expectedSpeechMs(words) / 3);
      // The length is a third of the expected speech but at least 400 ms. "Do you like to sing
      // songs?" has 6 words, about 2571 ms, so `ms` is 857 and the notes last 386, 60 and 386 ms.
      // The write stands before `ok` in the condition so that it also runs after an earlier
      // failure.
      ok = writeWav(work + "/" + rel, {Note{520, ms * 0.45}, Note{0, 60}, Note{620, ms * 0.45}}) && ok;
    }
  }
  // This waits until the clips are done, where the media queue would leave them for later; the
  // files have to exist when the pack is zipped.
  if (!clips.empty()) ok = writeSpeechClips(clips) && ok;
  for (const std::string& pet : hosts()) {
    const Rgba body{200, 150, 110, 255};
    // Pointers to the two path templates let one loop body write both the idle and the speaking
    // sheet of each host, with the same art settings.
    for (const std::string* tmpl : {&c.docPath.wobbetSprites.idle, &c.docPath.wobbetSprites.speaking}) {
      const std::string rel = fillTemplate(*tmpl, pet);
      ok = writeSheet(work + "/" + rel, SheetArt{258, 258, 37, 12, body, {}, "pet." + pet}) && ok;
      entries.push_back({rel, work + "/" + rel});
    }
  }
  return entries;
}

}  // namespace tourContent

}  // namespace demo
