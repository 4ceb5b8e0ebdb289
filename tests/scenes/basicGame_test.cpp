// The two-choice game played headless through real taps on the virtual
// clock, against a real user database and the demo content on a loopback
// server.
#include "scenes/basicGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../../tools/demo/basicGameArt.h"
#include "../../tools/demo/contentDb.h"
#include "base/constants.h"
#include "app/AppServices.h"
#include "app/startUp.h"
#include "classes/GameResultService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/AnswerPanel.h"
#include "components/ScoreTrack.h"
#include "gameOptions.h"

namespace {

struct RecordingPath : LearningPathHooks {
  std::vector<std::string> finished;
  void finishChallenge(const std::string& code) override { finished.push_back(code); }
  void resetChallenges() override {}
};

struct BasicOptions {
  std::string category = "BG101";
  std::string course = "en_read";
  bool music = true;
  bool draw = false;
  int pixelWidth = 960, pixelHeight = 640;
  uint64_t seed = 42;
};

gametest::GameOptions basicOptions(const BasicOptions& b) {
  gametest::GameOptions o = gametest::basicGame(b.category, b.course);
  o.music = b.music;
  o.draw = b.draw;
  o.pixelWidth = b.pixelWidth;
  o.pixelHeight = b.pixelHeight;
  o.seed = b.seed;
  return o;
}

// The app started on the demo content, a child made, a pet downloaded and the
// category selected; the game scene is opened and shown.
class BasicGameWorld {
 public:
  explicit BasicGameWorld(const BasicOptions& o = {}) : world_(withPath(basicOptions(o), path)) {
    if (world_.sceneNow() != "scenes.basicGame") return;
    panel_left = dynamic_cast<AnswerButton*>(world_.find("answerPanel.left"));
    panel_right = dynamic_cast<AnswerButton*>(world_.find("answerPanel.right"));
    EXPECT_TRUE(panel_left && panel_right);
  }
  ~BasicGameWorld() { appServices().ctx.learningPath = nullptr; }

  testsupport::HeadlessApp& app() { return world_.app(); }
  AnswerButton* correct() const { return panel_left->isCorrect ? panel_left : panel_right; }
  AnswerButton* wrong() const { return panel_left->isCorrect ? panel_right : panel_left; }
  void tap(AnswerButton* b) { app().tap(*b->face()); }
  // Until play has started (3500 ms after the countdown, which starts when shown).
  void untilPlay() { world_.untilPlay(); }
  ScoreTrack* track() { return dynamic_cast<ScoreTrack*>(app().find("basicGame.track")); }
  int livesLost() {
    int n = 0;
    for (auto& c : static_cast<eng::Group*>(app().find("basicGame.game"))->children())
      if (c->name == "basicGame.life" && c->alpha == 1) ++n;
    return n;
  }
  bool noticeShown(const char* file) { return world_.noticeShown("basicGame", file); }
  int playingChannels() { return world_.playingChannels(); }
  std::string sceneNow() { return world_.sceneNow(); }
  void screenshot(const std::string& name) { EXPECT_TRUE(world_.screenshot(name)); }

  RecordingPath path;
  AnswerButton* panel_left = nullptr;
  AnswerButton* panel_right = nullptr;

 private:
  // The learning path that records finished challenges goes in before the scene opens.
  static gametest::GameOptions withPath(gametest::GameOptions o, RecordingPath& path) {
    o.beforeOpen = [&path, then = o.beforeOpen](gametest::GameWorld& w) {
      appServices().ctx.learningPath = &path;
      if (then) then(w);
    };
    return o;
  }
  gametest::GameWorld world_;
};

std::vector<int64_t> questionIds(const std::string& category) {
  std::vector<int64_t> ids;
  const auto questions = appServices().ctx.questionService->getQuestions(category);
  for (const auto& q : questions.value_or(std::vector<Question>{})) ids.push_back(q.questionId);
  return ids;
}

TEST(BasicGame, TwelveRightAnswersWinAndAreStored) {
  BasicGameWorld w;
  w.untilPlay();
  w.screenshot("scenes.basicGame.png");
  std::vector<const eng::DisplayObject*> shown;
  for (int i = 0; i < 12; ++i) {
    w.tap(w.correct());
    EXPECT_EQ(w.track()->revealed(), i + 1);
    if (i == 5) w.screenshot("scenes.basicGame.midgame.png");
    if (i < 11) w.app().advance(700);  // 100 ms, then the fade and 500 ms to the next question
  }
  EXPECT_TRUE(w.noticeShown("notice_win.png"));
  EXPECT_FALSE(w.noticeShown("notice_gt.png"));
  EXPECT_FALSE(w.panel_left->isVisible || w.panel_right->isVisible);
  w.screenshot("scenes.basicGame.end.png");

  auto& db = appServices().ctx.userDataService->db();
  auto results = db.query("SELECT * FROM GameResult");
  ASSERT_EQ(results.size(), 1u);
  const auto r = GameResultRecord::fromRow(results[0]);
  EXPECT_EQ(r.category, "BG101");
  EXPECT_EQ(r.score, 12);
  EXPECT_EQ(r.correctAnswers, 12);
  EXPECT_EQ(r.incorrectAnswers, 0);
  EXPECT_EQ(r.totalAnswers, 12);
  EXPECT_EQ(r.gameOverride, 7);
  EXPECT_EQ(r.position, 1);
  const auto ids = questionIds("BG101");
  ASSERT_EQ(ids.size(), 5u);
  auto answers = db.query("SELECT * FROM Answer ORDER BY AnswerOrder");
  ASSERT_EQ(answers.size(), 12u);
  int64_t total = 0;
  for (size_t i = 0; i < 12; ++i) {
    const auto a = AnswerRecord::fromRow(answers[i]);
    total += a.answerTime;
    EXPECT_EQ(a.gameId, r.gameId);
    EXPECT_EQ(a.questionId, ids[i % 5]) << i;
    EXPECT_EQ(a.correct, 1);
    EXPECT_EQ(a.answerOrder, static_cast<int64_t>(i + 1));
    if (i > 0) {
      EXPECT_NEAR(a.answerTime, 725, 30);
    }
  }
  // The answer times add up to the time since play started.
  EXPECT_EQ(r.playingTime, total / 1000);
  auto stats = appServices().ctx.userDataService->getStatisticCategory("BG101");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->totalGames, 1);
  EXPECT_EQ(stats->correctAnswers, 12);
  EXPECT_EQ(w.path.finished, std::vector<std::string>{"BG101"});

  // 2000 ms after the end the result screen is on its way.
  w.app().advance(1900);
  EXPECT_EQ(w.sceneNow(), "scenes.basicGame");
  EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.challengeSegway"; }, 2000));
}

TEST(BasicGame, WhichWordShowsItsWordAndAPictureOnEachTile) {
  // The demo's reading game: a written word, its picture and another one.
  BasicOptions o;
  o.category = "CC101";
  o.draw = true;
  testing::internal::CaptureStderr();
  BasicGameWorld w(o);
  ASSERT_EQ(w.sceneNow(), "scenes.basicGame");
  w.untilPlay();
  w.screenshot("scenes.basicGame.whichWord.png");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.panel_left->kind(), AnswerButton::Kind::ImageTile);
    EXPECT_TRUE(w.panel_left->answerObj() && w.panel_right->answerObj()) << "question " << i + 1;
    auto* question = dynamic_cast<eng::Text*>(w.app().find("answerPanel.questionText"));
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->text().empty());
    w.tap(w.correct());
    w.app().advance(700);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("no object for the answer"), std::string::npos) << log;
}

TEST(BasicGame, AWrongAnswerKeepsTheQuestionAndThreeEndTheGame) {
  BasicGameWorld w;
  w.untilPlay();
  for (int i = 0; i < 11; ++i) {
    w.tap(w.correct());
    w.app().advance(700);
  }
  for (int lost = 1; lost <= 3; ++lost) {
    AnswerButton* right = w.correct();
    const eng::DisplayObject* rightObj = right->answerObj();
    const eng::DisplayObject* wrongObj = w.wrong()->answerObj();
    AnswerButton* tapped = w.wrong();
    w.tap(tapped);
    EXPECT_EQ(w.livesLost(), lost);
    const auto* cross = w.app().find("answerPanel.cross");
    EXPECT_EQ(cross->parent(), tapped);
    EXPECT_TRUE(cross->isVisible);
    if (lost == 3) break;
    w.app().advance(1150);  // 600 ms, then the fade and 500 ms
    // The same question, with its answers on the same sides.
    EXPECT_EQ(w.correct(), right);
    EXPECT_EQ(right->answerObj(), rightObj);
    EXPECT_EQ(w.wrong()->answerObj(), wrongObj);
  }
  EXPECT_TRUE(w.noticeShown("notice_gt.png"));
  EXPECT_FALSE(w.noticeShown("notice_win.png"));
  auto r = GameResultRecord::fromRow(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")[0]);
  EXPECT_EQ(r.correctAnswers, 11);
  EXPECT_EQ(r.incorrectAnswers, 3);
  EXPECT_EQ(r.score, 11);  // a wrong answer costs nothing in this game
  EXPECT_EQ(w.track()->revealed(), 11);
}

TEST(BasicGame, NoAnswerAtAll) {
  BasicGameWorld w({.music = false});
  w.untilPlay();
  const double playStart = w.app().engine().nowMs() - 20;
  int plays = 0;
  bool playing = false;
  double hintAt = -1;
  double endAt = -1;
  while (w.app().engine().nowMs() - playStart < 70000) {
    w.app().engine().step();
    const bool now = w.playingChannels() > 0;
    if (now && !playing) ++plays;
    playing = now;
    if (hintAt < 0 && w.correct()->isWobbling()) hintAt = w.app().engine().nowMs() - playStart;
    if (w.noticeShown("notice_gt.png")) {
      endAt = w.app().engine().nowMs() - playStart;
      break;
    }
  }
  EXPECT_EQ(plays, 5);
  // The third play starts after two plays of 900 ms and two waits of 4000 ms.
  EXPECT_NEAR(hintAt, 2 * 900 + 2 * 4000, 40);
  EXPECT_NEAR(endAt, 60000, 40);
  EXPECT_TRUE(appServices().ctx.userDataService->db().query("SELECT * FROM Answer").empty());
  auto r = GameResultRecord::fromRow(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult")[0]);
  EXPECT_EQ(r.totalAnswers, 0);
  EXPECT_EQ(r.playingTime, 60);
}

TEST(BasicGame, WithoutAClipTheIdleGameEndsAMinuteAfterTheLastAnswer) {
  BasicGameWorld w({.category = "BG105"});
  w.untilPlay();
  w.app().advance(20000);
  w.tap(w.correct());
  const double answeredAt = w.app().engine().nowMs();
  EXPECT_TRUE(w.app().runUntil([&] { return w.noticeShown("notice_gt.png"); }, 70000));
  EXPECT_NEAR(w.app().engine().nowMs() - answeredAt, 60000, 40);
}

TEST(BasicGame, ACountingQuestionLeftAlone) {
  BasicGameWorld w({.category = "BG103", .course = "en_math"});
  w.untilPlay();
  w.screenshot("scenes.basicGame.counting.png");
  AnswerButton* right = w.correct();
  AnswerButton* wrong = w.wrong();
  w.app().advance(10100);
  EXPECT_TRUE(right->isWobbling());
  w.app().advance(2850);
  EXPECT_EQ(w.livesLost(), 0);
  w.app().advance(100);
  // Counted as wrong: the cross shows on the button with the wrong answer.
  EXPECT_EQ(w.livesLost(), 1);
  const auto* cross = w.app().find("answerPanel.cross");
  EXPECT_EQ(cross->parent(), wrong);
  EXPECT_TRUE(cross->isVisible);
  EXPECT_FALSE(right->isWobbling());
}

TEST(BasicGame, ARightAnswerAfterTheCountingHintIsNotFollowedByAWrongOne) {
  BasicGameWorld w({.category = "BG103", .course = "en_math"});
  w.untilPlay();
  w.app().advance(11000);  // hinted, 2000 ms of the grace left
  ASSERT_TRUE(w.correct()->isWobbling());
  w.tap(w.correct());
  w.app().advance(4000);
  EXPECT_EQ(w.livesLost(), 0);
  EXPECT_EQ(w.track()->revealed(), 1);
}

TEST(BasicGame, TapsDuringTheCountdownAndTheFeedbackAreIgnored) {
  BasicGameWorld w({.category = "BG103", .course = "en_math"});
  // The counting board shows at once, so its buttons can be tapped during the countdown.
  w.app().advance(1000);
  w.tap(w.correct());
  w.tap(w.wrong());
  EXPECT_EQ(w.track()->revealed(), 0);
  EXPECT_EQ(w.livesLost(), 0);
  w.untilPlay();
  w.tap(w.correct());
  w.app().advance(50);
  w.tap(w.wrong());
  w.tap(w.correct());
  EXPECT_EQ(w.track()->revealed(), 1);
  EXPECT_EQ(w.livesLost(), 0);
}

TEST(BasicGame, MusicFollowsTheChildsSetting) {
  for (bool music : {true, false}) {
    BasicGameWorld w({.music = music});
    w.untilPlay();
    w.app().advance(2000);  // the first clip (900 ms) is over, the replay wait runs
    EXPECT_EQ(w.playingChannels(), music ? 1 : 0) << music;
  }
}

TEST(BasicGame, TwelveRightWithoutStatisticsStillWin) {
  // Without a course no statistics record comes back from storing the result.
  BasicGameWorld w({.course = ""});
  w.untilPlay();
  for (int i = 0; i < 12; ++i) {
    w.tap(w.correct());
    w.app().advance(700);
  }
  EXPECT_TRUE(w.noticeShown("notice_win.png"));
  EXPECT_FALSE(w.noticeShown("notice_gt.png"));
  EXPECT_EQ(appServices().ctx.userDataService->db().query("SELECT * FROM GameResult").size(), 1u);
}

// The lives row stands on the screen beside the cheering pet, clear of the
// pet, the answers and the score track, on a wide window as on the content area.
TEST(BasicGame, TheLivesRowStaysOnScreenAndClearOfThePet) {
  std::set<std::string> tracks;  // both kinds of score track
  for (auto [pw, ph, seed] : {std::tuple{960, 640, 1}, std::tuple{1280, 800, 1}, std::tuple{1280, 800, 2},
                              std::tuple{1280, 800, 3}}) {
    BasicGameWorld w(
        {.draw = true, .pixelWidth = pw, .pixelHeight = ph, .seed = static_cast<uint64_t>(seed)});
    w.untilPlay();
    w.tap(w.wrong());
    w.app().advance(100);
    const auto& sc = constants().viewDefs.screen;
    const eng::Bounds screen{static_cast<float>(sc.originX), static_cast<float>(sc.originY),
                             static_cast<float>(sc.originX + sc.width),
                             static_cast<float>(sc.originY + sc.height)};
    const eng::Bounds pet = w.app().find("basicGame.pet")->contentBounds();
    std::vector<eng::Bounds> others = {pet, w.panel_left->contentBounds(), w.panel_right->contentBounds()};
    for (const auto& part : w.track()->children())  // its coins or its rainbow
      if (part->name == "scoreTrack.coin" || part->name == "scoreTrack.rainbow") {
        others.push_back(part->contentBounds());
        tracks.insert(part->name);
      }
    int lives = 0;
    for (auto& c : static_cast<eng::Group*>(w.app().find("basicGame.game"))->children()) {
      if (c->name != "basicGame.life") continue;
      ++lives;
      const eng::Bounds b = c->contentBounds();
      EXPECT_GE(b.xMin, screen.xMin) << pw;
      EXPECT_GE(b.yMin, screen.yMin) << pw;
      EXPECT_LE(b.xMax, screen.xMax) << pw;
      EXPECT_LE(b.yMax, screen.yMax) << pw;
      for (const eng::Bounds& o : others)
        EXPECT_FALSE(b.xMin < o.xMax && o.xMin < b.xMax && b.yMin < o.yMax && o.yMin < b.yMax)
            << pw << " life " << lives;
      EXPECT_GE(b.width(), 40) << pw;  // still a clear mark
      // By the pet, within its width.
      EXPECT_GE(b.xMin, pet.xMin - 1) << pw;
      EXPECT_LE(b.xMax, pet.xMax + 1) << pw;
    }
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(w.livesLost(), 1);
    w.screenshot("scenes.basicGame.lives-" + std::to_string(pw) + "-" + std::to_string(seed) + ".png");
  }
  EXPECT_EQ(tracks.size(), 2u);
}

}  // namespace
