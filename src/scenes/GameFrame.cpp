/*
 * Carries one game visit from loading to the result screen. `create` builds the game, the sounds,
 * the texts and the hidden notices; once the scene is fully shown, control passes from the intro
 * to the countdown and then to `beginPlay`, which hands over to the game's `startPlay`. `playing_`
 * and `ended_` gate these steps, and `endGame` sets `ended_` first, which silences the game's own
 * timers. What follows the end is therefore armed directly on `eng::Scene`.
 */
#include "scenes/GameFrame.h"

#include <algorithm>
#include <cmath>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/AudioHandler.h"
#include "classes/UserDataService.h"
#include "components/CountDownSprite.h"
#include "components/TutorialMC.h"
#include "engine/Engine.h"
#include "engine/Lifetime.h"
#include "scenes/gameStart.h"

namespace {

std::unique_ptr<eng::DisplayObject> gameImage(const std::string& file) {
  return eng::Image::load(app().resourcePath(constants().assetsDir.game + file));
}

}  // namespace

// The body reads `options`, not `o`, which has already been moved from.
GameFrame::GameFrame(GameFrameOptions o) : options(std::move(o)) {
  // One answer service per visit: its game id is fresh for every play.
  answers_ = std::make_unique<GameAnswerService>(app(), options.answerOptions);
}

// Defined here because the header only forward-declares `TutorialMC`, and `unique_ptr` needs the
// complete type to delete it.
GameFrame::~GameFrame() = default;

void GameFrame::create(eng::Group& view) {
  const Constants& c = constants();
  const auto& vp = c.viewDefs.viewPort;
  const auto& screen = c.viewDefs.screen;
  gameGroup_ = view.add<eng::Group>();
  gameGroup_->name = options.namePrefix + ".game";
  // Runs before the sounds, texts, countdown and notices exist, so a game's `buildGame` must not
  // use those members yet.
  buildGame(*gameGroup_);

  AudioHandler& ah = *app().audioHandler;
  correctSnd = ah.loadSound("assets/audio/game/correct.mp3");
  incorrectSnd = ah.loadSound("assets/audio/game/incorrect.mp3");
  go321Snd = ah.loadSound("assets/audio/game/go321.mp3");
  music_ = ah.loadSound(options.musicLoop);

  const std::string bold = app().resourcePath(c.fonts.BPReplayBold);
  if (options.scoreFontSize > 0) {
    eng::TextStyle s;
    s.font = bold;
    s.fontSize = options.scoreFontSize;
    scoreText = gameGroup_->add<eng::Text>("0", s);
    scoreText->anchorX = 0;
    scoreText->anchorY = 0;
    scoreText->setPosition(static_cast<float>(screen.originX + 10), static_cast<float>(screen.originY + 10));
    scoreText->name = options.namePrefix + ".score";
  }
  if (options.timeFontSize > 0) {
    eng::TextStyle s;
    s.font = options.systemTimeFont ? app().resourcePath(c.fonts.VAGRoundedBold) : bold;
    s.fontSize = options.timeFontSize;
    s.color = options.timeColor;
    timeText = gameGroup_->add<eng::Text>("60", s);
    timeText->anchorX = 1;
    timeText->anchorY = 0;
    timeText->setPosition(static_cast<float>(screen.originX + screen.width - 10),
                          static_cast<float>(screen.originY + 10));
    timeText->name = options.namePrefix + ".time";
  }

  // The countdown and the notices stay above the game even when the game
  // group is transparent until play.
  countdown = view.insert(std::make_unique<CountDownSprite>());
  countdown->setPosition(static_cast<float>(vp.originX + vp.width / 2),
                         static_cast<float>(vp.originY + vp.height / 2));
  for (auto [file, slot] :
       {std::pair{"notice_win.png", &noticeWin_}, std::pair{"notice_gt.png", &noticeGt_}}) {
    std::unique_ptr<eng::DisplayObject> img = gameImage(file);
    // A plain rectangle replaces an image that did not load, so both notice pointers are set and
    // `endGame` can dereference its choice unchecked.
    if (!img) img = std::make_unique<eng::Rect>(400, 200);
    img->setPosition(static_cast<float>(vp.originX + vp.width / 2),
                     static_cast<float>(vp.originY + vp.height / 2));
    img->isVisible = false;
    img->name = options.namePrefix + "." + file;
    *slot = view.insert(std::move(img));
  }

  // Both callbacks are tied to the scene's token, since `prepare` may finish a download after the
  // scene is gone.
  auto ready = eng::guarded(token(), [this] { prepare(eng::guarded(token(), [this] { loaded = true; })); });
  if (!options.intro) {
    ready();
    return;
  }
  intro_ = std::make_unique<TutorialMC>(app(), std::nullopt, options.introClip, options.isQuestionClip);
  intro_->insertHost(view);
  intro_->load(ready);
}

void GameFrame::show(eng::Phase phase) {
  // Acts on the `Did` phase alone, so the intro's follow-up is not set up twice.
  if (phase != eng::Phase::Did) return;
  gameStart::afterIntro(intro_.get(), token(), [this] { introDone(); });
}

void GameFrame::introEnded() {
  eng::engine().transitions().to(gameGroup_, eng::TransitionParams().alpha(1).ms(200));
}

void GameFrame::introDone() {
  if (ended_) return;
  introEnded();
  gameStart::countdown(
      *countdown, go321Snd, options.playWhenCountEnds, token(),
      [this](double ms, std::function<void()> fn) { after(ms, std::move(fn)); }, [this] { beginPlay(); });
}

void GameFrame::beginPlay() {
  // A second call would restart the music and move `playStart_`, which `playMs` measures from.
  if (playing_ || ended_) return;
  playing_ = true;
  playStart_ = now();
  if (options.musicAlways || app().userDataService->isMusicAllowed()) {
    eng::PlayOptions o;
    o.loops = options.musicLoops;
    o.channel = options.musicOnChannel;
    musicChannel_ = eng::engine().audio().play(music_, o);
    // A fade of an earlier visit may have left the channel quiet.
    if (musicChannel_) eng::engine().audio().setVolume(1, musicChannel_);
  }
  startPlay();
}

void GameFrame::destroy() {
  if (musicChannel_) {
    // Full volume is restored before the stop, so the channel is not left faded for its next user.
    eng::engine().audio().setVolume(1, musicChannel_);
    eng::engine().audio().stop(musicChannel_);
  }
  musicChannel_ = 0;
  if (notice_) eng::engine().transitions().cancel(notice_);
  onDestroy();
}

void GameFrame::after(std::string_view key, double ms, std::function<void()> fn) {
  // `ended_` is tested twice: here, so nothing new is armed, and in the wrapper, for timers
  // already waiting when the game ends.
  if (!ended_) eng::Scene::after(key, ms, unlessEnded(std::move(fn)));
}

void GameFrame::every(std::string_view key, double ms, std::function<void()> fn) {
  if (!ended_) eng::Scene::every(key, ms, unlessEnded(std::move(fn)));
}

// Captures a bare `this` and checks only `ended_`; `guard` adds the token check for callbacks that
// can outlive the scene.
std::function<void()> GameFrame::unlessEnded(std::function<void()> fn) {
  return [this, fn = std::move(fn)] {
    if (!ended_) fn();
  };
}

std::function<void()> GameFrame::guard(std::function<void()> fn) {
  return eng::guarded(token(), unlessEnded(std::move(fn)));
}

void GameFrame::startClock(int seconds) {
  // With 3 seconds the text shows 3 at once, then 2, 1 and 0 after 1000, 2000 and 3000 ms, and
  // `timeUp` follows the 0.
  secondsLeft_ = seconds;
  if (timeText) timeText->setText(std::to_string(seconds));
  every(clockKey, 1000, [this] {
    secondsLeft_ = std::max(0, secondsLeft_ - 1);
    if (timeText) timeText->setText(std::to_string(secondsLeft_));
    if (secondsLeft_ == 0) {
      // Cancelled before `timeUp`, so a clock restarted there under the same key is not cancelled
      // with the old one.
      cancelTimer(clockKey);
      timeUp();
    }
  });
}

void GameFrame::showScore(int64_t score) {
  if (scoreText) scoreText->setText(std::to_string(score));
}

double GameFrame::now() const { return eng::engine().nowMs(); }
double GameFrame::playMs() const { return playing_ || ended_ ? now() - playStart_ : 0; }

void GameFrame::playSound(const eng::Sound& s) { eng::engine().audio().play(s); }

std::optional<StatisticRecord> GameFrame::endGame(double playingSeconds, std::optional<bool> won) {
  if (ended_) return std::nullopt;
  // Set before `onEnd` and `stop`, so a nested call returns nothing instead of storing a second
  // result.
  ended_ = true;
  playing_ = false;
  cancelTimer(clockKey);
  onEnd();
  const auto stats = answers_->stop(playingSeconds);
  if (options.endNotice) {
    // A game that judges its own win shows it even when nothing could be stored.
    const bool win = won ? *won : stats && stats->masteryLevel > 40;
    // A given `won` outweighs the mastery: false shows the great-try notice even at 90. Without
    // it, 40 gives great-try and 41 the win.
    notice_ = win ? noticeWin_ : noticeGt_;
    notice_->toFront();
    notice_->isVisible = true;
    animateNotice(*notice_);
  }
  const std::string name = options.sceneName;
  // The frame's own `after` would refuse this timer now that `ended_` is set. The name is copied,
  // so the callback does not touch the frame.
  eng::Scene::after(options.resultAfterMs, [name] { app().activityService->showChallengeResult(name); });
  return stats;
}

void GameFrame::animateNotice(eng::DisplayObject& notice) {
  notice.setScale(0.001f);
  // The pulse starts only when the growth has finished, and uses the scene's `every` because the
  // frame's is already silent.
  eng::engine().transitions().to(
      &notice, eng::TransitionParams().scale(1).ms(250).then(eng::guarded(
                   token(), [this] { eng::Scene::every("frame.pulse", 300, [this] { pulseNotice(); }); })));
}

void GameFrame::pulseNotice() {
  // From 1 it shrinks to 0.8, and from 0.8 it grows back to 1. Each 250 ms swing fits inside the
  // 300 ms tick.
  const float to = notice_->xScale < 1 ? 1.f : 0.8f;
  eng::engine().transitions().to(notice_, eng::TransitionParams().scale(to).ms(250));
}
