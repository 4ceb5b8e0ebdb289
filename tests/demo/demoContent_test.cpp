// The demo content generator's own checks: the picture table names drawings
// that exist, the resource folder holds every file the first screens load and
// each decodes, spoken clips are real MP3 of a length that fits their words,
// text painted on pictures reads, sprite sheets carry no marks.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "../../tools/demo/clipArt.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/demoSet.h"
#include "../../tools/demo/fonts.h"
#include "../../tools/demo/music.h"
#include "../../tools/demo/rewardContentA.h"
#include "../../tools/demo/speech.h"
#include "base/constants.h"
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

TEST(DemoContent, EveryCategoryIsPlayableAsItsGameExpectsWithRealMarks) {
  // The content after the demo server's update: every category the demo has.
  testsupport::TempDir dir;
  demo::ContentOptions o;
  o.extraCategories = 20;
  ASSERT_TRUE(demo::writeContentDatabase(dir.path() + "/static.db", o));
  db::Database d;
  ASSERT_TRUE(d.open(dir.path() + "/static.db", db::Database::Mode::ReadOnly));
  const std::regex placeholder(R"((Extra|Category|Test|Game) ?\d+)");
  std::set<std::string> titles;
  int games = 0;
  for (const auto& c : d.query("SELECT CategoryCode, Title, Template, StandardHighScore, StandardLowScore "
                               "FROM Category WHERE Type = 'Activity'")) {
    const std::string code = c.textOr("CategoryCode"), title = c.textOr("Title"), tmpl = c.textOr("Template");
    ++games;
    EXPECT_FALSE(std::regex_search(title, placeholder)) << code << ": " << title;
    EXPECT_TRUE(titles.insert(title).second) << "two categories are called " << title;
    // Marks in points a minute: without them the best raw score decides, and
    // 3 points of idle play already earn every star.
    const auto high = c.real("StandardHighScore"), low = c.real("StandardLowScore");
    ASSERT_TRUE(high && low) << code << " has no mastery marks";
    EXPECT_GT(*low, 0) << code;
    EXPECT_GT(*high, *low) << code;
    if (tmpl.starts_with("E") || tmpl.starts_with("e")) {
      EXPECT_GT(*low, 6) << code << ": idle catching passes it";
    }
    // The two-choice game shows pictures on its tiles unless it counts: each
    // answer and distractor needs one, or the tile stays blank.
    if (!tmpl.starts_with("P") && !tmpl.starts_with("p")) continue;
    for (const auto& q : d.query("SELECT QuestionID, QuestionGraphic, QuestionText, QuestionAudio, AnswerGraphic, DistractorGraphic "
                                 "FROM Question WHERE CategoryCode = ?",
                                 {code})) {
      const std::string graphic = q.textOr("QuestionGraphic");
      if (graphic.starts_with("#(object")) continue;
      EXPECT_FALSE(graphic.empty() && q.textOr("QuestionText").empty() && q.textOr("QuestionAudio").empty())
          << code << ": a question that asks nothing";
      EXPECT_FALSE(q.textOr("AnswerGraphic").empty()) << code << " question " << q.textOr("QuestionID");
      EXPECT_FALSE(q.textOr("DistractorGraphic").empty()) << code << " question " << q.textOr("QuestionID");
    }
  }
  EXPECT_GT(games, 40);
}

TEST(DemoContent, HideAndSeekRocksStandOnAClearGround) {
  // The child looks for the pet behind them: around the stones the scene
  // shows through, and the heap stands on the picture's bottom edge.
  const std::string worlds = std::string(WOBBET_WALK_DEMO) + "/resources/assets/img/game/hide-and-seek/worlds/";
  for (const std::string file : {"Desert/Rocks.png", "Space/Rocks-1.png", "Space/Rocks-2.png"}) {
    SDL_Surface* loaded = IMG_Load((worlds + file).c_str());
    ASSERT_NE(loaded, nullptr) << file;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    auto alpha = [&](int x, int y) { return static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3]; };
    int clear = 0, bottomSolid = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) clear += alpha(x, y) == 0;
    for (int x = 0; x < s->w; ++x) bottomSolid += alpha(x, s->h - 3) == 255;
    EXPECT_EQ(alpha(0, 0), 0) << file;
    EXPECT_EQ(alpha(s->w - 1, 0), 0) << file;
    EXPECT_EQ(alpha(0, s->h / 2), 0) << file;
    // No ground box under the heap: a heap of domes leaves its lower corners clear.
    EXPECT_EQ(alpha(0, s->h - 1), 0) << file;
    EXPECT_EQ(alpha(s->w - 1, s->h - 1), 0) << file;
    EXPECT_GT(clear, s->w * s->h / 4) << file;
    EXPECT_GT(bottomSolid, s->w / 2) << file;
    SDL_FreeSurface(s);
  }
}

TEST(DemoContent, EverySoundNamedMp3IsRealMp3) {
  // The demo this build made, both the app's resources and the server's tree.
  const std::string made = WOBBET_WALK_DEMO;
  ASSERT_TRUE(eng::files::isFile(made + "/.make_demo-stamp"));
  int mp3s = 0;
  std::vector<std::string> wrong;
  for (const auto& e : std::filesystem::recursive_directory_iterator(made)) {
    if (!e.is_regular_file() || e.path().extension() != ".mp3") continue;
    ++mp3s;
    const std::string start = head(e.path().string(), 3);
    const bool mp3 = start == "ID3" || (start.size() == 3 && static_cast<uint8_t>(start[0]) == 0xff &&
                                        (static_cast<uint8_t>(start[1]) & 0xe0) == 0xe0);
    if (!mp3) wrong.push_back(std::filesystem::relative(e.path(), made).string());
  }
  EXPECT_GT(mp3s, 50);
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST(DemoContent, GameMusicIsAPieceNotAFewBeeps) {
  // Every loop a game plays is a piece of half a minute or so; the racing
  // tracks the app draws from are all among them.
  const std::string audio = std::string(WOBBET_WALK_DEMO) + "/resources/assets/audio/";
  std::set<std::string> files;
  testsupport::AppFixture app;
  for (const demo::MusicPiece& p : demo::musicPieces()) {
    files.insert(p.file);
    const eng::Sound sound = app.engine().audio().loadSound(audio + p.file);
    const double ms = app.engine().audio().durationMs(sound);
    EXPECT_GT(ms, 20000) << p.file;
    EXPECT_LT(ms, 60000) << p.file;
  }
  for (const std::string& t : constants().musicFiles.racing_tracks) EXPECT_TRUE(files.count("racing-tracks/" + t)) << t;
  // The same style makes the same piece, a whole number of bars long, below full scale.
  const demo::MusicStyle style{60, 120, demo::MusicStyle::Lead::Pluck, true, false, 3};
  const std::vector<float> a = demo::composeMusic(style), b = demo::composeMusic(style);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), 16u * 2 * 44100);  // 16 bars of 2 s
  EXPECT_LE(*std::max_element(a.begin(), a.end()), 0.71f);
}

}  // namespace
