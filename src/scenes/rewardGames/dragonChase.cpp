/*
 * Builds a pool of four dragon sprites once and reuses them: a spawn puts a free one on a random
 * path, and the end of that path, or of the fly-off after a catch, frees it again. A 200 ms timer
 * adds up time against an interval that catches shorten and escapes lengthen, and tries a spawn
 * when it is reached. Touches, flight completions and the timer meet in each Dragon's flags and in
 * that shared interval. buildGame must run before prepare and startPlay, which use the badge and
 * the dragons it makes.
 */
#include "scenes/rewardGames/dragonChase.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "components/AnimatedSprite.h"
#include "components/ParticleEffect.h"
#include "components/dragons.h"
#include "engine/Engine.h"
#include "engine/Lifetime.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

constexpr const char* thisScene = "scenes.rewardGames.dragonChase";
constexpr int gameSeconds = 45;
// The interval is checked on 200 ms ticks, so in effect it rounds up: 1500 is passed on the eighth
// tick, at 1600 ms.
constexpr double firstIntervalMs = 1500, spawnStepMs = 200;
// Both multiply the current interval: 1500 falls to 1275 after a catch, and an escape then lifts
// it to 1338.75.
constexpr double catchFactor = 0.85, escapeFactor = 1.05;
constexpr float frameW = 196, frameH = 176, dragonScale = 1.5f;
constexpr const char* worlds[] = {"Forest", "Space", "Underwater", "Desert"};

// One slot of the pool. The three pointers refer to objects held by the display tree.
struct Dragon {
  eng::Group* group = nullptr;
  AnimatedSprite* sprite = nullptr;
  eng::Rect* hitArea = nullptr;
  // Stays true through the fly-off after a catch, so a caught dragon is not spawned again before
  // it has left.
  bool isDragonOnScreen = false;
  bool isTaken = false;
  std::string direction = "left";
  // The running flight, or 0 for none. A catch needs it to cancel the crossing, whose completion
  // would otherwise count as an escape.
  eng::TransitionId flight = 0;
};

}  // namespace

class DragonChaseScene : public GameFrame {
 public:
  DragonChaseScene() : GameFrame(frame()) {}

  DragonChaseState state() const {
    DragonChaseState s;
    s.spawnIntervalMs = spawnInterval_;
    for (const Dragon& d : dragons_) s.onScreen += d.isDragonOnScreen ? 1 : 0;
    s.score = score_;
    return s;
  }

 protected:
  // Static because its result is the base constructor's argument, needed before this object's
  // members exist.
  static GameFrameOptions frame() {
    GameFrameOptions o;
    o.sceneName = thisScene;
    o.namePrefix = "dragonChase";
    o.intro = false;
    o.playWhenCountEnds = true;
    o.scoreFontSize = 55;
    o.timeFontSize = 55;
    o.timeColor = {1, 1, 1, 1};
    o.musicLoop = "assets/audio/wibblewobble.mp3";
    o.resultAfterMs = 3000;
    return o;
  }

  void buildGame(eng::Group& game) override;
  void prepare(std::function<void()> done) override;
  void introEnded() override {}
  void startPlay() override;
  // Running out of time passes true whatever the score, so a round without a catch ends the same
  // way.
  void timeUp() override { endGame(gameSeconds, true); }
  void animateNotice(eng::DisplayObject& notice) override {
    notice.setScale(1);
    eng::engine().transitions().repeatForever(
        &notice, {eng::TransitionParams().scale(1.25f).ms(700).ease(eng::easing::inOutQuad),
                  eng::TransitionParams().scale(1).ms(700).ease(eng::easing::inOutQuad)});
  }
  // The transitions work on raw pointers, and the bonus's completion has no token guard as the
  // flights have, so they are cancelled here.
  void onDestroy() override {
    for (const Dragon& d : dragons_) eng::engine().transitions().cancel(d.group);
    if (bonus_) eng::engine().transitions().cancel(bonus_);
  }

 private:
  void spawnTick();
  void spawn(Dragon& d);
  void touched(Dragon& d, const eng::TouchEvent& e);
  void burst(eng::Emitter* emitter, float x, float y) {
    if (!emitter) return;
    emitter->setPosition(x, y);
    emitter->start();
  }

  std::array<Dragon, 4> dragons_;
  double spawnInterval_ = firstIntervalMs, accumulator_ = 0;
  double lastTouchTime_ = 0;
  int sameMoment_ = 0;
  // Kept in step with answers() by adding the same amount to both at each catch.
  int64_t score_ = 0;
  eng::Circle* badge_ = nullptr;
  eng::DisplayObject* bonus_ = nullptr;
  eng::Emitter* catchBurst_ = nullptr;
  eng::Emitter* bonusBurst_ = nullptr;
};

void DragonChaseScene::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  eng::Random& random = app().rng();
  const std::string world = worlds[random.range(0, 3)];
  auto bg = puzzles::image(c.assetsDir.game, "hide-and-seek/worlds/" + world + "/BG.jpg",
                           static_cast<float>(sc.width), static_cast<float>(sc.height));
  bg->anchorX = bg->anchorY = 0;
  bg->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
  bg->setWidth(static_cast<float>(sc.width));
  bg->setHeight(static_cast<float>(sc.height));
  bg->name = "dragonChase.background." + world;
  game.insert(std::move(bg));

  const eng::SheetLayout layout{static_cast<int>(frameW), static_cast<int>(frameH), 12};
  const eng::SpriteSequence fly = dragons::fly(700), flyFast = dragons::flyFast(300);
  for (size_t i = 0; i < dragons_.size(); ++i) {
    Dragon& d = dragons_[i];
    d.group = game.add<eng::Group>();
    d.group->name = "dragonChase.dragon";
    d.group->isVisible = false;
    auto sprite = AnimatedSprite::create({c.docPath.sprites + "dragons/" + dragons::sheets[i]}, {layout},
                                         {fly, flyFast});
    sprite->setScale(dragonScale);
    d.sprite = d.group->insert(std::move(sprite));
    // An invisible box that still takes touches, narrower than the frame.
    d.hitArea = d.group->add<eng::Rect>(0.7f * frameH * dragonScale, 0.5f * frameW * dragonScale);
    // The box is 184.8 wide and 147 high, against a drawn frame of 294 by 264.
    d.hitArea->isVisible = false;
    d.hitArea->isHitTestable = true;
    d.hitArea->name = "dragonChase.hitArea";
    // The index finds the slot in an array that stays put. Each phase returns true, though only
    // Began can make a catch.
    d.hitArea->addTouchListener([this, i](eng::TouchEvent& e) {
      if (e.phase == eng::TouchPhase::Began) touched(dragons_[i], e);
      return true;
    });
  }

  bonus_ = game.insert(puzzles::image(c.assetsDir.game, "bonus_2.png", 160, 90));
  bonus_->isVisible = false;
  bonus_->name = "dragonChase.bonus";

  ParticleEffect lava("lava_flow.json");
  catchBurst_ = game.insert(lava.createEmitter());
  catchBurst_->name = "dragonChase.catchBurst";
  bonusBurst_ = game.insert(lava.createEmitter({{"speed", 700}, {"maxParticles", 800}}));
  bonusBurst_->name = "dragonChase.bonusBurst";

  // The purple disc of the other games' score badges, under the white score.
  badge_ = game.add<eng::Circle>(50.f);
  badge_->setFillColor(eng::Color::rgb(0.654f, 0.215f, 1));
  badge_->setPosition(static_cast<float>(sc.originX + 10 + 50), static_cast<float>(sc.originY + 10 + 50));
  badge_->name = "dragonChase.badge";
}

void DragonChaseScene::prepare(std::function<void()> done) {
  // The score sits in its badge; the time starts at the full length.
  if (scoreText) {
    scoreText->anchorX = scoreText->anchorY = 0.5f;
    scoreText->setPosition(badge_->x, badge_->y);
  }
  if (timeText) timeText->setText(std::to_string(gameSeconds));
  // Nothing here has to be waited for, so the frame carries on at once.
  done();
}

void DragonChaseScene::startPlay() {
  startClock(gameSeconds);
  // The first dragon leaves at once; the timer alone would keep the screen empty for 1600 ms.
  spawn(dragons_[app().rng().range(0, 3)]);
  every("spawn", spawnStepMs, [this] { spawnTick(); });
}

void DragonChaseScene::spawnTick() {
  accumulator_ += spawnStepMs;
  if (accumulator_ < spawnInterval_) return;
  // The sum restarts before a free dragon is looked for, so when all four are busy the turn is
  // dropped and a whole interval passes before the next try.
  accumulator_ = 0;
  std::vector<Dragon*> order;
  for (Dragon& d : dragons_) order.push_back(&d);
  // Taking the first free slot of a shuffled list gives each free dragon the same chance.
  app().rng().shuffle(order);
  for (Dragon* d : order)
    if (!d->isDragonOnScreen) {
      spawn(*d);
      return;
    }
}

void DragonChaseScene::spawn(Dragon& d) {
  const auto& sc = puzzles::screen();
  eng::Random& random = app().rng();
  const float w = frameW;
  const float left = static_cast<float>(sc.originX), top = static_cast<float>(sc.originY);
  const float right = left + static_cast<float>(sc.width), bottom = top + static_cast<float>(sc.height);
  // A random distance along an edge, at least one frame width from both corners: a span of 960
  // gives 196 to 764.
  const auto across = [&](double span) {
    return static_cast<float>(random.range(static_cast<int64_t>(w), static_cast<int64_t>(span - w)));
  };
  d.isDragonOnScreen = true;
  d.isTaken = false;
  d.direction = "left";
  // A catch leaves the group half transparent, so a reused slot has to be reset.
  d.group->alpha = 1;

  const eng::Vec2 leftP{left - w, top + across(sc.height)}, rightP{right + w, top + across(sc.height)};
  const eng::Vec2 topP{left + across(sc.width), top - w}, bottomP{left + across(sc.width), bottom + w};
  const bool sideways = random.uniform() < 0.5;
  // One coin flip picks the axis and the next swaps the ends, so each of the four ways across
  // comes up a quarter of the time.
  eng::Vec2 start = sideways ? leftP : topP, end = sideways ? rightP : bottomP;
  if (random.uniform() < 0.5) std::swap(start, end);
  // This holds for vertical flights too, since their top and bottom points get separate x values.
  // Equal x counts as left.
  const bool facesRight = end.x > start.x;
  d.direction = facesRight ? "right" : "left";
  d.sprite->xScale = facesRight ? -dragonScale : dragonScale;  // the sheet faces left

  // Linear is listed twice, so half of the flights keep a steady speed.
  static const eng::Easing easings[] = {eng::easing::inCirc, eng::easing::linear, eng::easing::linear,
                                        eng::easing::outInCirc};
  const eng::Easing ease = easings[random.range(0, 3)];
  const double flightMs = static_cast<double>(random.range(2500, 3000));

  d.group->setPosition(start.x, start.y);
  d.group->isVisible = true;
  d.sprite->animPlay("fly");
  Dragon* dragon = &d;
  d.flight = eng::engine().transitions().to(
      d.group, eng::TransitionParams().x(end.x).y(end.y).ms(flightMs).ease(ease).then(
                   eng::guarded(token(), [this, dragon] {
                     dragon->flight = 0;
                     // Once the game has ended, the slot and the interval stay as they are.
                     if (ended()) return;
                     spawnInterval_ *= escapeFactor;
                     dragon->isDragonOnScreen = false;
                     dragon->group->isVisible = false;
                   })));
}

// Scores one catch. Two dragons touched with equal event times give 1, then 2 + 1, so 4 in all; a
// third with that time would add 3 more.
void DragonChaseScene::touched(Dragon& d, const eng::TouchEvent& e) {
  if (!playing() || d.isTaken || !d.isDragonOnScreen) return;
  eng::Transitions& tr = eng::engine().transitions();
  if (e.time != lastTouchTime_) {
    lastTouchTime_ = e.time;
    sameMoment_ = 1;
  } else {
    ++sameMoment_;
  }
  if (sameMoment_ > 1) {
    // A second dragon in the same instant: the bonus.
    burst(bonusBurst_, e.x, e.y);
    playSound(correctSnd);
    after(200, [this] { playSound(correctSnd); });
    after(400, [this] { playSound(correctSnd); });
    // A bonus tween still running would reach its completion and hide the picture that is about to
    // be shown.
    tr.cancel(bonus_);
    bonus_->setPosition(e.x, e.y);
    bonus_->isVisible = true;
    bonus_->toFront();
    const auto& vp = puzzles::viewPort();
    eng::DisplayObject* bonus = bonus_;
    tr.to(bonus_, eng::TransitionParams()
                      .x(static_cast<float>(vp.originX))
                      .y(static_cast<float>(vp.originY))
                      .after(300)
                      .ms(400)
                      .ease(eng::easing::inCubic)
                      .then([bonus] { bonus->isVisible = false; }));
    score_ += 2;
    answers().updateScore(true, 2);
  }

  d.isTaken = true;
  d.sprite->animPlay("fly_fast");
  if (d.flight) tr.cancel(d.flight);
  d.flight = 0;
  playSound(correctSnd);
  burst(catchBurst_, e.x, e.y);
  score_ += 1;
  answers().updateScore(true, 1);
  showScore(score_);
  spawnInterval_ *= catchFactor;
  d.group->alpha = 0.5f;
  const auto& sc = puzzles::screen();
  // The dragon leaves upwards on the side it faces, which is why spawn records a direction for
  // vertical flights as well.
  const float toX = d.direction == "left" ? -400.f : static_cast<float>(sc.width) + frameW;
  Dragon* dragon = &d;
  d.flight = tr.to(d.group,
                   eng::TransitionParams().x(toX).y(-400).ms(2000).then(eng::guarded(token(), [this, dragon] {
                     dragon->flight = 0;
                     if (ended()) return;
                     dragon->isDragonOnScreen = false;
                     dragon->group->isVisible = false;
                   })));
}

std::unique_ptr<eng::Scene> makeDragonChaseScene() { return std::make_unique<DragonChaseScene>(); }

DragonChaseState dragonChaseState(const eng::Scene* scene) {
  // A null scene or one of another type fails the cast and yields the default state, all zeros.
  const auto* s = dynamic_cast<const DragonChaseScene*>(scene);
  return s ? s->state() : DragonChaseState{};
}
