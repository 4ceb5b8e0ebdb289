#include "scenes/basicGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/globals.h"
#include "classes/AudioHandler.h"
#include "classes/GameAnswerService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "classes/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "classes/ActivityService.h"
#include "components/AnswerPanel.h"
#include "components/CountDownSprite.h"
#include "components/ScoreTrack.h"
#include "components/TutorialMC.h"
#include "components/WobbetCheerleader.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {

constexpr const char* sceneName_ = "scenes.basicGame";
constexpr int winAnswers = 12;
constexpr double playStartMs = 3500;
constexpr double replayGapMs = 4000;
constexpr int maxPlays = 5;
constexpr double idleEndMs = 60000, idleEndMinMs = 5000;
constexpr double countingTimeoutMs = 10000, countingGraceMs = 3000;
constexpr double rightFeedbackMs = 100, wrongFeedbackMs = 600, fadeMs = 400, nextAfterFadeMs = 500;
const char* const countingAnimals[] = {"CountingBear3", "CountingDog", "CountingElephant", "CountingFrog",
                                       "CountingHorse"};

class BasicGame : public eng::Scene {
 public:
  BasicGame() {
    answers_ = std::make_unique<GameAnswerService>(dataLinks());
    variant_ = static_cast<int>(eng::engine().random().range(1, 2));
  }

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override {
    if (phase != eng::Phase::Did || !intro_) return;
    intro_->run(eng::guarded(token(), [this] { startPlay(); }));
  }
  void destroy() override {
    eng::Audio& audio = eng::engine().audio();
    if (musicChannel_) audio.stop(musicChannel_);
    stopClip();
    cancel(pulseTimer_);
    musicChannel_ = 0;
  }

 private:
  const Question& question() const { return questions_[static_cast<size_t>(index_)]; }
  void loadQuestionMedia(std::function<void()> then);
  void buildMedia();
  eng::DisplayObject* park(std::unique_ptr<eng::DisplayObject> obj);
  std::unique_ptr<eng::DisplayObject> downloadedImage(const std::string& code);
  std::string answerKey(const Question& q, bool right) const;

  void nextQuestion(bool advance, bool first = false);
  void startPlay();
  void playClip();
  void clipEnded();
  void stopClip();
  void startEndTimer();
  void startCountingTimeout();
  void answer(bool isCorrect);
  void endGame();
  void pulseNotice();
  AnswerButton* correctButton() const { return panel_->leftBtn->isCorrect ? panel_->leftBtn : panel_->rightBtn; }
  AnswerButton* buttonFor(bool result) const {
    return panel_->leftBtn->isCorrect == result ? panel_->leftBtn : panel_->rightBtn;
  }
  void hint(AnswerButton* b) {
    hinted_ = b;
    b->infinityWobble();
  }
  void cancel(eng::TimerId& id) {
    if (id) eng::engine().timers().cancel(id);
    id = 0;
  }
  eng::TimerId after(double ms, std::function<void()> fn) {
    return eng::engine().timers().performWithDelay(ms, std::move(fn), 1, token());
  }
  double now() const { return eng::engine().nowMs(); }

  // Data of the visit.
  std::string category_;
  std::vector<Question> questions_;
  TemplateSettings ts_;
  std::unique_ptr<GameAnswerService> answers_;
  int variant_ = 1;
  int lives_ = 3;
  int index_ = -1;  // no question yet
  int plays_ = 0;
  bool accepting_ = false;
  bool finished_ = false;
  double playStart_ = 0, lastAnswer_ = 0;
  std::shared_ptr<AnswerObjects> objects_ = std::make_shared<AnswerObjects>();
  std::map<std::string, eng::Sound> clips_;

  // The view.
  eng::Group* gameGroup_ = nullptr;
  eng::Group* media_ = nullptr;  // every question object, hidden until a button or the board takes it
  std::unique_ptr<AnswerPanel> panel_;
  WobbetCheerleader* pet_ = nullptr;
  std::vector<eng::DisplayObject*> crosses_;
  ScoreTrack* track_ = nullptr;
  CountDownSprite* countdown_ = nullptr;
  eng::DisplayObject* noticeWin_ = nullptr;
  eng::DisplayObject* noticeGt_ = nullptr;
  eng::DisplayObject* notice_ = nullptr;
  std::unique_ptr<TutorialMC> intro_;

  eng::Sound bgloop_, correctSnd_, incorrectSnd_, go321_;
  int musicChannel_ = 0, clipChannel_ = 0;
  int clipGen_ = 0;  // a stopped clip's end is not a natural end
  AnswerButton* hinted_ = nullptr;
  eng::TimerId replayTimer_ = 0, endTimer_ = 0, countTimer_ = 0, countGraceTimer_ = 0, pulseTimer_ = 0;
};

std::unique_ptr<eng::DisplayObject> builtIn(const std::string& folder, const std::string& file) {
  return eng::Image::load(eng::engine().resourcePath(folder + file));
}

void BasicGame::create(eng::Group& view) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& screen = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;

  gameGroup_ = view.add<eng::Group>();
  gameGroup_->name = "basicGame.game";
  gameGroup_->alpha = 0;
  media_ = gameGroup_->add<eng::Group>();
  media_->isVisible = false;
  const std::vector<std::string> pets = manifestService().getWobbetIDList();
  category_ = persistentData().sub("selectedGame").text("category");
  if (auto qs = questionService().getQuestions(category_)) questions_ = std::move(*qs);
  if (!questions_.empty()) {
    const Question& q = questions_.front();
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
      rainbow->setPosition(static_cast<float>(screen.originX + screen.width / 2), static_cast<float>(screen.originY));
      rainbow->name = "basicGame.rainbow";
      gameGroup_->insert(std::move(rainbow));
    }
  }

  AnswerPanelOptions po;
  po.templateSettings = ts_;
  po.objects = objects_;
  po.templateType = c.templateTypes.basic;
  po.handleAnswerCB = [this](bool isCorrect) { answer(isCorrect); };
  panel_ = std::make_unique<AnswerPanel>(*gameGroup_, po);
  const float panelMidY = panel_->panelGroup->y + panel_->panelHeight / 2;

  const float petX = static_cast<float>(screen.originX + screen.width / 8);
  float crossesBottom = panelMidY;
  if (!pets.empty()) {
    const std::string petId = pets[static_cast<size_t>(e.random().range(0, static_cast<int64_t>(pets.size()) - 1))];
    pet_ = gameGroup_->insert(WobbetCheerleader::create(petId));
    pet_->name = "basicGame.pet";
    pet_->setPosition(petX, panelMidY);
    crossesBottom = panelMidY - 0.3f * pet_->height() * pet_->yScale;
  } else {
    std::fprintf(stderr, "[basicGame] no pet is downloaded: the game runs without its cheering pet\n");
  }
  {
    std::vector<std::unique_ptr<eng::DisplayObject>> imgs;
    float rowW = 0;
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<eng::DisplayObject> img = builtIn(c.assetsDir.game, "answer_cross.png");
      if (!img) img = std::make_unique<eng::Circle>(24);
      rowW += img->width();
      imgs.push_back(std::move(img));
    }
    float x = petX - rowW / 2;
    for (auto& img : imgs) {
      img->alpha = 0;
      img->setPosition(x + img->width() / 2, crossesBottom - img->height() / 2);
      x += img->width();
      img->name = "basicGame.life";
      crosses_.push_back(gameGroup_->insert(std::move(img)));
    }
  }

  AudioHandler& ah = audioHandler();
  bgloop_ = ah.loadSound("assets/audio/game/bgloop.mp3");
  correctSnd_ = ah.loadSound("assets/audio/game/correct.mp3");
  incorrectSnd_ = ah.loadSound("assets/audio/game/incorrect.mp3");
  go321_ = ah.loadSound("assets/audio/game/go321.mp3");
  countdown_ = gameGroup_->insert(std::make_unique<CountDownSprite>());
  countdown_->setPosition(static_cast<float>(vp.width / 2), static_cast<float>(vp.height / 2));
  for (auto [file, slot] : {std::pair{"notice_win.png", &noticeWin_}, std::pair{"notice_gt.png", &noticeGt_}}) {
    std::unique_ptr<eng::DisplayObject> img = builtIn(c.assetsDir.game, file);
    if (!img) img = std::make_unique<eng::Rect>(400, 200);
    img->setPosition(static_cast<float>(vp.width / 2), static_cast<float>(vp.height / 2));
    img->isVisible = false;
    img->name = std::string("basicGame.") + file;
    *slot = gameGroup_->insert(std::move(img));
  }

  std::unique_ptr<ScoreTrack> track;
  if (variant_ == 1) {
    track = std::make_unique<CoinScoreTrack>();
    const float w = track->width();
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
    track_->x = static_cast<float>(screen.originX + screen.width / 2) - (b.xMin + b.xMax) / 2 * track_->xScale;
    track_->y = (top + bottom) / 2 - (b.yMin + b.yMax) / 2 * track_->yScale;
  }
  // The countdown and the notices above everything else of the game.
  countdown_->toFront();
  noticeWin_->toFront();
  noticeGt_->toFront();

  intro_ = std::make_unique<TutorialMC>(std::nullopt, c.challenges.audios.leftRightAnswerGamesIntro, false);
  intro_->insertHost(view);
  intro_->load(eng::guarded(token(), [this] {
    loadQuestionMedia(eng::guarded(token(), [this] {
      if (!loader().hasCriticalDownloadError().hasError && !questions_.empty()) nextQuestion(true, true);
      loaded = true;
    }));
  }));
}

void BasicGame::loadQuestionMedia(std::function<void()> then) {
  if (questions_.empty()) {
    // Nothing to ask: the change lands on the main menu with the download error.
    std::fprintf(stderr, "[basicGame] the category \"%s\" has no questions\n", category_.c_str());
    loader().setCriticalDownloadError();
    then();
    return;
  }
  loader().downloadRequiredFilesForCategory(category_, eng::guarded(token(), [this, then](bool, int64_t) {
    if (!loader().hasCriticalDownloadError().hasError) buildMedia();
    then();
  }));
}

eng::DisplayObject* BasicGame::park(std::unique_ptr<eng::DisplayObject> obj) {
  obj->isVisible = false;
  return media_->insert(std::move(obj));
}

std::unique_ptr<eng::DisplayObject> BasicGame::downloadedImage(const std::string& code) {
  auto img = eng::Image::load(eng::engine().documentsPath(fillTemplate(constants().docPath.questionImg, code)));
  if (!img) std::fprintf(stderr, "[basicGame] the picture \"%s\" cannot be shown\n", code.c_str());
  return img;
}

// Every question's objects and clips, once per distinct key.
void BasicGame::buildMedia() {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  for (const Question& q : questions_) {
    if (q.questionGraphic && !q.questionGraphic->empty()) {
      const std::string& key = *q.questionGraphic;
      const auto [counting, n] = utils::isCountingGame(key);
      if (counting && !objects_->counting.count(key)) {
        const char* animal = countingAnimals[e.random().range(0, 4)];
        auto& list = objects_->counting[key];
        const int count = n ? std::clamp(static_cast<int>(*n), 0, 100) : 0;
        for (int i = 0; i < count; ++i) {
          std::unique_ptr<eng::DisplayObject> img = builtIn(c.assetsDir.game, std::string(animal) + ".png");
          if (!img) img = std::make_unique<eng::Circle>(40);
          list.push_back(park(std::move(img)));
        }
      } else if (!counting && !objects_->graphics.count(key)) {
        if (auto img = downloadedImage(key)) objects_->graphics[key] = park(std::move(img));
      }
    }
    for (const auto& g : {q.answerGraphic, q.distractorGraphic}) {
      if (!g || g->empty() || objects_->graphics.count(*g)) continue;
      const auto [dice, name] = utils::isDiceQuestion(g);
      std::unique_ptr<eng::DisplayObject> img =
          dice ? builtIn(c.assetsDir.game, name.value_or("") + ".png") : downloadedImage(*g);
      if (img) objects_->graphics[*g] = park(std::move(img));
    }
    if (q.questionAudio && !q.questionAudio->empty() && !clips_.count(*q.questionAudio))
      clips_[*q.questionAudio] =
          audioHandler().loadSound(fillTemplate(c.docPath.audio, *q.questionAudio), e.documentsDir());
  }
}

std::string BasicGame::answerKey(const Question& q, bool right) const {
  const auto& graphic = right ? q.answerGraphic : q.distractorGraphic;
  const auto& text = right ? q.answerText : q.distractorText;
  // The counting board's buttons show texts (the numbers); the tiles show pictures.
  if (ts_.isCountingGame) return text.value_or(graphic.value_or(""));
  return graphic && !graphic->empty() ? *graphic : text.value_or("");
}

void BasicGame::nextQuestion(bool advance, bool first) {
  plays_ = 0;
  if (advance) {
    index_ = (index_ + 1) % static_cast<int>(questions_.size());
    const Question& q = question();
    if (ts_.questionText) panel_->setQuestionText(q.questionText.value_or(""));
    if (ts_.isCountingGame) panel_->setQuestion(q.questionGraphic.value_or(""));
    const bool rightOnLeft = eng::engine().random().uniform() < 0.5;
    panel_->leftBtn->isCorrect = rightOnLeft;
    panel_->rightBtn->isCorrect = !rightOnLeft;
    const std::string right = answerKey(q, true), wrong = answerKey(q, false);
    panel_->setAnswers(rightOnLeft ? right : wrong, rightOnLeft ? wrong : right);
  }
  if (first) return;
  startCountingTimeout();
  playClip();
}

void BasicGame::startPlay() {
  eng::Engine& e = eng::engine();
  e.transitions().to(gameGroup_, eng::TransitionParams().alpha(1).ms(200));
  countdown_->run();
  e.audio().play(go321_);
  after(playStartMs, [this] {
    eng::Engine& e = eng::engine();
    playStart_ = lastAnswer_ = now();
    accepting_ = true;
    e.transitions().to(panel_->panelGroup, eng::TransitionParams().alpha(1).ms(200));
    if (userDataService().isMusicAllowed()) {
      eng::PlayOptions o;
      o.loops = -1;
      musicChannel_ = e.audio().play(bgloop_, o);
    }
    startCountingTimeout();
    playClip();
  });
}

void BasicGame::playClip() {
  if (finished_ || questions_.empty()) return;
  const auto& code = question().questionAudio;
  auto clip = ts_.questionAudio && code ? clips_.find(*code) : clips_.end();
  if (clip == clips_.end()) {
    // No clip, so no replays that would end an idle game: end it from the last answer.
    startEndTimer();
    return;
  }
  ++plays_;
  if (plays_ == 3) hint(correctButton());
  const int gen = ++clipGen_;
  eng::PlayOptions o;
  o.onComplete = eng::guarded(token(), [this, gen](bool) {
    // Ends that we caused by stopping it belong to an older generation.
    if (gen != clipGen_) return;
    clipChannel_ = 0;
    clipEnded();
  });
  clipChannel_ = eng::engine().audio().play(clip->second, o);
}

void BasicGame::clipEnded() {
  if (finished_) return;
  replayTimer_ = after(replayGapMs, [this] {
    replayTimer_ = 0;
    if (plays_ < maxPlays)
      playClip();
    else
      startEndTimer();
  });
}

void BasicGame::startEndTimer() {
  cancel(endTimer_);
  const double wait = std::max(idleEndMs - (now() - lastAnswer_), idleEndMinMs);
  endTimer_ = after(wait, [this] {
    endTimer_ = 0;
    if (!finished_) endGame();
  });
}

void BasicGame::stopClip() {
  ++clipGen_;
  if (clipChannel_) eng::engine().audio().stop(clipChannel_);
  clipChannel_ = 0;
}

void BasicGame::startCountingTimeout() {
  if (!ts_.isCountingGame || finished_) return;
  cancel(countTimer_);
  cancel(countGraceTimer_);
  countTimer_ = after(countingTimeoutMs, [this] {
    countTimer_ = 0;
    if (finished_) return;
    hint(correctButton());
    countGraceTimer_ = after(countingGraceMs, [this] {
      countGraceTimer_ = 0;
      if (!finished_) answer(false);
    });
  });
}

void BasicGame::answer(bool isCorrect) {
  if (!accepting_ || finished_) return;
  accepting_ = false;
  if (hinted_) hinted_->cancelInfinityWobble();
  hinted_ = nullptr;
  // Both stages of the counting timeout go, so a right answer in the grace
  // period is not followed by a wrong one on the next question.
  cancel(countTimer_);
  cancel(countGraceTimer_);
  stopClip();
  cancel(replayTimer_);
  cancel(endTimer_);
  plays_ = 0;

  const double t = std::floor(now() - lastAnswer_);
  answers_->addAnswer(&question(), isCorrect, t);
  lastAnswer_ = now();
  eng::Audio& audio = eng::engine().audio();
  if (isCorrect) {
    track_->addAnswer(static_cast<int>(answers_->correctAnswers()));
    if (pet_) pet_->cheer();
    audio.play(correctSnd_);
  } else {
    audio.play(incorrectSnd_);
    const int lost = 3 - lives_;
    if (lost >= 0 && lost < static_cast<int>(crosses_.size())) crosses_[static_cast<size_t>(lost)]->alpha = 1;
    --lives_;
  }
  eng::DisplayObject* feedback = isCorrect ? panel_->correctImg : panel_->wrongImg;
  buttonFor(isCorrect)->setFeedbackImg(feedback);
  eng::engine().transitions().cancel(feedback);
  feedback->isVisible = true;
  feedback->alpha = 1;

  if (answers_->correctAnswers() >= winAnswers || lives_ <= 0) {
    endGame();
    return;
  }
  after(isCorrect ? rightFeedbackMs : wrongFeedbackMs, [this, feedback, isCorrect] {
    eng::engine().transitions().to(feedback, eng::TransitionParams().alpha(0).ms(fadeMs));
    after(nextAfterFadeMs, [this, isCorrect] {
      if (finished_) return;
      nextQuestion(isCorrect);
      accepting_ = true;
    });
  });
}

void BasicGame::endGame() {
  if (finished_) return;
  finished_ = true;
  accepting_ = false;
  stopClip();
  cancel(countTimer_);
  cancel(countGraceTimer_);
  cancel(replayTimer_);
  cancel(endTimer_);
  if (hinted_) hinted_->cancelInfinityWobble();
  panel_->disable();

  const auto stats = answers_->stop(std::floor((now() - playStart_) / 1000));
  // Without a statistics record (a category the content does not know) there is no win to show.
  const bool won = answers_->correctAnswers() >= winAnswers && stats.has_value();
  notice_ = won ? noticeWin_ : noticeGt_;
  notice_->isVisible = true;
  notice_->setScale(0.001f);
  eng::engine().transitions().to(notice_, eng::TransitionParams().scale(1).ms(250).then(eng::guarded(token(), [this] {
    pulseTimer_ = eng::engine().timers().performWithDelay(300, [this] { pulseNotice(); }, eng::Timers::forever, token());
  })));
  after(2000, [] { activityService().showChallengeResult(sceneName_); });
}

void BasicGame::pulseNotice() {
  const float to = notice_->xScale < 1 ? 1.f : 0.8f;
  eng::engine().transitions().to(notice_, eng::TransitionParams().scale(to).ms(250));
}

}  // namespace

std::unique_ptr<eng::Scene> makeBasicGameScene() { return std::make_unique<BasicGame>(); }
