// The snack catch and turtle crunch games played headless on the virtual
// clock, against a real user database and the demo content database; the
// sprite sets and clips are already in the documents folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "base/constants.h"
#include "app/AppServices.h"
#include "app/startUp.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "lib/stringAdditions.h"
#include "scenes/turvelCrunch.h"
#include "scenes/wobbetSnack.h"
#include "gameOptions.h"
#include "support/AppFixture.h"

namespace {

struct GameSpec {
  std::string scene, category, course, templateCode;
};
const GameSpec snack{"scenes.wobbetSnack", "SN101", "en_read", "E4"};
const GameSpec crunch{"scenes.turvelCrunch", "TC101", "en_math", "K3"};

// The shared game world with a pet and its Turvel on the device; `extraSql`
// runs on the content database before start.
gametest::GameOptions timedOptions(const GameSpec& g, uint64_t seed, const std::string& extraSql) {
  gametest::GameOptions o = gametest::timedGame(g.scene, g.category, g.course, g.templateCode);
  o.seed = seed;
  o.contentSql = extraSql;
  return o;
}

class TimedGameWorld : public gametest::GameWorld {
 public:
  explicit TimedGameWorld(const GameSpec& g, uint64_t seed = 1, const std::string& extraSql = {})
      : GameWorld(timedOptions(g, seed, extraSql)) {}

  void touch(eng::TouchPhase phase, int64_t id, float x) {
    app().engine().input().touch(phase, id, x, 600, app().engine().nowMs());
  }
  struct Stored {
    int64_t score = -1, correct = -1, incorrect = -1, total = -1;
    std::vector<int64_t> answers;  // the Correct flags in order
    bool operator==(const Stored&) const = default;
  };
  Stored stored() {
    Stored s;
    auto& db = appServices().ctx.userDataService->db();
    auto rows = db.query("SELECT Score, CorrectAnswers, IncorrectAnswers, TotalAnswers FROM GameResult");
    if (rows.size() != 1) return s;
    s.score = rows[0].integerOr("Score", -1);
    s.correct = rows[0].integerOr("CorrectAnswers", -1);
    s.incorrect = rows[0].integerOr("IncorrectAnswers", -1);
    s.total = rows[0].integerOr("TotalAnswers", -1);
    for (const auto& r : db.query("SELECT Correct FROM Answer ORDER BY AnswerOrder"))
      s.answers.push_back(r.integerOr("Correct", -1));
    return s;
  }
};

bool untilPlaying(TimedGameWorld& w) {
  return w.app().runUntil(
      [&] {
        if (auto* s = w.scene<WobbetSnackScene>()) return s->playing();
        if (auto* s = w.scene<TurvelCrunchScene>()) return s->playing();
        return false;
      },
      15000);
}

// A snack game at play that drops nothing of itself, with its pet and bars.
struct SnackPlay {
  TimedGameWorld w{snack};
  WobbetSnackScene* game = w.scene<WobbetSnackScene>();
  eng::DisplayObject *pet = nullptr, *upper = nullptr, *lower = nullptr;
  SnackPlay() {
    if (!game) return;
    game->autoSpawn = false;
    EXPECT_TRUE(untilPlaying(w));
    pet = w.find("wobbetSnack.pet");
    upper = w.find("wobbetSnack.upperBar");
    lower = w.find("wobbetSnack.lowerBar");
  }
};

}  // namespace

// Snack ----------------------------------------------------------------------

TEST(WobbetSnack, ItemsUnderThePetAreCountedWithTheirAnswerRows) {
  TimedGameWorld w(snack);
  ASSERT_EQ(w.sceneNow(), "scenes.wobbetSnack");
  auto* game = w.scene<WobbetSnackScene>();
  game->autoSpawn = false;
  ASSERT_TRUE(untilPlaying(w));
  eng::DisplayObject* pet = w.app().find("wobbetSnack.pet");
  ASSERT_TRUE(pet);
  // A wrong item at a score of 0 leaves it at 0 but counts as wrong.
  const eng::LifeToken wrong = game->spawnCookie("dog", false, pet->x)->token();
  w.app().advance(5000);
  EXPECT_TRUE(wrong.expired());  // eaten
  EXPECT_EQ(w.text("wobbetSnack.score"), "0");
  // Two right ones side by side land together; each counts once.
  game->spawnCookie("cat", true, pet->x - 40);
  game->spawnCookie("cat", true, pet->x + 40);
  w.app().advance(2500);
  EXPECT_TRUE(w.screenshot("scenes.wobbetSnack.midgame.png"));
  w.app().advance(2500);
  EXPECT_EQ(w.text("wobbetSnack.score"), "2");
  // One far from the pet falls past it, and goes once well below the screen.
  eng::DisplayObject* missed = game->spawnCookie("cat", true, pet->x > 480 ? 120.f : 840.f);
  const eng::LifeToken missedLife = missed->token();
  w.app().advance(4500);
  ASSERT_FALSE(missedLife.expired());
  EXPECT_GT(missed->y, 450);  // past the bars
  w.app().advance(2500);
  EXPECT_TRUE(missedLife.expired());
  EXPECT_EQ(w.text("wobbetSnack.score"), "2");
  game->timeOver();
  const auto s = w.stored();
  EXPECT_EQ(s.score, 2);
  EXPECT_EQ(s.correct, 2);
  EXPECT_EQ(s.incorrect, 1);
  EXPECT_EQ(s.total, 3);
  EXPECT_EQ(s.answers, (std::vector<int64_t>{0, 1, 1}));
  // 2 a minute is below this category's low mark: a great try; then the challenge result follows.
  EXPECT_TRUE(w.app().find("timedGame.noticeGt"));
  EXPECT_FALSE(w.app().find("timedGame.noticeWin"));
  EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.challengeSegway"; }, 6000));
}

TEST(WobbetSnack, IdlePlayEarnsOnlyThePlayedStar) {
  // Nobody touches the screen: the pet stands where it starts and still
  // catches some of what falls on it. That must not pass the low mark.
  TimedGameWorld w(snack);
  ASSERT_TRUE(untilPlaying(w));
  ASSERT_TRUE(w.app().runUntil([&] { return w.stored().total >= 0; }, 150000));
  const auto s = w.stored();
  EXPECT_GT(s.correct, 0);  // the case that earned stars: idle catching
  auto stat = appServices().ctx.userDataService->db().queryOne(
      "SELECT MasteryLevel FROM StatisticCategory WHERE Category = ? LIMIT 1", {snack.category});
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->integerOr("MasteryLevel", -1), 40) << "score " << s.score << " from " << s.correct << " right";
}

TEST(WobbetSnack, ThePetRunsWhileHeldStopsOnCancelAndStaysOnScreen) {
  SnackPlay p;
  ASSERT_TRUE(p.game && p.pet);
  auto& w = p.w;
  eng::DisplayObject *pet = p.pet, *upper = p.upper, *lower = p.lower;
  const auto& sc = constants().viewDefs.screen;
  const float left = static_cast<float>(sc.originX) + 129,
              right = static_cast<float>(sc.originX + sc.width) - 129;

  const float start = pet->x;
  w.touch(eng::TouchPhase::Began, 1, pet->x + 200);
  w.app().advance(500);
  EXPECT_NEAR(pet->x - start, 5 * 30, 10);  // 5 units a frame
  // The direction holds while the finger moves across the pet.
  w.touch(eng::TouchPhase::Moved, 1, 0);
  w.app().advance(5000);
  EXPECT_FLOAT_EQ(pet->x, right);
  // A cancelled touch stops it like an ended one.
  w.touch(eng::TouchPhase::Cancelled, 1, 0);
  w.app().advance(500);
  EXPECT_FLOAT_EQ(pet->x, right);
  w.touch(eng::TouchPhase::Began, 2, 0);
  w.app().advance(8000);
  w.touch(eng::TouchPhase::Ended, 2, 0);
  EXPECT_FLOAT_EQ(pet->x, left);
  EXPECT_FLOAT_EQ(upper->x, pet->x);
  EXPECT_FLOAT_EQ(lower->x, pet->x);
  w.app().advance(300);
  EXPECT_FLOAT_EQ(pet->x, left);
}

// An item can reach the lower bar past the upper one (the pet ran under it):
// there only a right item counts; a wrong one goes without a word.
TEST(WobbetSnack, TheLowerBarCountsOnlyRightItems) {
  SnackPlay p;
  ASSERT_TRUE(p.game && p.pet);
  auto& w = p.w;
  auto* game = p.game;
  eng::DisplayObject *pet = p.pet, *upper = p.upper, *lower = p.lower;
  auto onLowerBar = [&](const std::string& value, bool right) {
    eng::DisplayObject* item = game->spawnCookie(value, right, pet->x);
    const float h = item->contentBounds().height();
    // Its top below the upper bar, across the top of the lower one.
    item->y = lower->y - 4 + h / 2;
    ASSERT_GT(item->y - h / 2, upper->y + upper->contentBounds().height());
    const eng::LifeToken life = item->token();
    w.app().advance(100);
    EXPECT_TRUE(life.expired()) << value << " goes at its first contact";
  };
  onLowerBar("dog", false);
  w.app().advance(1500);
  EXPECT_EQ(w.text("wobbetSnack.score"), "0");
  EXPECT_EQ(dynamic_cast<eng::Sprite*>(pet)->sequence(), "idle") << "no yuck for an item it never ate";
  onLowerBar("cat", true);
  EXPECT_EQ(w.text("wobbetSnack.score"), "1");
  game->timeOver();
  const auto s = w.stored();
  EXPECT_EQ(s.answers, (std::vector<int64_t>{1}));
  EXPECT_EQ(s.incorrect, 0);
}

// One right item at once, then a right one every 3 s up to 54 s (19 in all)
// and a wrong one every 4 s until the end; nothing falls after it.
TEST(WobbetSnack, ItemsFallOnTheirSchedule) {
  TimedGameWorld w(snack);
  auto* game = w.scene<WobbetSnackScene>();
  ASSERT_TRUE(game);
  ASSERT_TRUE(untilPlaying(w));
  auto* layer = static_cast<eng::Group*>(w.app().find("wobbetSnack.game"));
  ASSERT_TRUE(layer);
  const double start = w.app().engine().nowMs();
  std::vector<double> rights, wrongs;
  std::set<const eng::DisplayObject*> before;
  auto look = [&] {
    std::set<const eng::DisplayObject*> now;
    for (const auto& c : layer->children()) {
      if (!c->name.starts_with("wobbetSnack.item.")) continue;
      now.insert(c.get());
      if (!before.count(c.get()))
        (c->name == "wobbetSnack.item.right" ? rights : wrongs).push_back(w.app().engine().nowMs() - start);
    }
    before = std::move(now);
  };
  look();
  // Up to the end, and a second of the notice after it (the scene still shows).
  while (w.app().engine().nowMs() - start < 61000) {
    w.app().engine().step();
    look();
  }
  EXPECT_FALSE(game->playing());
  ASSERT_EQ(rights.size(), 19u);
  for (size_t i = 0; i < rights.size(); ++i) EXPECT_NEAR(rights[i], 3000.0 * static_cast<double>(i), 40) << i;
  // The one due with the end itself may or may not come first.
  ASSERT_GE(wrongs.size(), 14u);
  ASSERT_LE(wrongs.size(), 15u);
  for (size_t i = 0; i < wrongs.size(); ++i) EXPECT_NEAR(wrongs[i], 4000.0 * static_cast<double>(i + 1), 40) << i;
}

// While the pet eats it stands still and keeps its eating animation; a
// finger put down meanwhile sets the way, and the pet runs that way once it
// has eaten.
TEST(WobbetSnack, EatingHoldsThePetAndAHeldDirectionRunsAfter) {
  SnackPlay p;
  ASSERT_TRUE(p.game);
  auto& w = p.w;
  auto* game = p.game;
  auto* pet = dynamic_cast<eng::Sprite*>(p.pet);
  ASSERT_TRUE(pet);
  game->spawnCookie("cat", true, pet->x);
  ASSERT_TRUE(w.app().runUntil([&] { return pet->sequence() == "yum"; }, 8000));
  const float x = pet->x;
  w.touch(eng::TouchPhase::Began, 7, pet->x + 300);
  w.app().advance(300);
  EXPECT_EQ(pet->sequence(), "yum");
  EXPECT_FLOAT_EQ(pet->x, x);
  ASSERT_TRUE(w.app().runUntil([&] { return pet->sequence() != "yum"; }, 1500));
  EXPECT_EQ(pet->sequence(), "run_right");
  w.app().advance(200);
  EXPECT_GT(pet->x, x + 40);
  w.touch(eng::TouchPhase::Ended, 7, 0);
  w.app().advance(50);
  EXPECT_EQ(pet->sequence(), "idle");
}

// Crunch ---------------------------------------------------------------------

TEST(TurvelCrunch, ValuesAreFilledUpToThreeOfEachKind) {
  testsupport::AppFixture app;  // the values are drawn from the app's random source
  struct Case {
    std::vector<std::string> right, wrong;
    int rights;
  };
  for (const Case& c : {Case{{"7"}, {"2", "5"}, 3}, Case{{"1", "2", "3", "4"}, {"9"}, 3}, Case{{"7"}, {}, 6},
                        Case{{}, {"2"}, 0}}) {
    const auto entries = TurvelCrunchScene::makeEntries(c.right, c.wrong);
    if (c.right.empty()) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(entries.size(), 6u);
    int rights = 0;
    std::vector<std::string> wrongs;
    for (const auto& e : entries) {
      rights += e.isCorrect;
      const auto& from = e.isCorrect ? c.right : (c.wrong.empty() ? c.right : c.wrong);
      EXPECT_NE(std::find(from.begin(), from.end(), e.value), from.end()) << e.value;
      if (!e.isCorrect) wrongs.push_back(e.value);
    }
    EXPECT_EQ(rights, c.rights);
    if (c.wrong.size() == 2) {
      // 2 and 5 and a copy of one of them.
      std::sort(wrongs.begin(), wrongs.end());
      EXPECT_TRUE(wrongs == (std::vector<std::string>{"2", "2", "5"}) ||
                  wrongs == (std::vector<std::string>{"2", "5", "5"}));
    }
  }
}

TEST(TurvelCrunch, TapsScoreOnceAndKeepTheRingCountersRight) {
  TimedGameWorld w(crunch);
  ASSERT_EQ(w.sceneNow(), "scenes.turvelCrunch");
  auto* game = w.scene<TurvelCrunchScene>();
  ASSERT_TRUE(untilPlaying(w));
  EXPECT_TRUE(w.screenshot("scenes.turvelCrunch.midgame.png"));
  auto standing = [&](bool right) -> TurvelCrunchCookie* {
    for (auto* k : game->cookies())
      if (k->state == TurvelCrunchCookie::State::Standing && k->isCorrect == right) return k;
    return nullptr;
  };
  auto counted = [&] {
    int r = 0, wr = 0;
    for (auto* k : game->cookies())
      if (k->state != TurvelCrunchCookie::State::Hidden) (k->isCorrect ? r : wr) += 1;
    return std::pair{r, wr};
  };
  EXPECT_EQ(game->totalRight() + game->totalWrong(), 6);
  auto* clock = dynamic_cast<eng::Text*>(w.app().find("turvelCrunch.time"));
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->style().color, (eng::Color{1, 1, 1, 1}));

  // A right cookie tapped twice while it flies scores once and comes back with another value.
  TurvelCrunchCookie* k = standing(true);
  ASSERT_TRUE(k);
  const std::string before = k->lastValue;
  w.app().tap(*k->lbl);
  w.app().tap(*k->lbl);
  EXPECT_EQ(k->state, TurvelCrunchCookie::State::Flying);
  w.app().advance(850);
  EXPECT_EQ(w.text("turvelCrunch.score"), "1");
  EXPECT_NE(k->lastValue, before);
  EXPECT_EQ(k->state, TurvelCrunchCookie::State::Standing);
  EXPECT_EQ(game->totalRight() + game->totalWrong(), 6);

  // A cookie whose life is over still takes a tap until it starts to shrink,
  // and is counted off the ring once.
  TurvelCrunchCookie* late = standing(true);
  ASSERT_TRUE(late);
  late->die(late->onDie, 800);
  w.app().advance(100);
  w.app().tap(*late->lbl);
  EXPECT_EQ(late->state, TurvelCrunchCookie::State::Flying);
  w.app().advance(1500);
  EXPECT_EQ(w.text("turvelCrunch.score"), "2");
  EXPECT_EQ(late->xScale, 1);
  EXPECT_EQ(game->totalRight() + game->totalWrong(), 6);

  // A cookie that is shrinking away takes no tap.
  TurvelCrunchCookie* dying = standing(false);
  ASSERT_TRUE(dying);
  dying->die(dying->onDie, 0);
  w.app().advance(100);
  w.app().tap(*dying->child(0));
  w.app().advance(900);
  EXPECT_EQ(w.text("turvelCrunch.score"), "2");
  EXPECT_EQ(game->totalRight() + game->totalWrong(), 6);

  // A wrong one costs the point.
  TurvelCrunchCookie* wrong = standing(false);
  ASSERT_TRUE(wrong);
  w.app().tap(*wrong->child(0));
  w.app().advance(850);
  EXPECT_EQ(w.text("turvelCrunch.score"), "1");
  EXPECT_EQ(std::pair(game->totalRight(), game->totalWrong()), counted());

  // The minute runs out; the result holds the two taps that scored.
  ASSERT_TRUE(w.app().runUntil([&] { return !game->playing(); }, 62000));
  const auto s = w.stored();
  EXPECT_GE(s.total, 2);
  EXPECT_TRUE(s.answers.empty());  // the game keeps no answer log
  // Cookies whose life ends after the finish shrink away and do not come back.
  std::vector<std::string> values;
  for (auto* c : game->cookies()) values.push_back(c->lastValue);
  w.app().advance(2900);
  int gone = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    TurvelCrunchCookie* c = game->cookies()[i];
    EXPECT_EQ(c->lastValue, values[i]);
    if (c->state == TurvelCrunchCookie::State::Hidden) {
      ++gone;
      EXPECT_FALSE(c->isVisible);
    }
  }
  EXPECT_GT(gone, 0);
  EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.challengeSegway"; }, 4000));
}

TEST(TurvelCrunch, ATimedOutCookieComesBackRightWhenAtMostOneRightIsLeft) {
  // One right value and two wrong ones: 7, 7, 7 and 2, 5 and a copy.
  TimedGameWorld w(
      crunch, 3, "UPDATE Question SET AnswerText = '7', DistractorText = '2,5' WHERE CategoryCode = 'TC101'");
  auto* game = w.scene<TurvelCrunchScene>();
  ASSERT_TRUE(game);
  ASSERT_TRUE(untilPlaying(w));
  std::vector<TurvelCrunchCookie*> rights;
  for (auto* k : game->cookies())
    if (k->isCorrect) rights.push_back(k);
  ASSERT_EQ(rights.size(), 3u);
  // The first to time out leaves two: it comes back with another value, a wrong one.
  rights[0]->kill();
  rights[0]->onDie();
  EXPECT_FALSE(rights[0]->isCorrect);
  EXPECT_EQ(game->totalRight(), 2);
  // The next leaves one: it comes back right, with the same value as before.
  rights[1]->kill();
  rights[1]->onDie();
  EXPECT_TRUE(rights[1]->isCorrect);
  EXPECT_EQ(rights[1]->lastValue, "7");
  EXPECT_EQ(game->totalRight(), 2);
  EXPECT_EQ(game->totalWrong(), 4);
}

TEST(TurvelCrunch, LeavingMidPlayEndsEveryCookieTimer) {
  TimedGameWorld w(crunch);
  auto* game = w.scene<TurvelCrunchScene>();
  ASSERT_TRUE(game);
  ASSERT_TRUE(untilPlaying(w));
  // Every cookie dying, one flying, when the scene goes.
  TurvelCrunchCookie* flying = game->cookies().front();
  w.app().tap(*flying->lbl);
  for (auto* k : game->cookies())
    if (k != flying) k->die(k->onDie, 200);
  const size_t before = w.app().engine().timers().count();
  appServices().ctx.sceneManager->gotoScene("scenes.mainMenu", "scenes.turvelCrunch");
  EXPECT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.mainMenu"; }, 5000));
  EXPECT_LT(w.app().engine().timers().count(), before);
  w.app().advance(6000);  // nothing late acts on the removed cookies (the sanitizers watch)
  EXPECT_EQ(w.app().engine().errorCount(), 0u);
}

// When the host has spoken, the cookies come out of the middle one after
// another, 150 ms apart, each home in 400 ms; then the Turvel grows to 1.5
// times its size in 400 ms, and play begins.
TEST(TurvelCrunch, TheCookiesComeOutOneByOneThenTheTurvelGrowsAndPlayBegins) {
  TimedGameWorld w(crunch);
  auto* game = w.scene<TurvelCrunchScene>();
  ASSERT_TRUE(game);
  auto* intro = w.find("turvelCrunch.intro");
  auto* turvel = w.find("turvelCrunch.turvel");
  ASSERT_TRUE(intro && turvel);
  ASSERT_TRUE(w.app().runUntil([&] { return !intro->isVisible; }, 10000));
  const double start = w.app().engine().nowMs();
  const float turvelScale = turvel->xScale;
  EXPECT_FLOAT_EQ(turvel->alpha, 0);
  std::vector<double> home(game->cookies().size(), -1);
  while (!game->playing() && w.app().engine().nowMs() - start < 3000) {
    w.app().engine().step();
    for (size_t i = 0; i < home.size(); ++i) {
      const TurvelCrunchCookie* k = game->cookies()[i];
      if (home[i] < 0 && k->x == k->px && k->y == k->py && k->xScale == 1)
        home[i] = w.app().engine().nowMs() - start;
    }
  }
  ASSERT_TRUE(game->playing());
  for (size_t i = 0; i < home.size(); ++i)
    EXPECT_NEAR(home[i], 150.0 * static_cast<double>(i + 1) + 400, 40) << "cookie " << i + 1;
  EXPECT_NEAR(w.app().engine().nowMs() - start, 150.0 * 6 + 400 + 400, 40);
  EXPECT_FLOAT_EQ(turvel->alpha, 1);
  EXPECT_NEAR(turvel->xScale, 1.5f, 1e-3) << "from " << turvelScale;
}

// The end notice follows the stored mastery: none of the minute's taps, a
// great try; a tap on every right cookie as it stands, the win.
TEST(TurvelCrunch, TheNoticeFollowsTheMastery) {
  for (const bool tapping : {false, true}) {
    SCOPED_TRACE(tapping ? "tapping" : "no taps");
    TimedGameWorld w(crunch);
    auto* game = w.scene<TurvelCrunchScene>();
    ASSERT_TRUE(game);
    ASSERT_TRUE(untilPlaying(w));
    while (game->playing()) {
      if (tapping)
        for (auto* k : game->cookies())
          if (k->isCorrect && k->state == TurvelCrunchCookie::State::Standing) {
            w.app().tap(*k->lbl);
            break;
          }
      w.app().advance(300);
    }
    EXPECT_EQ(w.find("timedGame.noticeWin") != nullptr, tapping);
    EXPECT_EQ(w.find("timedGame.noticeGt") != nullptr, !tapping);
    if (tapping) {
      EXPECT_GT(w.stored().score, 20);
    }
  }
}

// Both --------------------------------------------------------------------------

TEST(TimedGames, AnIntroWithoutAQuestionClipFetchesTheCategorysSpeechClip) {
  // Without QuestionAudio the host falls back to the category's speech clip,
  // which lives among the speech clips, not the question clips.
  for (const GameSpec& g : {snack, crunch}) {
    TimedGameWorld w(g, 1,
                     "UPDATE Question SET QuestionAudio = NULL WHERE CategoryCode = '" + g.category +
                         "'; UPDATE Category SET PostAudio = 'SAP77' WHERE CategoryCode = '" + g.category +
                         "'");
    ASSERT_EQ(w.sceneNow(), g.scene);
    bool speech = false, question = false;
    for (const auto& r : w.server().log()) {
      speech |= r.path.ends_with("/speech-audio/SAP77.mp3");
      question |= r.path.ends_with("/questions/SAP77.mp3");
    }
    EXPECT_TRUE(speech) << g.scene;
    EXPECT_FALSE(question) << g.scene;
  }
}

TEST(TimedGames, TooFewValuesAreMadeUpFromWhatThereIs) {
  {
    // No distractors: only right items fall.
    TimedGameWorld w(snack, 1, "UPDATE Question SET DistractorText = ',' WHERE CategoryCode = 'SN101'");
    ASSERT_TRUE(untilPlaying(w));
    w.app().advance(9000);  // past two turns of the wrong-item timer
    int wrong = 0;
    for (auto& c : static_cast<eng::Group*>(w.app().find("wobbetSnack.game"))->children())
      wrong += c->name == "wobbetSnack.item.wrong";
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(w.app().find("wobbetSnack.item.right"));
  }
  {
    // Every value the same: a tapped cookie still comes back.
    TimedGameWorld w(
        crunch, 1, "UPDATE Question SET AnswerText = '7', DistractorText = '7' WHERE CategoryCode = 'TC101'");
    auto* game = w.scene<TurvelCrunchScene>();
    ASSERT_TRUE(game);
    ASSERT_TRUE(untilPlaying(w));
    TurvelCrunchCookie* k = game->cookies().front();
    w.app().tap(*k->lbl);
    w.app().advance(850);
    EXPECT_EQ(k->state, TurvelCrunchCookie::State::Standing);
    EXPECT_EQ(k->lastValue, "7");
    EXPECT_EQ(game->totalRight() + game->totalWrong(), 6);
  }
}

TEST(TimedGames, TheSameSeedStoresTheSameRows) {
  for (const GameSpec& g : {snack, crunch}) {
    TimedGameWorld::Stored first;
    for (int run = 0; run < 2; ++run) {
      TimedGameWorld w(g, 42);
      ASSERT_TRUE(untilPlaying(w));
      if (auto* game = w.scene<WobbetSnackScene>()) {
        // The pet holds the middle; what falls on it counts.
        w.app().advance(20000);
        game->timeOver();
      } else if (auto* game = w.scene<TurvelCrunchScene>()) {
        // A tap on the ring every 700 ms, cookie after cookie.
        for (int i = 0; i < 28; ++i) {
          w.app().tap(*game->cookies()[static_cast<size_t>(i) % 6]->lbl);
          w.app().advance(700);
        }
        game->gameOver();
      }
      const auto s = w.stored();
      EXPECT_GT(s.total, 0) << g.scene;
      if (run == 0)
        first = s;
      else
        EXPECT_EQ(s, first) << g.scene;
    }
  }
}
