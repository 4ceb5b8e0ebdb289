// The racing game and its result scene played headless through real taps on
// the virtual clock, against a real user database and the demo content on a
// loopback server.
#include "scenes/racingGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/racingArt.h"
#include "../../tools/demo/serverTree.h"
#include "base/constants.h"
#include "app/AppServices.h"
#include "app/startUp.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnswerPanel.h"
#include "components/LevelBG.h"
#include "components/LevelFG.h"
#include "engine/Particles.h"
#include "engine/RichText.h"
#include "gameOptions.h"

namespace {

struct RaceOptions {
  std::string category = "10984";
  std::string course = "en_read";
  bool easy = false;
  bool art = false;       // the world's pictures and the runners' sheets, for screenshots
  bool startRace = true;  // else the fixture stops on the name form
};

// The world's pictures and the runners' sheets are drawn only for the tests
// that take screenshots; elsewhere the objects stand in with their sizes.
void writeScreenshotArt(const std::string& docs, const std::string& petId, const std::string& avatar) {
  static const testsupport::TempDir cache;
  static const bool drawn = [] {
    bool ok = true;
    // One world, standing in for all seven.
    const auto& beach = demo::racingArt::worlds().front();
    const std::string one = cache.path() + "/world/";
    ok &= demo::saveAndFree(demo::racingArt::drawMid(beach, 1200, 200), one + "mid.png");
    ok &= demo::saveAndFree(demo::racingArt::drawSky(beach, 1152, 640), one + "bg.jpg");
    ok &= demo::saveAndFree(demo::racingArt::drawTrack(beach, 96, 192), one + "track_mini.jpg");
    for (const auto& world : demo::racingArt::worlds()) {
      const std::string dir = cache.path() + "/docs/" + LevelBG::worldFolder(world.name);
      std::filesystem::create_directories(dir);
      for (const char* f : {"mid.png", "bg.jpg", "track_mini.jpg"})
        std::filesystem::copy_file(one + f, dir + f);
    }
    ok &= demo::saveAndFree(demo::racingArt::drawRacingSheet({240, 120, 150, 255}),
                            cache.path() + "/avatar.png");
    ok &= demo::saveAndFree(demo::racingArt::drawRacingSheet({90, 200, 190, 255}), cache.path() + "/pet.png");
    ok &=
        demo::saveAndFree(demo::racingArt::drawLobbySheet({250, 180, 60, 255}), cache.path() + "/lobby.png");
    return ok;
  }();
  ASSERT_TRUE(drawn);
  namespace fs = std::filesystem;
  const auto& d = constants().docPath;
  auto put = [&](const std::string& from, const std::string& rel) {
    fs::create_directories(fs::path(docs + "/" + rel).parent_path());
    fs::copy_file(cache.path() + from, docs + "/" + rel, fs::copy_options::overwrite_existing);
  };
  fs::copy(cache.path() + "/docs", docs, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  put("/pet.png", fillTemplate(d.wobbetSprites.racingGame, petId));
  put("/avatar.png", fillTemplate(d.avatarSprites.racingGame, avatar));
  put("/lobby.png", fillTemplate(d.wobbetSprites.lobbyScreen, petId));
  put("/lobby.png", fillTemplate(d.avatarSprites.lobbyScreen, avatar));
}

gametest::GameOptions raceOptions(const RaceOptions& r) {
  gametest::GameOptions o = gametest::raceGame(r.category, r.course);
  o.easy = r.easy;
  o.draw = r.art;
  o.open = r.startRace;
  o.beforeOpen = [r, questionSounds = o.beforeOpen](gametest::GameWorld& w) {
    questionSounds(w);
    if (r.art) writeScreenshotArt(w.app().documents(), "WOBBET29", "pig");
  };
  return o;
}

// The app started on the demo content, a child made, a pet downloaded and the
// category selected; the race is opened and shown.
class RaceWorld : public gametest::GameWorld {
 public:
  explicit RaceWorld(const RaceOptions& o = {}) : GameWorld(raceOptions(o)) {
    if (!o.startRace || scene() != "scenes.racingGame") return;
    left = dynamic_cast<AnswerButton*>(app().find("answerPanel.left"));
    right = dynamic_cast<AnswerButton*>(app().find("answerPanel.right"));
    EXPECT_TRUE(left && right);
  }

  AnswerButton* correct() const { return left->isCorrect ? left : right; }
  AnswerButton* wrong() const { return left->isCorrect ? right : left; }
  void tap(AnswerButton* b) { app().tap(*b->face()); }
  // Until play has started (3500 ms after the countdown, which starts when shown).
  void untilPlay() {
    GameWorld::untilPlay();
    playAt = app().engine().nowMs() - 20;
  }
  // One answer and its feedback (right: 100 + 500 ms, wrong: 600 + 500 ms).
  void answer(bool isCorrect) {
    tap(isCorrect ? correct() : wrong());
    app().advance(isCorrect ? 650 : 1150);
  }
  std::string scene() { return sceneNow(); }
  std::string label(const char* name) { return dynamic_cast<eng::Text*>(app().find(name))->text(); }
  LevelFG* fg() { return dynamic_cast<LevelFG*>(app().find("levelFG")); }
  std::shared_ptr<PlainRecord> outro() {
    auto race = appServices().ctx.persistentData->record(state::racingGame);
    return race ? race->record("outro") : nullptr;
  }

  AnswerButton* left = nullptr;
  AnswerButton* right = nullptr;
  double playAt = 0;
};

float vw() { return static_cast<float>(constants().viewDefs.viewPort.width); }

// The middle of an object's bounds, in content units (the screen's at 960 x 640).
eng::Vec2 middleOf(const eng::DisplayObject* o) {
  const eng::Bounds b = o->contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

TEST(RacingGame, StartAndMidRaceAsSeen) {
  RaceWorld w({.art = true});
  ASSERT_EQ(w.scene(), "scenes.racingGame");
  w.untilPlay();
  ASSERT_TRUE(w.screenshot("scenes.racingGame.start.png"));
  const eng::Vec2 petStart = middleOf(w.fg()->pet);
  const eng::Bounds button = w.right->face()->contentBounds();
  const eng::Vec2 face{button.xMin + 0.1f * button.width(), button.yMin + 0.2f * button.height()};
  for (int i = 0; i < 6; ++i) w.answer(i != 4);
  w.app().advance(1500);
  ASSERT_TRUE(w.screenshot("scenes.racingGame.midrace.png"));
  EXPECT_EQ(w.label("racingGame.playerScore"), "4");
  const eng::Vec2 avatarNow = middleOf(w.fg()->avatar), petNow = middleOf(w.fg()->pet);

  const fixtures::Picture start("screens/scenes.racingGame.start.png"), mid("screens/scenes.racingGame.midrace.png");
  ASSERT_TRUE(start.valid() && mid.valid());
  // The runners where they stand: the pet's teal at the start (the avatar
  // under the countdown's "GO!"), and mid-race the leading avatar's pink.
  const fixtures::Pixel teal{90, 200, 190, 255}, pink{240, 120, 150, 255};
  EXPECT_LT(start.at(petStart.x, petStart.y).distance(teal), 60);
  EXPECT_LT(mid.at(avatarNow.x, avatarNow.y).distance(pink), 60);
  EXPECT_LT(mid.at(petNow.x, petNow.y).distance(teal), 60);
  EXPECT_GT(avatarNow.x, petNow.x) << "four right answers put the child ahead";
  // The answer buttons, faint while they fade in at the start, full mid-race.
  EXPECT_GT(mid.at(face.x, face.y).distance(start.at(face.x, face.y)), 30);
  // The scenery has scrolled: the sky above the runners is not where it was.
  int moved = 0;
  for (float x = 40; x < 920; x += 40) moved += start.at(x, 60).distance(mid.at(x, 60)) > 8;
  EXPECT_GT(moved, 3);
}

TEST(RacingGame, AWholeRaceIsStoredWithItsWindDown) {
  RaceWorld w;
  ASSERT_EQ(w.scene(), "scenes.racingGame");
  w.untilPlay();
  EXPECT_EQ(w.label("racingGame.time"), "60");
  int right = 0, wrongs = 0;
  // Every fourth answer wrong, until the time is up.
  while (w.app().engine().nowMs() - w.playAt < 58000) {
    const bool ok = (right + wrongs) % 4 != 3;
    w.answer(ok);
    (ok ? right : wrongs)++;
  }
  EXPECT_TRUE(w.app().runUntil([&] { return w.label("racingGame.time") == "0"; }, 3000));
  EXPECT_NEAR(w.app().engine().nowMs() - w.playAt, 60000, 40);
  EXPECT_FALSE(w.left->isVisible || w.right->isVisible);
  EXPECT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 6000));
  for (const char* tag : {"avatar", "pet"}) {
    auto* score = dynamic_cast<eng::Text*>(w.app().find(std::string("raceResult.score.") + tag));
    ASSERT_TRUE(score) << tag;
    EXPECT_EQ(score->style().color, (eng::Color{1, 1, 1, 1})) << tag;  // white, as the system's text
  }

  auto& db = appServices().ctx.userDataService->db();
  const auto results = db.query("SELECT * FROM GameResult");
  ASSERT_EQ(results.size(), 1u);
  const auto r = GameResultRecord::fromRow(results[0]);
  EXPECT_EQ(r.category, "10984");
  EXPECT_EQ(r.correctAnswers, right);
  EXPECT_EQ(r.incorrectAnswers, wrongs);
  EXPECT_EQ(r.totalAnswers, right + wrongs);
  EXPECT_EQ(r.gameOverride, 7);
  EXPECT_EQ(r.playingTime, 64);  // the race and its wind-down
  auto o = w.outro();
  ASSERT_TRUE(o);
  EXPECT_EQ(r.score, static_cast<int64_t>(o->number("playerScore")));
  EXPECT_EQ(r.position, o->number("playerScore") < o->number("ai1Score") ? 2 : 1);
  EXPECT_EQ(o->text("selectedWobbet"), "WOBBET29");
  EXPECT_TRUE(o->get("isPersonalBest").isBool());
  const auto answers = db.query("SELECT * FROM Answer ORDER BY AnswerOrder");
  ASSERT_EQ(answers.size(), static_cast<size_t>(right + wrongs));
  // A wrong answer keeps the question; a right one moves on.
  for (size_t i = 1; i < answers.size(); ++i) {
    const auto a = AnswerRecord::fromRow(answers[i]), before = AnswerRecord::fromRow(answers[i - 1]);
    EXPECT_EQ(a.gameId, r.gameId);
    EXPECT_EQ(a.answerOrder, static_cast<int64_t>(i + 1));
    EXPECT_EQ(a.questionId == before.questionId, before.correct == 0) << i;
  }
  auto stats = appServices().ctx.userDataService->getStatisticCategory("10984");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->totalGames, 1);
  EXPECT_EQ(stats->correctAnswers, right);
}

// Where the gate stands when it reaches the pet's starting place.
float arrivalOf(RaceWorld& w) {
  auto* pet = w.fg()->pet;
  return RunningSprite::placeOf(pet->baseX, 1) + 0.937f * pet->width() * pet->xScale / 2;
}

TEST(RacingGame, TheGateReachesThePetAfterSixtyFramesASecond) {
  RaceWorld w;
  auto* gate = w.app().find("finishGate.back");
  const float arrival = arrivalOf(w);
  w.app().advance(1000);  // the countdown: the gate waits a race away
  // 4 units a frame for 60 s of 60 frames.
  EXPECT_FLOAT_EQ(gate->x - arrival, 14400);
  int moves = 0;
  float atFrameBeforeFinish = gate->x;
  while (w.label("racingGame.time") != "0" && moves < 4000) {
    const float before = gate->x;
    w.app().engine().step();
    if (gate->x != before) ++moves;
    if (w.label("racingGame.time") != "0") atFrameBeforeFinish = gate->x;
  }
  // The time is up in the frame after the 3600th step, which makes one more.
  EXPECT_EQ(moves, 3601);
  EXPECT_NEAR(atFrameBeforeFinish, arrival, 1e-3);
  EXPECT_EQ(w.app().find("finishGate.front")->x, gate->x);
  // The scenery runs 3000 ms more, then stands still.
  w.app().advance(3100);
  const float stopped = gate->x;
  EXPECT_LT(stopped, arrival - 4 * 170);
  w.app().advance(500);
  EXPECT_EQ(gate->x, stopped);
}

TEST(RacingGame, ScrollingMovesEachLayerByItsStep) {
  RaceWorld w;
  auto* bg = dynamic_cast<LevelBG*>(w.app().find("levelBG"));
  ASSERT_TRUE(bg);
  EXPECT_FLOAT_EQ(bg->startingLine->x, 1.2f * w.fg()->midSpriteX);
  EXPECT_FLOAT_EQ(w.fg()->midSpriteX, 0.52f * vw());
  const float line = bg->startingLine->x, mid = bg->mid->image()->x, sky = bg->sky->first()->x;
  const float offset = bg->track->fill.offsetX;
  w.app().advance(2000);  // the countdown: nothing moves
  EXPECT_EQ(bg->startingLine->x, line);
  w.untilPlay();
  const float before = bg->startingLine->x;
  w.app().engine().step();
  EXPECT_FLOAT_EQ(before - bg->startingLine->x, 4);
  EXPECT_NE(bg->mid->image()->x, mid);
  EXPECT_LT(bg->sky->first()->x, sky);
  EXPECT_LT(bg->track->fill.offsetX, offset);
  EXPECT_EQ(bg->track->fill.wrapX, eng::Wrap::Repeat);
  EXPECT_EQ(bg->track->fill.wrapY, eng::Wrap::MirroredRepeat);
}

TEST(RacingGame, RanksMoveTheRunnersAndALeadingOpponentTakesFirstPlace) {
  RaceWorld w;
  w.untilPlay();
  auto* pet = w.fg()->pet;
  auto* avatar = w.fg()->avatar;
  // Equal scores: both at rank 1, the pet 0.08 of the view ahead.
  EXPECT_FLOAT_EQ(pet->x, 0.6f * vw());
  EXPECT_FLOAT_EQ(avatar->x, 0.52f * vw());
  // Right, then wrong answers until the opponent leads.
  w.answer(true);
  int guard = 0;
  while (std::stoi(w.label("racingGame.aiScore")) <= std::stoi(w.label("racingGame.playerScore")) &&
         guard++ < 40)
    w.answer(std::stoi(w.label("racingGame.playerScore")) == 0);
  ASSERT_GT(std::stoi(w.label("racingGame.aiScore")), std::stoi(w.label("racingGame.playerScore")));
  w.app().advance(600);
  EXPECT_FLOAT_EQ(pet->x, 0.6f * vw());
  EXPECT_FLOAT_EQ(avatar->x, 0.32f * vw());
  // The child takes the lead: the pet drops back within 500 ms.
  while (std::stoi(w.label("racingGame.aiScore")) >= std::stoi(w.label("racingGame.playerScore")))
    w.answer(true);
  const double at = w.app().engine().nowMs();
  EXPECT_TRUE(w.app().runUntil([&] { return pet->x == 0.4f * vw() || pet->rank() != 2; }, 600));
  if (pet->rank() == 2) {
    EXPECT_LE(w.app().engine().nowMs() - at, 500);
    EXPECT_FLOAT_EQ(avatar->x, 0.52f * vw());
  }
}

// A question is heard at most five times, 4000 ms of silence after each
// play; the third play sets the right answer wobbling, and an answer stops it.
TEST(RacingGame, TheQuestionIsHeardFiveTimesAndTheThirdPlayHintsTheAnswer) {
  RaceWorld w;
  ASSERT_EQ(w.scene(), "scenes.racingGame");
  auto& audio = w.app().engine().audio();
  audio.keepPlayLog = true;
  auto plays = [&] {
    int n = 0;
    for (const auto& p : audio.playLog) n += p.path.find("/assets/audio/questions/") != std::string::npos;
    return n;
  };
  w.untilPlay();
  EXPECT_EQ(plays(), 1);
  EXPECT_FALSE(w.correct()->isWobbling());
  // Clips of 800 ms: the next plays at 4800, 9600, 14400 and 19200 ms.
  const double expected[] = {4800, 9600, 14400, 19200};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(w.app().runUntil([&] { return plays() == i + 2; }, 6000)) << "play " << i + 2;
    EXPECT_NEAR(w.app().engine().nowMs() - w.playAt, expected[i], 60) << "play " << i + 2;
    EXPECT_EQ(w.correct()->isWobbling(), i >= 1) << "play " << i + 2;
    EXPECT_FALSE(w.wrong()->isWobbling());
  }
  w.app().advance(10000);
  EXPECT_EQ(plays(), 5);
  EXPECT_TRUE(w.correct()->isWobbling());
  AnswerButton* hinted = w.correct();
  w.answer(true);
  EXPECT_FALSE(hinted->isWobbling());
  EXPECT_EQ(plays(), 6) << "the next question is heard";
}

TEST(RacingGame, ALosingRaceIsStoredInSecondPlace) {
  RaceWorld w;
  w.untilPlay();
  // A right answer lets the opponent score; a wrong one takes the child back to 0.
  while (std::stoi(w.label("racingGame.aiScore")) == 0 && w.app().engine().nowMs() - w.playAt < 50000) {
    w.answer(true);
    w.answer(false);
    w.app().advance(3500);
  }
  ASSERT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 70000));
  const auto r = GameResultRecord::fromRow(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")[0]);
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(r.position, 2);
  EXPECT_GT(w.outro()->number("ai1Score"), 0);
}

TEST(RacingGame, AnOpponentPointInTheWindDownCountsInTheOutro) {
  RaceWorld w;
  w.untilPlay();
  // A burst of right answers just before the time is up: the opponent's
  // answers to the last ones fall due after it.
  w.app().advance(56500);
  while (w.label("racingGame.time") != "0") w.answer(true);
  ASSERT_TRUE(w.app().runUntil([&] { return w.label("racingGame.time") == "0"; }, 10000));
  const int atFinish = std::stoi(w.label("racingGame.aiScore"));
  ASSERT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 6000));
  const auto o = w.outro();
  ASSERT_TRUE(o);
  EXPECT_GT(o->number("ai1Score"), atFinish);
  const auto r = GameResultRecord::fromRow(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")[0]);
  EXPECT_EQ(r.position, o->number("playerScore") < o->number("ai1Score") ? 2 : 1);
}

TEST(RacingGame, WithoutStatisticsTheOutroShowsNoPersonalBest) {
  // Without a course no statistics record comes back from storing the result.
  RaceWorld w({.course = ""});
  w.untilPlay();
  w.answer(true);
  ASSERT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 70000));
  ASSERT_TRUE(w.outro());
  EXPECT_FALSE(w.outro()->isTrue("isPersonalBest"));
  EXPECT_EQ(w.outro()->number("playerScore"), 1);
  EXPECT_EQ(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult").size(), 1u);
}

TEST(RacingGame, EasyModeRacesTwiceAsLongWithoutTheClock) {
  RaceWorld w({.easy = true});
  w.app().advance(1000);
  EXPECT_FALSE(w.app().find("racingGame.time")->isVisible);
  EXPECT_FLOAT_EQ(w.app().find("finishGate.back")->x - arrivalOf(w), 2 * 14400);
  w.untilPlay();
  w.answer(true);
  w.app().advance(60000);
  EXPECT_TRUE(w.left->isVisible);  // still racing after a minute
  ASSERT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 70000));
  const auto r = GameResultRecord::fromRow(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")[0]);
  EXPECT_EQ(r.playingTime, 124);
}

TEST(RacingGame, AWrongAnswerKeepsTheQuestionAndItsSides) {
  RaceWorld w({.category = "M101", .course = "en_math"});
  w.untilPlay();
  auto* text = dynamic_cast<eng::Text*>(w.app().find("answerPanel.questionText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "1 + 1");
  AnswerButton* rightBtn = w.correct();
  const std::string rightText = rightBtn->textObj()->text();
  EXPECT_EQ(rightText, "2");
  w.answer(false);
  EXPECT_EQ(w.correct(), rightBtn);
  EXPECT_EQ(rightBtn->textObj()->text(), rightText);
  EXPECT_EQ(text->text(), "1 + 1");
  EXPECT_EQ(w.label("racingGame.playerScore"), "0");  // never below 0
  w.answer(true);
  EXPECT_NE(text->text(), "1 + 1");
  EXPECT_EQ(w.label("racingGame.playerScore"), "1");
}

TEST(RacingGame, MarkedLettersOfRichAnswersShowInFullRed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<color>c</color>at", "<span style='color:rgb(255,0,0);'>c</span>at"},
      {"big - dog", "bigdog"},
      {"one...two", "one<br>two"},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(processTextForRendering(in), out) << in;
  eng::RichTextOptions o;
  o.color = eng::Color::rgb255(255, 255, 255);
  const auto runs = eng::parseRichText(processTextForRendering("<color>c</color>at"), o);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].color, eng::Color::rgb(1, 0, 0));
  EXPECT_EQ(runs[1].color, eng::Color::rgb(1, 1, 1));

  RaceWorld w({.category = "RC101"});
  w.untilPlay();
  EXPECT_EQ(w.left->kind(), AnswerButton::Kind::RichText);
  ASSERT_TRUE(w.correct()->answerObj());
  EXPECT_TRUE(w.correct()->answerObj()->isVisible);
  // Both answers at one size.
  EXPECT_FLOAT_EQ(w.left->answerObj()->xScale, w.right->answerObj()->xScale);
}

// The result scene on its own, from the record the race leaves.
struct OutroCase {
  int player, ai;
  bool personalBest;
  bool avatarFirst, petFirst;
};

TEST(RaceResult, WinnersDropInWithStarsAndBadges) {
  const std::vector<OutroCase> cases = {
      {0, 0, false, true, true},  // a tie: two winners
      {3, 7, true, false, true},  // lost, but a personal best
      {9, 4, true, true, false},  // won with a personal best
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.player) + ":" + std::to_string(c.ai));
    RaceWorld w({.art = c.player == 9, .startRace = false});
    auto outro = PlainRecord::make();
    outro->set("playerScore", c.player)
        .set("ai1Score", c.ai)
        .set("isPersonalBest", c.personalBest)
        .set("selectedWobbet", "WOBBET29");
    auto race = PlainRecord::make();
    race->set("outro", outro);
    appServices().ctx.persistentData->set(state::racingGame, race);
    appServices().ctx.sceneManager->gotoScene("scenes.racingGameOutro", "scenes.setPlayerName");
    ASSERT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.racingGameOutro"; }, 5000));
    const double shown = w.app().engine().nowMs();
    EXPECT_EQ(w.app().find("raceResult.avatarFirst") != nullptr, c.avatarFirst);
    EXPECT_EQ(w.app().find("raceResult.petFirst") != nullptr, c.petFirst);
    auto* pb = w.app().find("raceResult.personalBest");
    EXPECT_EQ(pb != nullptr, c.personalBest);
    // The personal best stands right of the first-place badge, or alone at the left.
    if (pb) {
      EXPECT_FLOAT_EQ(pb->x, c.avatarFirst ? w.app().find("raceResult.avatarFirst")->width() : 0.f);
    }
    auto* avatar = w.app().find("raceResult.avatar");
    auto* pet = w.app().find("raceResult.pet");
    const float home = static_cast<float>(constants().viewDefs.viewPort.height / 2);
    w.app().advance(300);
    EXPECT_EQ(avatar->y < home, c.avatarFirst);  // a winner is still dropping
    EXPECT_EQ(pet->y < home, c.petFirst);
    w.app().advance(400);
    EXPECT_FLOAT_EQ(avatar->y, home);
    auto* avatarStars = dynamic_cast<eng::Emitter*>(w.app().find("raceResult.avatar.stars"));
    auto* petStars = dynamic_cast<eng::Emitter*>(w.app().find("raceResult.pet.stars"));
    EXPECT_EQ(avatarStars && avatarStars->isEmitting(), c.avatarFirst);
    EXPECT_EQ(petStars && petStars->isEmitting(), c.petFirst);
    if (c.player == 9) {
      EXPECT_TRUE(w.screenshot("scenes.racingGameOutro.badges.png"));
    }
    w.app().advance(3000);
    if (avatarStars) {
      EXPECT_TRUE(avatarStars->isEmitting());  // until the scene is left
    }
    EXPECT_EQ(w.scene(), "scenes.racingGameOutro");
    EXPECT_TRUE(w.app().runUntil([&] { return w.scene() == "scenes.challengeSegway"; }, 1500));
    EXPECT_NEAR(w.app().engine().nowMs() - shown, 4200, 150);
  }
}

}  // namespace
