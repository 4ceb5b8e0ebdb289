/*
 * Runs a timed race in which a right answer brings the next question and a wrong one brings the
 * same question again. create() sets up the opponent, the questions, the track and the panel, then
 * loads the intro, if there is one, and the question files, and sets loaded at the end of that
 * chain. show() leads through the intro and the countdown to beginPlay(), which starts the clocks,
 * the frame updates and the first clip. From then on accepting_ and finished_ decide whether
 * handleAnswer() counts a press. finishGame() closes the race, and leave() stores the result for
 * the outro scene.
 */
#include "scenes/racingGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/GameAnswerService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnswerPanel.h"
#include "components/CountDownSprite.h"
#include "components/LevelBG.h"
#include "components/LevelFG.h"
#include "components/TutorialMC.h"
#include "engine/Engine.h"
#include "engine/RichText.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"
#include "scenes/gameStart.h"
#include "scenes/questionLoop.h"

namespace {

constexpr const char* sceneName_ = "scenes.racingGame";
constexpr const char* outroScene = "scenes.racingGameOutro";
// The runners keep moving for 3000 ms after time is up, and the scene is left 1000 ms after they
// stop: 4 seconds of wind-down in all.
constexpr double stillAfterMs = 3000, leaveAfterStillMs = 1000;
const char* const worlds[] = {"beach", "candyland", "mushroom", "snow", "jungle", "kingdom", "space"};

bool present(const std::optional<std::string>& v) { return v && !v->empty(); }

// The list must not be empty. Both ends of the range count, so three entries draw index 0, 1 or 2.
// The result refers into the list, which therefore has to outlive it.
template <class T>
const T& pick(const std::vector<T>& list) {
  return list[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(list.size()) - 1))];
}

eng::TextStyle labelStyle(const std::string& font, float size, eng::Color c, eng::TextAlign align) {
  eng::TextStyle s;
  s.font = app().resourcePath(font);
  s.fontSize = size;
  s.color = c;
  s.align = align;
  return s;
}

class RacingGame : public eng::Scene {
 public:
  // loopOptions() runs before the members declared after loop_ are built. It may wrap this in
  // callbacks that read them later, but must not read them itself.
  RacingGame() : loop_(loopOptions()) {}
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override {
    if (phase != eng::Phase::Did) return;
    // The intro pointer is null on devices where create() skipped the intro.
    gameStart::afterIntro(intro_.get(), token(), [this] { start(); });
  }
  // Each step copes with a race that never began: a channel or listener id of 0 means there is
  // none, and answers_ is null until create() has run.
  void destroy() override {
    eng::Engine& e = eng::engine();
    if (musicChannel_) e.audio().stop(musicChannel_);
    musicChannel_ = 0;
    loop_.stop();
    stopScrolling();
    // The callback writes to aiLabel_ and levelFG_, so it is cut here together with the other
    // sources of updates.
    if (answers_) answers_->aiAnswerCB = nullptr;
  }

 private:
  QuestionLoop::Options loopOptions();
  const Question& question() const { return loop_.question(); }
  void configureTemplate();
  void loadFiles(std::function<void()> then);
  std::string answerValue(const Question& q, bool right) const;
  void nextQuestion(bool wasRight, bool first = false);
  void start();
  void beginPlay();
  void handleAnswer(bool isCorrect);
  void finishGame();
  void leave();
  void stopScrolling() {
    if (frameListener_) eng::engine().removeFrameListener(frameListener_);
    frameListener_ = 0;
  }
  double now() const { return eng::engine().nowMs(); }

  QuestionLoop loop_;
  // Data of the visit.
  double gameDuration_ = 60;
  std::string category_, petId_;
  TemplateSettings ts_;
  std::unique_ptr<GameAnswerService> answers_;
  // Shared with persistentData, so what leave() adds to this record is what the outro scene finds
  // there.
  std::shared_ptr<PlainRecord> race_;
  int secondsLeft_ = 0;
  // Opened by beginPlay(), closed by an answer and opened again once its feedback is over and the
  // next question is up.
  bool accepting_ = false;
  bool finished_ = false;
  // Both are nowMs() times. They start out equal, so the first answer is timed from the start of
  // play.
  double playStart_ = 0, lastAnswer_ = 0;
  // Still empty when the panel receives it in create(). loadFiles() fills the same object later,
  // which is why it is shared and not copied.
  std::shared_ptr<AnswerObjects> objects_ = std::make_shared<AnswerObjects>();

  // The view.
  eng::Group* root_ = nullptr;
  eng::Group* media_ = nullptr;  // rendered answers, hidden until a button takes one
  LevelBG* levelBG_ = nullptr;
  LevelFG* levelFG_ = nullptr;
  std::unique_ptr<AnswerPanel> panel_;
  eng::Text* timeLabel_ = nullptr;
  eng::Text* aiLabel_ = nullptr;
  eng::Text* playerLabel_ = nullptr;
  CountDownSprite* countdown_ = nullptr;
  std::unique_ptr<TutorialMC> intro_;

  eng::Sound music_, correctSnd_, incorrectSnd_, go321_;
  int musicChannel_ = 0;
  int frameListener_ = 0;
};

void RacingGame::create(eng::Group& view) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& screen = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;
  const auto& race = c.gameDefs.racingGame;

  const bool easy = app().userDataService->isEasyModeEnabled();
  // Easy mode doubles the time from 60 to 120 seconds, and the clock label is hidden further down.
  gameDuration_ = easy ? 120 : 60;
  GameAnswerOptions ao;
  ao.useAI = true;
  ao.gameDuration = gameDuration_;
  answers_ = std::make_unique<GameAnswerService>(app(), ao);

  // 1. The opponent, the world, the sounds and the questions.
  const std::vector<std::string> pets = app().manifestService->getWobbetIDList();
  if (!pets.empty()) {
    petId_ = pick(pets);
  } else {
    petId_ = c.wobbetList.front();
    std::fprintf(stderr, "[racingGame] no pet is downloaded: %s runs without its pictures\n", petId_.c_str());
  }
  race_ = PlainRecord::make();
  // The index range has to match the seven entries of worlds: 0 is beach and 6 is space.
  race_->set("world", worlds[e.random().range(0, 6)]).set("selectedWobbet", petId_);
  app().persistentData->set(state::racingGame, race_);

  AudioHandler& ah = *app().audioHandler;
  if (!c.musicFiles.racing_tracks.empty())
    music_ = ah.loadSound("assets/audio/racing-tracks/" + pick(c.musicFiles.racing_tracks));
  correctSnd_ = ah.loadSound("assets/audio/game/correct.mp3");
  incorrectSnd_ = ah.loadSound("assets/audio/game/incorrect.mp3");
  go321_ = ah.loadSound("assets/audio/game/go321.mp3");

  category_ = app().persistentData->sub(state::selectedGame).text("category");
  // Without a result the list stays empty. create() carries on all the same, and loadFiles() turns
  // the empty list into a download error.
  if (auto qs = app().questionService->getQuestions(category_)) loop_.questions = std::move(*qs);
  // Has to come before makePanel(), which takes ts_, and before loadFiles(), which reads
  // coloredAnswers.
  configureTemplate();

  // 2. The track, the runners, the answer panel, the labels and the countdown.
  root_ = view.add<eng::Group>();
  root_->name = "racingGame.root";
  root_->alpha = 0;
  levelBG_ = root_->insert(std::make_unique<LevelBG>(app()));
  levelFG_ = root_->insert(std::make_unique<LevelFG>(app(), gameDuration_));
  levelBG_->startingLine->x = 1.2f * levelFG_->midSpriteX;

  panel_ = loop_.makePanel(*root_, ts_, objects_, c.templateTypes.bottom,
                           [this](bool isCorrect) { handleAnswer(isCorrect); });

  const float right = static_cast<float>(screen.originX + screen.width - 10);
  timeLabel_ = root_->add<eng::Text>(
      std::to_string(static_cast<int>(gameDuration_)),
      labelStyle(c.fonts.BPReplayBold, 64, eng::Color::rgb255(255, 221, 0), eng::TextAlign::Right));
  timeLabel_->name = "racingGame.time";
  timeLabel_->anchorX = 1;
  timeLabel_->anchorY = 0;
  timeLabel_->setPosition(right, static_cast<float>(screen.originY + 10));
  timeLabel_->isVisible = !easy;
  const auto scoreStyle =
      labelStyle(c.fonts.VAGRoundedBold, 40, eng::Color::rgb255(255, 255, 255), eng::TextAlign::Right);
  aiLabel_ = root_->add<eng::Text>("0", scoreStyle);
  aiLabel_->name = "racingGame.aiScore";
  aiLabel_->anchorX = 1;
  // The opponent's score sits a quarter of the way down the track and the player's three quarters:
  // on a track 200 high, 50 and 150 below trackYPos.
  aiLabel_->setPosition(right - 10, static_cast<float>(race.trackYPos + 0.25 * race.trackHeight));
  playerLabel_ = root_->add<eng::Text>("0", scoreStyle);
  playerLabel_->name = "racingGame.playerScore";
  playerLabel_->anchorX = 1;
  playerLabel_->setPosition(right - 10, static_cast<float>(race.trackYPos + 0.75 * race.trackHeight));

  countdown_ = root_->insert(std::make_unique<CountDownSprite>());
  countdown_->setPosition(static_cast<float>(vp.width / 2), static_cast<float>(vp.height / 2));
  media_ = view.add<eng::Group>();
  media_->isVisible = false;

  // 3. The intro host, unless a slow device is loading this scene.
  auto afterIntroLoad = eng::guarded(token(), [this] {
    loadFiles(eng::guarded(token(), [this] {
      // The first question goes on the panel silently, and beginPlay() plays its clip after the
      // countdown. With no questions there is no element for question() to return, hence the
      // check.
      if (!app().loader->hasCriticalDownloadError().hasError && !loop_.questions.empty()) nextQuestion(true, true);
      // Set after a failed download too, since loadFiles() calls its callback on the error paths
      // as well.
      loaded = true;
    }));
  });
  if (!TutorialMC::shouldSkipForLowerEndDevices(app())) {
    intro_ = std::make_unique<TutorialMC>(app(), petId_, c.challenges.audios.leftRightAnswerGamesIntro, false);
    intro_->insertHost(view);
    // The question files wait for the intro: their loading starts only when this load reports
    // back.
    intro_->load(afterIntroLoad);
  } else {
    afterIntroLoad();
  }
}

// The first question stands for the whole category: its fields decide what the panel shows, and a
// graphic wins over a text when both are present. Colour is the exception, as one color mark in
// any question's answer text turns it on for all of them.
void RacingGame::configureTemplate() {
  if (loop_.questions.empty()) return;
  const Question& q = loop_.questions.front();
  if (present(q.questionGraphic))
    ts_.questionGraphic = true;
  else if (present(q.questionText))
    ts_.questionText = true;
  if (present(q.answerGraphic))
    ts_.answerGraphic = true;
  else if (present(q.answerText))
    ts_.answerText = true;
  ts_.questionAudio = present(q.questionAudio);
  ts_.coloredAnswers = std::any_of(loop_.questions.begin(), loop_.questions.end(), [](const Question& x) {
    return x.answerText && x.answerText->find("<color>") != std::string::npos;
  });
}

// Calls then at once when there is nothing to ask, otherwise when the download reports back,
// whether or not it succeeded. create() depends on this to finish.
void RacingGame::loadFiles(std::function<void()> then) {
  if (loop_.questions.empty()) {
    // Nothing to ask: the change lands on the main menu with the download error.
    std::fprintf(stderr, "[racingGame] the category \"%s\" has no questions\n", category_.c_str());
    app().loader->setCriticalDownloadError();
    then();
    return;
  }
  app().loader->downloadRequiredFilesForCategory(
      category_, eng::guarded(token(), [this, then](bool, int64_t) {
        // After a critical error no picture, clip or text is prepared, and control goes straight
        // to then().
        if (!app().loader->hasCriticalDownloadError().hasError) {
          eng::Engine& e = eng::engine();
          const Constants& c = constants();
          eng::RichTextOptions ro;
          ro.font = e.resourcePath(c.fonts.BPReplayBold);
          ro.fontSize = 100;
          ro.color = eng::Color::rgb255(255, 255, 255);
          for (const Question& q : loop_.questions) {
            for (const auto& g : {q.questionGraphic, q.answerGraphic, q.distractorGraphic}) {
              // The map is keyed by id, so a picture shared by several questions is loaded once.
              // An id containing "#(" is not looked up as a file.
              if (!present(g) || objects_->graphics.count(*g) || g->find("#(") != std::string::npos) continue;
              // A picture that fails to load stays out of the map, and the loop goes on with the
              // next one.
              if (auto img = eng::Image::load(e.documentsPath(fillTemplate(c.docPath.questionImg, *g)))) {
                img->isVisible = false;
                objects_->graphics[*g] = media_->insert(std::move(img));
              }
            }
            if (present(q.questionAudio) && !loop_.clips.count(*q.questionAudio))
              loop_.clips[*q.questionAudio] =
                  app().audioHandler->loadSound(fillTemplate(c.docPath.audio, *q.questionAudio), e.documentsDir());
            if (!ts_.coloredAnswers) continue;
            // The key is the text as it stands in the question, not its processed form, so a
            // lookup has to use the raw text.
            for (const auto& t : {q.answerText, q.distractorText}) {
              if (!present(t) || objects_->renderedTexts.count(*t)) continue;
              auto g = eng::renderRichText(processTextForRendering(*t), ro);
              g->isVisible = false;
              objects_->renderedTexts[*t] = media_->insert(std::move(g));
            }
          }
        }
        then();
      }));
}

// Racing answers are shown as text: an answer given only as a picture id
// shows that id's text form rather than nothing.
std::string RacingGame::answerValue(const Question& q, bool right) const {
  const auto& text = right ? q.answerText : q.distractorText;
  const auto& graphic = right ? q.answerGraphic : q.distractorGraphic;
  // With neither a text nor a picture id the result is an empty string.
  return present(text) ? *text : graphic.value_or("");
}

QuestionLoop::Options RacingGame::loopOptions() {
  QuestionLoop::Options o;
  o.owner = token();
  o.after = [this](std::string_view key, double ms, std::function<void()> fn) {
    after(key, ms, std::move(fn));
  };
  o.cancel = [this](std::string_view key) { cancelTimer(key); };
  // Read at the moment of the call, so feedback that is still fading when the race ends does not
  // ask another question.
  o.over = [this] { return finished_; };
  o.answerKey = [this](const Question& q, bool right) { return answerValue(q, right); };
  // A clip cut short (the child answered) is not asked again.
  o.replayStoppedClips = false;
  return o;
}

// wasRight serves as the loop's advance flag: after a wrong answer the index stays and the plays
// of the same question count from nothing again. With first set, the clip is held back.
void RacingGame::nextQuestion(bool wasRight, bool first) {
  loop_.next(wasRight);
  if (!first) loop_.playClip();
}

void RacingGame::start() {
  eng::Engine& e = eng::engine();
  e.transitions().to(root_, eng::TransitionParams().alpha(1).ms(200));
  gameStart::countdown(
      *countdown_, go321_, false, token(),
      [this](double ms, std::function<void()> fn) { after(ms, std::move(fn)); }, [this] { beginPlay(); });
}

void RacingGame::beginPlay() {
  eng::Engine& e = eng::engine();
  playStart_ = lastAnswer_ = now();
  accepting_ = true;
  levelFG_->start();
  e.transitions().to(panel_->buttonGroup, eng::TransitionParams().alpha(1).ms(200));
  // One listener moves both layers. Its id is kept because finishGame() and destroy() may each
  // have to remove it.
  frameListener_ = e.addFrameListener(
      [this] {
        levelBG_->update();
        levelFG_->update();
      },
      token());
  // The opponent's answers arrive through this callback, outside handleAnswer(), and refresh its
  // own label. Both places pass the ranks with the opponent first.
  answers_->aiAnswerCB = eng::guarded(token(), [this](GameAnswerService::ScoreRanks ranks) {
    aiLabel_->setText(std::to_string(answers_->ai1Score()));
    levelFG_->changeRank({ranks.opponent, ranks.player});
  });
  if (app().userDataService->isMusicAllowed()) {
    eng::PlayOptions o;
    o.loops = -1;
    musicChannel_ = e.audio().play(music_, o);
  }
  secondsLeft_ = static_cast<int>(gameDuration_);
  // Display only: the race is ended by the separate "game" timer below. The lower bound keeps an
  // extra tick from showing a number under 0.
  every("clock", 1000, [this] {
    secondsLeft_ = std::max(secondsLeft_ - 1, 0);
    timeLabel_->setText(std::to_string(secondsLeft_));
  });
  after("game", gameDuration_ * 1000, [this] { finishGame(); });
  loop_.playClip();
}

// accepting_ closes before anything else, so a second press during the feedback does not count.
// next(false) leaves the index alone, so question() is still the question just answered when
// addAnswer() gets it.
void RacingGame::handleAnswer(bool isCorrect) {
  if (!accepting_ || finished_) return;
  accepting_ = false;
  loop_.endHint();
  // Also drops the waiting replay, which could otherwise start in the middle of the feedback.
  loop_.stop();
  loop_.next(false);

  // Whole milliseconds since the previous answer, with that answer's feedback time included:
  // answers at 5000.2 and 9200.9 give 4200.
  const double t = std::floor(now() - lastAnswer_);
  lastAnswer_ = now();
  answers_->addAnswer(&question(), isCorrect, t);
  playerLabel_->setText(std::to_string(answers_->playerScore()));
  const auto ranks = answers_->getScoreRanks();
  levelFG_->changeRank({ranks.opponent, ranks.player});
  eng::engine().audio().play(isCorrect ? correctSnd_ : incorrectSnd_);

  loop_.afterFeedback(loop_.showFeedback(isCorrect), isCorrect, [this, isCorrect] {
    // Skipped when the race ended during the feedback. Presses are let in again only after the
    // question is on the panel.
    nextQuestion(isCorrect);
    accepting_ = true;
  });
}

void RacingGame::finishGame() {
  if (finished_) return;
  // Set before the loop is stopped, since the loop's over callback and handleAnswer() both go by
  // this flag.
  finished_ = true;
  accepting_ = false;
  cancelTimer("clock");
  secondsLeft_ = 0;
  timeLabel_->setText("0");
  loop_.stop();
  loop_.endHint();
  panel_->disable();
  after(stillAfterMs, [this] {
    levelFG_->stop();
    stopScrolling();
    after(leaveAfterStillMs, [this] { leave(); });
  });
}

// A race of 60 seconds reports about 64 to stop(): 60 of play, then 3 and 1 of wind-down.
void RacingGame::leave() {
  // The playing time includes the wind-down after the race.
  const auto stats = answers_->stop(std::floor((now() - playStart_) / 1000));
  auto outro = PlainRecord::make();
  // Without a statistics record there is no personal best to show.
  outro->set("isPersonalBest", stats ? stats->isPersonalBest : false)
      .set("ai1Score", answers_->ai1Score())
      .set("playerScore", answers_->playerScore())
      .set("selectedWobbet", petId_);
  // Must happen before gotoScene(), because the outro scene reads this record while it builds its
  // view.
  race_->set("outro", outro);
  app().sceneManager->gotoScene(outroScene, sceneName_);
}

}  // namespace

// The dash goes together with the spaces around it, so the parts join up: "c - at" becomes "cat",
// while "one...two" is split over two lines. Text without any of the marks comes back unchanged.
std::string processTextForRendering(const std::string& text) {
  std::string s = wob::replaceAll(text, " - ", "");
  s = wob::replaceAll(s, "...", "<br>");
  // The renderer reads colours on the 0..255 scale, so red is written in full.
  s = wob::replaceAll(s, "<color>", "<span style='color:rgb(255,0,0);'>");
  return wob::replaceAll(s, "</color>", "</span>");
}

std::unique_ptr<eng::Scene> makeRacingGameScene() { return std::make_unique<RacingGame>(); }
