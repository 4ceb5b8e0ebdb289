// The demo content generator's own checks: the picture table names drawings
// that exist, the resource folder holds every file the first screens load and
// each decodes, spoken clips are real MP3 of a length that fits their words,
// text painted on pictures reads, sprite sheets carry no marks.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "../../tools/demo/clipArt.h"
#include "../../tools/demo/demoSet.h"
#include "../../tools/demo/fonts.h"
#include "../../tools/demo/speech.h"
#include "app/constants.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "support/AppFixture.h"
#include "support/TempDir.h"

namespace {

std::string head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

TEST(DemoContent, ThePictureTableNamesDrawingsThatExistAndRender) {
  std::set<std::string> roles;
  for (const demo::ClipArtPick& p : demo::clipArtPicks()) {
    EXPECT_TRUE(roles.insert(p.role).second) << "picked twice: " << p.role;
    EXPECT_TRUE(std::filesystem::is_regular_file(demo::clipArtPath(p))) << p.role << ": " << p.file;
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
  }
  // Every character and every thing a question names has its drawing.
  for (const auto& a : constants().avatars) EXPECT_TRUE(roles.count("avatar." + a)) << a;
  for (const char* pet : demo::petIds()) EXPECT_TRUE(roles.count(std::string("pet.") + pet)) << pet;
  for (const auto& sp : demo::shapePictures())
    EXPECT_TRUE(roles.count(std::string("thing.") + sp.word)) << sp.word;
  // A drawing fills its box: its visible part touches two opposite edges.
  SDL_Surface* s = demo::drawClipArt("thing.apple", 120, 100);
  ASSERT_NE(s, nullptr);
  int top = s->h, bottom = -1, left = s->w, right = -1;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3] > 8)
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
        right = std::max(right, x);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  EXPECT_TRUE((top <= 1 && bottom >= 98) || (left <= 1 && right >= 118))
      << top << " " << bottom << " " << left << " " << right;
  // A role without a pick fails instead of drawing nothing.
  EXPECT_EQ(demo::drawClipArt("thing.unicycle"), nullptr);
}

TEST(DemoContent, TheResourceFolderHoldsEveryFileTheFirstScreensLoad) {
  // The demo content this build made for the scripted walks, with make_demo:
  // it writes its stamp only when every text it painted reads on its picture
  // and every file the first screens load decodes.
  const std::string made = WOBBET_WALK_DEMO;
  EXPECT_TRUE(eng::files::isFile(made + "/.make_demo-stamp"));
  EXPECT_EQ(demo::unreadableFiles(made + "/resources", demo::firstScreenFiles()), std::vector<std::string>{});
  // The check names what is missing and what does not decode (on a copy of those files).
  testsupport::TempDir dir;
  const std::string res = dir.path() + "/resources";
  for (const std::string& f : demo::firstScreenFiles())
    ASSERT_TRUE(demo::copyInto(made + "/resources/" + f, res + "/" + f)) << f;
  EXPECT_EQ(demo::unreadableFiles(res, demo::firstScreenFiles()), std::vector<std::string>{});
  const std::string still = "assets/img/general/avatar_stills/pig.png",
                    star = "assets/img/challenges/Star.png";
  std::filesystem::remove(res + "/" + still);
  ASSERT_TRUE(eng::files::writeFile(res + "/" + star, "not a picture"));
  EXPECT_EQ(demo::unreadableFiles(res, demo::firstScreenFiles()), (std::vector<std::string>{star, still}));
}

TEST(DemoContent, SpokenClipsAreMp3OfALengthThatFitsTheirWords) {
  testsupport::TempDir dir;
  // A few entries: a spoken-only question, a counting question, a written one, the host's intro.
  std::vector<demo::SpokenClip> clips;
  for (const char* code : {"BGQ1", "BGC2", "BGT1"})
    for (const auto& q : demo::basicGameQuestions())
      if (q.audio == code)
        clips.push_back(
            {dir.path() + "/" + code + ".mp3", demo::questionWords(q.text, q.answerText, q.answerGraphic)});
  clips.push_back({dir.path() + "/SAP92.mp3", demo::speechLine("SAP92")});
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[0].words, "Where is the banana?");
  EXPECT_EQ(clips[2].words, "Which one is the apple?");
  ASSERT_TRUE(demo::writeSpeechClips(clips));

  testsupport::AppFixture app;
  auto& audio = app.engine().audio();
  for (const auto& c : clips) {
    const std::string start = head(c.path, 3);
    ASSERT_EQ(start.size(), 3u) << c.path;
    const bool mp3 = start == "ID3" || (static_cast<uint8_t>(start[0]) == 0xff &&
                                        (static_cast<uint8_t>(start[1]) & 0xe0) == 0xe0);
    EXPECT_TRUE(mp3) << c.path << " is no MP3";
    // The engine's player measures it, as it does for the app.
    const eng::Sound sound = audio.loadSound(c.path);
    const double ms = audio.durationMs(sound);
    const double words = demo::expectedSpeechMs(c.words);
    EXPECT_GT(ms, 0.5 * words) << c.words;
    EXPECT_LT(ms, 2 * words + 1500) << c.words;
  }
}

TEST(DemoContent, VideosAreShortMp4WithPictureAndSound) {
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/v.mp4";
  ASSERT_TRUE(demo::writeVideo(file, "Counting Song", demo::quicksandBold, 1));
  EXPECT_EQ(head(file, 8).substr(4), "ftyp");
  EXPECT_GT(std::filesystem::file_size(file), 4000u);
}

TEST(DemoContent, TextThatDoesNotReadOnItsPictureIsCaught) {
  struct Case {
    demo::Rgba ground, ink, outline;
    bool reads;
  };
  const Case cases[] = {
      {{250, 246, 236, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}, false},     // white on cream
      {{250, 246, 236, 255}, {70, 50, 120, 255}, {0, 0, 0, 0}, true},        // dark on cream
      {{60, 140, 220, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}, true},       // white on a deep blue
      {{250, 200, 40, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}, false},      // white on yellow
      {{250, 200, 40, 255}, {255, 255, 255, 255}, {90, 40, 20, 255}, true},  // ... unless outlined dark
  };
  for (const Case& c : cases) {
    SDL_Surface* s = demo::newSurface(300, 100, c.ground);
    demo::TextStyle st;
    st.px = 40;
    st.fill = c.ink;
    st.outline = c.outline;
    st.outlinePx = c.outline.a ? 3 : 0;
    const size_t before = demo::unreadableTexts().size();
    EXPECT_EQ(demo::paintText(s, "Select", 150, 50, st), c.reads);
    EXPECT_EQ(demo::unreadableTexts().size(), before + (c.reads ? 0 : 1));
    SDL_FreeSurface(s);
  }
  demo::unreadableTexts().clear();
  // The ink chosen for a ground always reads on it.
  for (demo::Rgba g :
       {demo::Rgba{250, 200, 40, 255}, demo::Rgba{40, 60, 120, 255}, demo::Rgba{140, 140, 140, 255}})
    EXPECT_GE(demo::contrastRatio(demo::inkFor(g), g), demo::minimumContrast);
}

TEST(DemoContent, SpriteSheetsMoveAndCarryNoMarks) {
  // Frames a pose cycle apart are the same picture: nothing painted on a frame
  // (a number, a name) tells them apart. Neighbouring frames differ: it moves.
  SDL_Surface* sheet =
      demo::drawSheet(demo::SheetArt{96, 96, 30, 10, {200, 140, 220, 255}, "idle", "avatar.pig"});
  ASSERT_NE(sheet, nullptr);
  auto frame = [&](int f) {
    std::vector<uint8_t> px;
    const int left = ((f - 1) % 10) * 96, top = ((f - 1) / 10) * 96;
    SDL_LockSurface(sheet);
    for (int y = 0; y < 96; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(sheet->pixels) + (top + y) * sheet->pitch + left * 4;
      px.insert(px.end(), row, row + 96 * 4);
    }
    SDL_UnlockSurface(sheet);
    return px;
  };
  EXPECT_EQ(frame(1), frame(1 + demo::sheetPoseCycle));
  EXPECT_EQ(frame(3), frame(3 + demo::sheetPoseCycle));
  EXPECT_NE(frame(1), frame(4));
  SDL_FreeSurface(sheet);
}

}  // namespace
