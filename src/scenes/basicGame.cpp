/*
 * Plays rounds of questions with a right and a wrong answer until twelve are right, three are
 * wrong or the player has been idle too long. buildGame reads the questions and lays out the view,
 * prepare then downloads and parks the pictures and clips, and startPlay opens the answers. Each
 * answer is scored, shown as feedback and followed by the next turn through the question loop.
 * Panel taps and the counting timeout both end in answer(), where accepting_ lets one answer
 * through per turn.
 */
#include "scenes/basicGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/AudioHandler.h"
#include "classes/GameAnswerService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnswerPanel.h"
#include "components/ScoreTrack.h"
#include "components/WobbetCheerleader.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/GameFrame.h"
#include "scenes/questionLoop.h"

namespace {

constexpr const char* sceneName_ = "scenes.basicGame";
constexpr int winAnswers = 12;
constexpr double idleEndMs = 60000, idleEndMinMs = 5000;
constexpr double countingTimeoutMs = 10000, countingGraceMs = 3000;
const char* const countingAnimals[] = {"CountingBear3", "CountingDog", "CountingElephant", "CountingFrog",
                                       "CountingHorse"};

GameFrameOptions frameOptions() {
  GameFrameOptions o;
  o.sceneName = sceneName_;
  o.namePrefix = "basicGame";
  o.introClip = constants().challenges.audios.leftRightAnswerGamesIntro;
  o.answerOptions = {};
  return o;
}

class BasicGame : public GameFrame {
 public:
  // loopOptions() runs before the members declared after loop_ exist. That works because its
  // callbacks merely capture this and read those members later, when the loop calls them; reading
  // one directly in loopOptions() would break it.
  BasicGame() : GameFrame(frameOptions()), loop_(loopOptions()) {
    variant_ = static_cast<int>(app().rng().range(1, 2));
  }

 protected:
  void buildGame(eng::Group& game) override;
  void prepare(std::function<void()> done) override;
  void startPlay() override;
  void onEnd() override;
  void onDestroy() override { loop_.stopClip(); }

 private:
  QuestionLoop::Options loopOptions();
  const Question& question() const { return loop_.question(); }
  void loadQuestionMedia(std::function<void()> then);
  void buildMedia();
  eng::DisplayObject* park(std::unique_ptr<eng::DisplayObject> obj);
  std::unique_ptr<eng::DisplayObject> downloadedImage(const std::string& code);
  std::string answerKey(const Question& q, bool right) const;

  void nextQuestion(bool advance, bool first = false);
  void startEndTimer();
  void startCountingTimeout();
  void answer(bool isCorrect);
  void endGame();

  QuestionLoop loop_;
  // Data of the visit.
  std::string category_;
  // Taken from the category's first question and applied to all of them.
  TemplateSettings ts_;
  // 1 gives the rainbow and the coin track, any other value the character track.
  int variant_ = 1;
  int lives_ = 3;
  // True while an answer may be given: from startPlay, or the end of the feedback, until the next
  // answer or the end of the game.
  bool accepting_ = false;
  // Time of the last answer, or of the start of play before there is one. Answer times and the
  // idle limit are both measured from it.
  double lastAnswer_ = 0;
  // Handed to the panel while still empty and filled by buildMedia afterwards; sharing one object
  // is what lets the panel find the pictures later.
  std::shared_ptr<AnswerObjects> objects_ = std::make_shared<AnswerObjects>();

  // The view.
  eng::Group* gameGroup_ = nullptr;
  eng::Group* media_ = nullptr;  // every question object, hidden until a button or the board takes it
  std::unique_ptr<AnswerPanel> panel_;
  WobbetCheerleader* pet_ = nullptr;
  // One entry per life, hidden at first; the pointers are not owned, the game group holds the
  // crosses.
  std::vector<eng::DisplayObject*> crosses_;
  ScoreTrack* track_ = nullptr;
};

// Gives null when the picture cannot be loaded; callers either skip it or put a circle in its
// place.
std::unique_ptr<eng::DisplayObject> builtIn(const std::string& folder, const std::string& file) {
  return eng::Image::load(app().resourcePath(folder + file));
}

// Builds all that needs no downloaded question media, so it has to run before prepare, which
// relies on the category and questions read here. The group starts at alpha 0.
void BasicGame::buildGame(eng::Group& game) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& screen = c.viewDefs.screen;

  gameGroup_ = &game;
  gameGroup_->alpha = 0;
  media_ = gameGroup_->add<eng::Group>();
  media_->isVisible = false;
  const std::vector<std::string> pets = app().manifestService->getWobbetIDList();
  category_ = app().persistentData->sub(state::selectedGame).text("category");
  if (auto qs = app().questionService->getQuestions(category_)) loop_.questions = std::move(*qs);
  if (!loop_.questions.empty()) {
    const Question& q = loop_.questions.front();
    // A question graphic wins over a question text when both are filled, and only a graphic can
    // make this a counting game.
    if (q.questionGraphic && !q.questionGraphic->empty()) {
      ts_.questionGraphic = true;
      ts_.isCountingGame = utils::isCountingGame(q.questionGraphic).first;
    } else if (q.questionText && !q.questionText->empty()) {
      ts_.questionText = true;
    }
    ts_.answerGraphic = q.answerGraphic && !q.answerGraphic->empty();
    ts_.questionAudio = q.questionAudio && !q.questionAudio->empty();
  }

  if (variant_ == 1) {
    if (auto rainbow = builtIn(c.assetsDir.challenges, "Rainbow.png")) {
      utils::scaleDispObjByWidth(*rainbow, screen.width * 1.1);
      rainbow->anchorY = 0;
      rainbow->setPosition(static_cast<float>(screen.originX + screen.width / 2),
                           static_cast<float>(screen.originY));
      rainbow->name = "basicGame.rainbow";
      gameGroup_->insert(std::move(rainbow));
    }
  }

  panel_ = loop_.makePanel(*gameGroup_, ts_, objects_, c.templateTypes.basic,
                           [this](bool isCorrect) { answer(isCorrect); });
  const float panelMidY = panel_->panelGroup->y + panel_->panelHeight / 2;

  const float petX = static_cast<float>(screen.originX + screen.width / 8);
  // The lives row stands under the pet's feet, between the pet and the score
  // track: a pet that fills its picture leaves no room above its head, where
  // the row would cover its ears and run off the screen's edge.
  float rowTop = panelMidY, side = 60;
  if (!pets.empty()) {
    // The range includes both ends, hence the size less one; the check for an empty list above
    // keeps that from becoming -1.
    const std::string petId =
        pets[static_cast<size_t>(e.random().range(0, static_cast<int64_t>(pets.size()) - 1))];
    pet_ = gameGroup_->insert(WobbetCheerleader::create(petId));
    pet_->name = "basicGame.pet";
    pet_->setPosition(petX, panelMidY);
    const eng::Bounds pb = pet_->contentBounds();
    rowTop = pb.yMax;
    side = pb.width() / 5;
  } else {
    std::fprintf(stderr, "[basicGame] no pet is downloaded: the game runs without its cheering pet\n");
  }

  std::unique_ptr<ScoreTrack> track;
  if (variant_ == 1) {
    track = std::make_unique<CoinScoreTrack>();
    const float w = track->width();
    // Shrinks a track wider than the screen and leaves a narrower one at its own size.
    if (w > screen.width) track->setScale(static_cast<float>(screen.width / w));
  } else {
    track = std::make_unique<CharsScoreTrack>();
  }
  track_ = gameGroup_->insert(std::move(track));
  track_->name = "basicGame.track";
  {
    const eng::Bounds b = track_->localBounds();
    const float top = panel_->panelGroup->y + 0.9f * panel_->panelHeight;
    const float bottom = static_cast<float>(screen.originY + screen.height);
    // The bounds are local, so the track's middle is scaled before it is taken off the target.
    // Bounds from -10 to 110 at scale 0.5 have their middle at 25; for a screen centre of 400, x
    // becomes 375.
    track_->x =
        static_cast<float>(screen.originX + screen.width / 2) - (b.xMin + b.xMax) / 2 * track_->xScale;
    track_->y = (top + bottom) / 2 - (b.yMin + b.yMax) / 2 * track_->yScale;
  }

  // Above the track's coins or rainbow, and within the screen's left edge.
  float trackTop = static_cast<float>(screen.originY + screen.height);
  for (const auto& part : track_->children())
    if (part->name == "scoreTrack.coin" || part->name == "scoreTrack.rainbow")
      trackTop = std::min(trackTop, part->contentBounds().yMin);
  // The smallest of three limits: the size from the pet, the height left above the track less 6,
  // and the room to the left. The row is three sides wide around petX, so with petX 100 from the
  // screen's edge the last limit is 2 * 96 / 3 = 64, and the row starts 4 from the edge.
  side = std::min({side, trackTop - rowTop - 6, 2 * (petX - static_cast<float>(screen.originX) - 4) / 3});
  // This lower bound has the last word, even where a limit above asked for less than 24.
  side = std::max(side, 24.f);
  {
    float x = petX - 1.5f * side;
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<eng::DisplayObject> img = builtIn(c.assetsDir.game, "answer_cross.png");
      // The circle keeps the row at three marks when the picture is missing, so that each lost
      // life still has one to reveal.
      if (!img) img = std::make_unique<eng::Circle>(24);
      utils::scaleDispObjByMinSide(*img, side, side);
      img->alpha = 0;
      img->setPosition(x + side / 2, rowTop + side / 2);
      x += side;
      img->name = "basicGame.life";
      crosses_.push_back(gameGroup_->insert(std::move(img)));
    }
  }
}

// Chooses the first question once the media are there, without starting its clip or timeout;
// startPlay does that. done is called after a failure too, so the frame is not left waiting.
void BasicGame::prepare(std::function<void()> done) {
  loadQuestionMedia(eng::guarded(token(), [this, done] {
    if (!app().loader->hasCriticalDownloadError().hasError && !loop_.questions.empty()) nextQuestion(true, true);
    done();
  }));
}

void BasicGame::loadQuestionMedia(std::function<void()> then) {
  if (loop_.questions.empty()) {
    // Nothing to ask: the change lands on the main menu with the download error.
    std::fprintf(stderr, "[basicGame] the category \"%s\" has no questions\n", category_.c_str());
    app().loader->setCriticalDownloadError();
    then();
    return;
  }
  // The callback's own arguments are ignored: the loader's critical error decides whether the
  // media are built, and prepare checks the same state.
  app().loader->downloadRequiredFilesForCategory(category_, eng::guarded(token(), [this, then](bool, int64_t) {
                                              if (!app().loader->hasCriticalDownloadError().hasError) buildMedia();
                                              then();
                                            }));
}

// Hands ownership to the hidden media group and returns a plain pointer for the lookup tables. The
// object must not be null, so callers check or replace it first.
eng::DisplayObject* BasicGame::park(std::unique_ptr<eng::DisplayObject> obj) {
  obj->isVisible = false;
  return media_->insert(std::move(obj));
}

std::unique_ptr<eng::DisplayObject> BasicGame::downloadedImage(const std::string& code) {
  auto img =
      eng::Image::load(app().documentsPath(fillTemplate(constants().docPath.questionImg, code)));
  if (!img) std::fprintf(stderr, "[basicGame] the picture \"%s\" cannot be shown\n", code.c_str());
  return img;
}

// Every question's objects and clips, once per distinct key.
void BasicGame::buildMedia() {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  for (const Question& q : loop_.questions) {
    if (q.questionGraphic && !q.questionGraphic->empty()) {
      const std::string& key = *q.questionGraphic;
      const auto [counting, n] = utils::isCountingGame(key);
      if (counting && !objects_->counting.count(key)) {
        // Drawn once per key, so all the animals of one counting board are alike. The range 0 to 4
        // must match the five names in countingAnimals.
        const char* animal = countingAnimals[e.random().range(0, 4)];
        // Indexing makes the entry even for a count of 0, which marks the key as done for later
        // questions.
        auto& list = objects_->counting[key];
        // Clamped before the cast: a count beyond int's range would be undefined.
        const int count = n ? static_cast<int>(std::clamp(*n, 0.0, 100.0)) : 0;
        for (int i = 0; i < count; ++i) {
          std::unique_ptr<eng::DisplayObject> img = builtIn(c.assetsDir.game, std::string(animal) + ".png");
          if (!img) img = std::make_unique<eng::Circle>(40);
          list.push_back(park(std::move(img)));
        }
      } else if (!counting && !objects_->graphics.count(key)) {
        // A picture that fails to load gets no entry, so a later question with the same key tries
        // again.
        if (auto img = downloadedImage(key)) objects_->graphics[key] = park(std::move(img));
      }
    }
    for (const auto& g : {q.answerGraphic, q.distractorGraphic}) {
      if (!g || g->empty() || objects_->graphics.count(*g)) continue;
      // Dice faces come from the built-in pictures, other answers from the downloaded ones; both
      // are filed under the question's own key.
      const auto [dice, name] = utils::isDiceQuestion(g);
      std::unique_ptr<eng::DisplayObject> img =
          dice ? builtIn(c.assetsDir.game, name.value_or("") + ".png") : downloadedImage(*g);
      if (img) objects_->graphics[*g] = park(std::move(img));
    }
    if (q.questionAudio && !q.questionAudio->empty() && !loop_.clips.count(*q.questionAudio))
      loop_.clips[*q.questionAudio] =
          app().audioHandler->loadSound(fillTemplate(c.docPath.audio, *q.questionAudio), e.documentsDir());
  }
}

// Gives the text or picture key for one of the two answers. In a counting game the text is used
// and the graphic serves only if no text is set; elsewhere a filled graphic comes first and the
// text is the fallback.
std::string BasicGame::answerKey(const Question& q, bool right) const {
  const auto& graphic = right ? q.answerGraphic : q.distractorGraphic;
  const auto& text = right ? q.answerText : q.distractorText;
  // The counting board's buttons show texts (the numbers); the tiles show pictures.
  if (ts_.isCountingGame) return text.value_or(graphic.value_or(""));
  return graphic && !graphic->empty() ? *graphic : text.value_or("");
}

QuestionLoop::Options BasicGame::loopOptions() {
  QuestionLoop::Options o;
  o.owner = token();
  // Loop timers go through the scene's own keyed timers, under the same names cancelTimer takes.
  o.after = [this](std::string_view key, double ms, std::function<void()> fn) {
    after(key, ms, std::move(fn));
  };
  o.cancel = [this](std::string_view key) { cancelTimer(key); };
  o.over = [this] { return ended(); };
  o.answerKey = [this](const Question& q, bool right) { return answerKey(q, right); };
  o.onQuestion = [this](const Question& q) {
    if (ts_.isCountingGame) panel_->setQuestion(q.questionGraphic.value_or(""));
  };
  // No clip, so no replays that would end an idle game: end it from the last answer.
  o.onNoClip = [this] { startEndTimer(); };
  o.onPlaysUsed = [this] { startEndTimer(); };
  return o;
}

// Moves the loop on and starts the new turn's timeout and clip. advance is true after a right
// answer and false after a wrong one; first leaves the start of the turn to startPlay.
void BasicGame::nextQuestion(bool advance, bool first) {
  loop_.next(advance);
  if (first) return;
  startCountingTimeout();
  loop_.playClip();
}

void BasicGame::startPlay() {
  // Set here so that loading and the intro do not count towards the first answer's time.
  lastAnswer_ = now();
  accepting_ = true;
  eng::engine().transitions().to(panel_->panelGroup, eng::TransitionParams().alpha(1).ms(200));
  startCountingTimeout();
  loop_.playClip();
}

// Ends an idle game 60 s after the last answer, but never sooner than 5 s from now. With the last
// answer 20 s ago the wait is 40 s; with 58 s gone, the 2 s left are raised to 5.
void BasicGame::startEndTimer() {
  const double wait = std::max(idleEndMs - (now() - lastAnswer_), idleEndMinMs);
  after("idleEnd", wait, [this] { endGame(); });
}

// Works in two stages and for counting games alone: after 10 s the right answer is hinted at, and
// 3 s later the turn is scored as wrong, 13 s in all.
void BasicGame::startCountingTimeout() {
  if (!ts_.isCountingGame || ended()) return;
  cancelTimer("countGrace");
  after("count", countingTimeoutMs, [this] {
    loop_.hintRight();
    after("countGrace", countingGraceMs, [this] { answer(false); });
  });
}

// Scores one answer, whether tapped or timed out. Closing accepting_ first keeps a second tap
// during the feedback from being counted.
void BasicGame::answer(bool isCorrect) {
  if (!accepting_ || ended()) return;
  accepting_ = false;
  loop_.endHint();
  // Both stages of the counting timeout go, so a right answer in the grace
  // period is not followed by a wrong one on the next question.
  cancelTimer("count");
  cancelTimer("countGrace");
  loop_.stop();
  cancelTimer("idleEnd");
  loop_.next(false);

  const double t = std::floor(now() - lastAnswer_);
  answers().addAnswer(&question(), isCorrect, t);
  // Restarted at the answer itself, so the feedback shown next is part of the following answer's
  // time.
  lastAnswer_ = now();
  eng::Audio& audio = eng::engine().audio();
  if (isCorrect) {
    // The total is read after the answer was added, so it already includes this one.
    track_->addAnswer(static_cast<int>(answers().correctAnswers()));
    if (pet_) pet_->cheer();
    audio.play(correctSnd);
  } else {
    audio.play(incorrectSnd);
    // Worked out before the life is taken: with 3 lives left it is 0, the first cross, and with 1
    // left it is 2, the last.
    const int lost = 3 - lives_;
    if (lost >= 0 && lost < static_cast<int>(crosses_.size())) crosses_[static_cast<size_t>(lost)]->alpha = 1;
    --lives_;
  }
  eng::DisplayObject* feedback = loop_.showFeedback(isCorrect);
  // Checked before the next turn is set up, so neither the twelfth right answer nor the third
  // wrong one leads to another question.
  if (answers().correctAnswers() >= winAnswers || lives_ <= 0) {
    endGame();
    return;
  }
  loop_.afterFeedback(feedback, isCorrect, [this, isCorrect] {
    nextQuestion(isCorrect);
    // Opened again only after the next question is in place, so a tap cannot be scored against the
    // one just answered.
    accepting_ = true;
  });
}

// Reports whole seconds, so 83400 ms become 83. The idle timer ends here as well, and counts as a
// win only with twelve right answers.
void BasicGame::endGame() {
  GameFrame::endGame(std::floor(playMs() / 1000), answers().correctAnswers() >= winAnswers);
}

void BasicGame::onEnd() {
  accepting_ = false;
  loop_.stop();  // the game's timers fire no more once it has ended
  loop_.cancelHintWobble();
  panel_->disable();
}

}  // namespace

std::unique_ptr<eng::Scene> makeBasicGameScene() { return std::make_unique<BasicGame>(); }
