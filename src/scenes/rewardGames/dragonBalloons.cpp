/*
 * A side-scrolling flight in which the dragon keeps its x and is steered up and down while
 * balloons, a rain cloud and a pterodactyl move past it to the left. buildGame() makes the
 * objects, and startPlay() gives them bodies and starts the timers, the contact listener and the
 * frame listener. enterFrame() does the moving, tick() counts the seconds and changes the rain,
 * and onContact() sorts contacts into catches and hits. Magic, the recovery after a hit and the
 * rain phase decide what a contact costs. Once over_ is set, frames and contacts are ignored.
 */
#include "scenes/rewardGames/dragonBalloons.h"

#include <algorithm>
#include <cmath>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "components/AnimatedSprite.h"
#include "components/ParticleEffect.h"
#include "components/RotatingImage.h"
#include "components/dragons.h"
#include "engine/Easing.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

// Size of one frame on the sheet. On screen the dragon is 1.5 times as large, 294 by 264.
constexpr float dragonW = 196, dragonH = 176, dragonScale = 1.5f;
constexpr float birdScale = 1.3f;
// Shared by the balloons, the cloud and the bird; the dragon's body is not given it.
constexpr int16_t obstacleGroup = -2;
constexpr double spawnEveryMs = 5000, specialEveryMs = 20000;
constexpr double recoveryMs = 1500, magicMs = 7000, loseBodyMs = 20, lossDelayMs = 300;
constexpr double musicFadeMs = 5000;
constexpr int fadeAtSeconds = 5;

// Both ends are included, as the index ranges below rely on.
int64_t pick(int64_t lo, int64_t hi) { return app().rng().range(lo, hi); }
float screenW() { return static_cast<float>(puzzles::screen().width); }
float screenH() { return static_cast<float>(puzzles::screen().height); }
float screenLeft() { return static_cast<float>(puzzles::screen().originX); }
float screenTop() { return static_cast<float>(puzzles::screen().originY); }

// Evaluated for the base class before the game object's own members exist, so it has to stay a
// free function that uses none of them. The track is drawn anew for each game, and the list of
// tracks must not be empty.
GameFrameOptions frame() {
  GameFrameOptions o;
  o.sceneName = DragonBalloonsGame::sceneName;
  o.namePrefix = "dragonBalloons";
  o.intro = false;
  o.playWhenCountEnds = true;
  o.timeFontSize = 64;
  o.timeColor = {1, 1, 1, 1};
  o.endNotice = false;
  const auto& tracks = constants().musicFiles.racing_tracks;
  o.musicLoop = "assets/audio/racing-tracks/" +
                tracks[static_cast<size_t>(pick(0, static_cast<int64_t>(tracks.size()) - 1))];
  o.musicLoops = 0;
  o.musicOnChannel = 7;
  return o;
}

}  // namespace

DragonBalloonsGame::DragonBalloonsGame() : GameFrame(frame()) {}
DragonBalloonsGame::~DragonBalloonsGame() = default;

void DragonBalloonsGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& vp = puzzles::viewPort();
  const std::string folder = c.assetsDir.dragon_balloons;
  game_ = &game;

  auto bg = puzzles::image(folder, "bg.png", screenW(), screenH());
  bg->setWidth(screenW());
  bg->setHeight(screenH());
  bg->setPosition(screenLeft() + screenW() / 2, screenTop() + screenH() / 2);
  bg->name = "dragonBalloons.background";
  game.insert(std::move(bg));
  // Spreads the clouds by thirds: on a screen 768 high they sit about 38, 294 and 550 from the
  // top, each a third of the width further right.
  for (int i = 1; i <= 3; ++i) {
    auto* cloud = game.insert(std::make_unique<RotatingImage>(folder + "cloud" + std::to_string(i) + ".png",
                                                              puzzles::screen(), true));
    cloud->y = screenTop() + 0.05f * screenH() + (i - 1) * screenH() / 3;
    cloud->image()->x = screenLeft() + (i - 1) * screenW() / 3;
    clouds_.push_back(cloud);
  }

  ParticleEffect lava("lava_flow.json");
  burst_ = game.insert(lava.createEmitter());
  burst_->name = "dragonBalloons.burst";
  ParticleEffect wd("wdemitter.json");
  magicEmitter_ = game.insert(wd.createEmitter());
  magicEmitter_->name = "dragonBalloons.magic";
  balloonLayer_ = game.add<eng::Group>();
  balloonLayer_->name = "dragonBalloons.balloons";

  const std::string sheet = c.docPath.sprites + "dragons/" + dragons::sheets[pick(0, dragons::count - 1)];
  dragon_ = game.insert(AnimatedSprite::create({sheet},
                                               {{static_cast<int>(dragonW), static_cast<int>(dragonH), 12}},
                                               {dragons::fly(700), dragons::flyFast(400)}));
  dragon_->name = "dragonBalloons.dragon";
  // Mirrored to face right; anchored at its right side, which mirrored is on the left.
  dragon_->anchorX = 1;
  dragon_->xScale = -dragonScale;
  dragon_->yScale = dragonScale;
  // Also the place hitObstacle() puts the dragon back to.
  defaultX_ = screenLeft() + 0.1f * screenW();
  dragon_->setPosition(defaultX_, static_cast<float>(vp.originY + vp.height / 2));
  dragon_->animPlay("fly");

  bird_ = game.insert(AnimatedSprite::create(
      {c.docPath.sprites + "pterodactyl.png"}, {{183, 114, 25}},
      {eng::SpriteSequence::listed("fly", eng::SpriteSequence::thereAndBack(1, 25), 600)}));
  bird_->name = "dragonBalloons.pterodactyl";
  bird_->setScale(birdScale);
  // Starts half a screen beyond the right edge, so it first flies in after play has begun.
  bird_->setPosition(screenLeft() + 1.5f * screenW(), screenTop() + 0.25f * screenH());
  bird_->animPlay("fly");

  bunch_ = game.add<eng::Group>();
  bunch_->name = "dragonBalloons.bunch";
  // The emitter sits in a group of its own so that the rain can be moved with the cloud and faded
  // as a whole.
  rain_ = game.add<eng::Group>();
  rain_->name = "dragonBalloons.rain";
  ParticleEffect water("water_fountain.json");
  rainEmitter_ = rain_->insert(water.createEmitter());

  eng::TextStyle s = puzzles::bold(64);
  s.color = eng::Color::rgb(0, 0, 0);
  score_ = game.add<eng::Text>("0", s);
  score_->anchorX = 0;
  score_->anchorY = 0;
  score_->setPosition(screenLeft() + 20, screenTop() + 10);
  score_->name = "dragonBalloons.score";

  auto cloud = puzzles::image(folder, "black_cloud.png", 260, 150);
  cloud->setPosition(screenLeft() + 3 * screenW(), static_cast<float>(vp.originY + vp.height / 2));
  cloud->name = "dragonBalloons.rainCloud";
  cloud_ = game.insert(std::move(cloud));
  rain_->y = cloud_->y + 0.3f * cloud_->height();

  const std::string arrow = app().resourcePath(c.assetsDir.fruity_sprint + "arrow_button.png");
  for (int i = 0; i < 2; ++i) {
    eng::ButtonOptions bo;
    bo.id = i == 0 ? "up" : "down";
    bo.defaultFile = arrow;
    // Without the picture the button gets a fixed size, which the placement below needs.
    if (!eng::files::exists(arrow)) bo.width = bo.height = 100;
    const float dir = i == 0 ? -steer : steer;
    // A press only sets the speed. enterFrame() applies it on each frame until the release sets it
    // back to 0, so holding the button keeps the dragon moving.
    bo.onEvent = [this, dir](const eng::ButtonEvent& e) {
      if (e.phase == "began")
        steering_ = dir;
      else if (e.phase == "ended" || e.phase == "cancelled")
        steering_ = 0;  // a cancelled press stops the dragon too
    };
    buttons_[i] = game.add<eng::Button>(bo);
    buttons_[i]->name = std::string("dragonBalloons.") + (i == 0 ? "up" : "down");
    buttons_[i]->alpha = 0.8f;
  }
  const float bh = buttons_[0]->height(), bw = buttons_[0]->width();
  const float right = static_cast<float>(vp.originX + vp.width),
              bottom = static_cast<float>(vp.originY + vp.height);
  // Both buttons use the same arrow picture, turned round for down. This one is placed first
  // because the other takes its position from it: with buttons 100 high their centres are 200
  // apart.
  buttons_[1]->rotation = 180;
  buttons_[1]->setPosition(right - bw / 2 - 20, bottom - bh / 2 - 20);
  buttons_[0]->setPosition(buttons_[1]->x, buttons_[1]->y - 2 * bh);

  for (auto [slot, file] : {std::pair{&penalty3_, "penalty_3.png"}, std::pair{&penalty5_, "penalty_5.png"}}) {
    auto img = puzzles::image(folder, file, 80, 60);
    img->isVisible = false;
    img->name = std::string("dragonBalloons.") + file;
    *slot = game.insert(std::move(img));
  }
  magicSnd_ = app().audioHandler->loadSound("assets/audio/magic-bell-sfx.mp3");
}

// Bodies are added only now, so nothing can collide during the countdown. Without gravity,
// movement comes from enterFrame() alone.
void DragonBalloonsGame::startPlay() {
  physics_.setGravity(0, 0);
  physics_.start();
  eng::BodyOptions d;
  d.isFixedRotation = true;
  // The dragon's x is its left edge on screen, so the body is shifted right by half the width. For
  // 294 by 264 that gives a box 196 wide and about 106 high, centred 147 to the right and 26 up:
  // smaller than the picture, so near misses stay misses.
  const float sw = dragonW * dragonScale, sh = dragonH * dragonScale;
  d.halfWidth = sw / 3;
  d.halfHeight = 0.2f * sh;
  d.offsetX = sw / 2;
  d.offsetY = -0.1f * sh;
  physics_.addBody(*dragon_, d);
  enableFlyingObstacle();
  collisionListener_ = physics_.addCollisionListener(
      *dragon_, [this](eng::DisplayObject&, eng::DisplayObject& other) { onContact(other); });

  if (autoSpawn) {
    // The first four come at once, as the timer fires only after its first 5 seconds.
    spawnBalloons(4);
    every("spawn", spawnEveryMs, [this] { spawnBalloons(4); });
    every("special", specialEveryMs, [this] { createBalloon("b0.png", true); });
  }
  rainEmitter_->start();
  enableDarkCloud();
  // The order matters: the cloud comes forward first, then the buttons and penalty labels, so that
  // the controls are not left behind it.
  cloud_->toFront();
  for (eng::Button* b : buttons_) b->toFront();
  penalty3_->toFront();
  penalty5_->toFront();

  seconds_ = gameSeconds;
  every("clock", 1000, [this] { tick(); });
  frameListener_ = eng::engine().addFrameListener([this] { enterFrame(); }, token());
}

void DragonBalloonsGame::spawnBalloons(int n) {
  for (int i = 0; i < n; ++i) createBalloon("b" + std::to_string(pick(1, 8)) + ".png", false);
}

// Places a balloon one to two screen widths to the right of the left edge and 0.7 to 1.1 screen
// heights down, from where it scrolls in and rises. The Balloon is held by pointer, so the
// returned reference and the entries in caught_ stay valid when the list grows.
DragonBalloonsGame::Balloon& DragonBalloonsGame::createBalloon(const std::string& file, bool special) {
  auto b = std::make_unique<Balloon>();
  b->isSpecial = special;
  auto img = puzzles::image(constants().assetsDir.dragon_balloons, file, 60, 80);
  img->name = special ? "dragonBalloons.balloon.special" : "dragonBalloons.balloon";
  if (special) img->setScale(1.1f);
  img->setPosition(screenLeft() + screenW() * static_cast<float>(1 + app().rng().uniform()),
                   screenTop() + 0.5f * screenH() + screenH() * static_cast<float>(pick(2, 6)) / 10);
  // Largest tilt to either side, reached when the shared sine is at 1 or -1.
  b->rt = static_cast<float>(pick(7, 12));
  b->speedY = static_cast<float>(special ? pick(2, 4) : pick(1, 6));
  b->obj = balloonLayer_->insert(std::move(img));
  eng::BodyOptions o;
  o.groupIndex = obstacleGroup;
  physics_.addBody(*b->obj, o);
  balloons_.push_back(std::move(b));
  return *balloons_.back();
}

// Called again whenever the rain returns or the cloud starts a new pass, since a hit or a clear
// phase takes the body away. For a cloud 260 by 150 the box is 156 wide and reaches from 60 to 360
// below the centre, so the cloud's upper part does not hit.
void DragonBalloonsGame::enableDarkCloud() {
  eng::BodyOptions o;
  o.type = eng::BodyType::Static;
  const float ch = cloud_->height() * cloud_->yScale;
  // The rain column below the cloud.
  o.halfWidth = 0.3f * cloud_->width() * cloud_->xScale;
  o.halfHeight = ch;
  o.offsetY = 1.4f * ch;
  o.groupIndex = obstacleGroup;
  physics_.addBody(*cloud_, o);
}

// A flat strip through the middle of the bird: about 238 wide but only 37 high, a quarter of the
// drawn height, so the beating wings do not count.
void DragonBalloonsGame::enableFlyingObstacle() {
  eng::BodyOptions o;
  o.type = eng::BodyType::Static;
  o.halfWidth = 183 * birdScale / 2;
  o.halfHeight = 114 * birdScale / 8;
  o.groupIndex = obstacleGroup;
  physics_.addBody(*bird_, o);
}

void DragonBalloonsGame::enterFrame() {
  if (over_) return;
  const auto& vp = puzzles::viewPort();
  for (RotatingImage* c : clouds_) c->update(speed_);
  // All balloons swing in step, each by its own amount. With 0.1 added per frame a full swing
  // takes about 63 frames.
  const float sine = std::sin(swing_);
  for (const auto& b : balloons_) {
    // A caught balloon is moved by its transition and by the bunch, so it no longer scrolls, but
    // it goes on swinging.
    if (!b->isTaken) {
      b->obj->x -= speed_;
      // Rising starts only inside the right edge; otherwise a balloon could climb out of reach
      // before it is seen.
      if (b->obj->x < screenLeft() + screenW()) b->obj->y -= b->speedY;
    }
    b->obj->rotation = sine * b->rt;
  }
  cloud_->x -= speed_;
  // Half a screen past the left edge the cloud goes back to between 2 and 5 widths on the right
  // and gets its body again. In a clear phase that body costs nothing, because hitObstacle()
  // returns before the penalty.
  if (cloud_->x < screenLeft() - screenW() / 2) {
    cloud_->x = screenLeft() + screenW() * static_cast<float>(pick(2, 5));
    enableDarkCloud();
  }
  bird_->x -= 1.5f * speed_;
  if (bird_->x < screenLeft() - screenW() / 2) {
    // For a draw between 0 and 1 this gives 2 to 9.8 screen widths, so the bird's return is hard
    // to foresee.
    bird_->x = screenLeft() + screenW() * static_cast<float>(pick(5, 7)) *
                                  static_cast<float>(0.4 + app().rng().uniform());
    // Rounded inwards to stay between 25 and 45 percent of the height: 192 to 345 on a screen 768
    // high.
    bird_->y = screenTop() + static_cast<float>(pick(static_cast<int64_t>(std::ceil(0.25f * screenH())),
                                                     static_cast<int64_t>(0.45f * screenH())));
    enableFlyingObstacle();
  }
  // The dragon goes only where it is steered: a contact's push does not carry it on.
  physics_.setLinearVelocity(*dragon_, 0, 0);
  const float half = dragonH / 2;
  dragon_->y = std::clamp(dragon_->y + steering_, static_cast<float>(vp.originY) + half,
                          static_cast<float>(vp.originY + vp.height) - half);
  // Over the dragon's back: it faces right, and its head is in the front half.
  bunch_->x = dragon_->x + 0.15f * dragonW * dragonScale;
  // Set afresh from the dragon on each frame, so the small bob added at the end does not build up.
  bunch_->y = dragon_->y - half;
  magicEmitter_->y = dragon_->y;
  rain_->x = cloud_->x;
  rain_->y = cloud_->y + 0.3f * cloud_->height();
  swing_ += 0.1f;
  bunch_->y += std::sin(swing_) * 0.5f;
}

// One step a second. The end is checked first, so the last tick does not change the rain any more.
void DragonBalloonsGame::tick() {
  seconds_ = std::max(0, seconds_ - 1);
  if (timeText) timeText->setText(std::to_string(seconds_));
  if (seconds_ == 0) {
    cancelTimer("clock");
    gameOver();
    return;
  }
  // The fade lasts 5000 ms and begins 5 seconds before the end, so it runs out together with the
  // game.
  if (seconds_ == fadeAtSeconds && musicChannel())
    eng::engine().audio().fade(musicChannel(), musicFadeMs, 0.1f);
  // The rain changes only when the seconds left are a multiple of three: at 30 and 27, but not at
  // 29 or 28.
  if (seconds_ % 3 != 0) return;
  phase_ = (phase_ + 1) % 3;
  // Clear weather stops the rain and removes its body, and drizzle brings both back with the rain
  // almost transparent. The remaining phase changes only the alpha and keeps the emitter and the
  // body as it finds them.
  if (phase_ == clear) {
    rainEmitter_->stop();
    physics_.removeBody(*cloud_);
  } else if (phase_ == drizzle) {
    rainEmitter_->start();
    enableDarkCloud();
    rain_->alpha = 0.1f;
  } else {
    rain_->alpha = 1;
  }
}

void DragonBalloonsGame::onContact(eng::DisplayObject& other) {
  if (over_) return;
  if (&other == cloud_ || &other == bird_) {
    // One hit per pass: the body goes 20 ms later, and until then a further
    // report of the same contact is not heard.
    if (!physics_.hasBody(other)) return;
    hitObstacle(other, &other == bird_);
    return;
  }
  for (const auto& b : balloons_) {
    if (b->obj != &other) continue;
    // One contact decides a balloon's fate. A balloon touched while the dragon recovers stays
    // marked, so it cannot be caught later.
    if (b->touched || b->isTaken) return;
    b->touched = true;
    if (canCatch_) {
      catchBalloon(*b);
    } else {
      eng::DisplayObject* obj = b->obj;
      after(loseBodyMs, [this, obj] { physics_.removeBody(*obj); });
    }
    return;
  }
}

// Puts the dragon back at its x and then works out the cost. During magic or clear weather it
// stops there, with the obstacle's body already gone for this pass.
void DragonBalloonsGame::hitObstacle(eng::DisplayObject& obstacle, bool isBird) {
  // It cannot hit again until it gets its body back; taken at once, which
  // the physics does after this contact's dispatch.
  physics_.removeBody(obstacle);
  // enterFrame() corrects only the dragon's y, so a sideways push has to be undone here.
  after(loseBodyMs, [this] { dragon_->x = defaultX_; });
  if (magic_ || phase_ == clear) return;
  canCatch_ = false;
  speed_ *= 1.25f;
  // The condition groups as (isBird or drizzle): the bird costs 3 in any weather, the cloud 3 in
  // drizzle and 5 otherwise.
  const int penalty = isBird || phase_ == drizzle ? 3 : 5;
  after(lossDelayMs, [this, penalty] { looseBalloons(penalty); });
  // The shown score stops at 0: with 2 on display a penalty of 3 leaves 0. At 0 no loss is passed
  // on to the score service.
  if (shown_ > 0) {
    shown_ = std::max(0, shown_ - penalty);
    answers().updateScore(false, penalty);
    score_->setText(std::to_string(shown_));
  }
  dragon_->animPlay("fly_fast");
  dragon_->alpha = 0.5f;
  after(recoveryMs, [this] {
    dragon_->animPlay("fly");
    dragon_->alpha = 1;
    speed_ *= 0.75f;
    canCatch_ = true;
  });
  showPenalty(penalty);
  playSound(incorrectSnd);
}

void DragonBalloonsGame::showPenalty(int penalty) {
  eng::DisplayObject* label = penalty == 3 ? penalty3_ : penalty5_;
  eng::Transitions& t = eng::engine().transitions();
  // A second hit may come while the label is still gliding, so its old move is dropped before it
  // starts again beside the dragon. It waits 300 ms and then flies to the top left corner, near
  // the score.
  t.cancel(label);
  label->toFront();
  label->setPosition(dragon_->x + dragonW / 2, dragon_->y);
  label->isVisible = true;
  t.to(label, eng::TransitionParams()
                  .x(screenLeft())
                  .y(screenTop())
                  .after(300)
                  .ms(500)
                  .ease(eng::easing::inCubic)
                  .then(eng::guarded(label->token(), [label] { label->isVisible = false; })));
}

// Lets go of the balloons caught first. Lost ones stay in caught_ and are skipped by their flag:
// with four caught, a penalty of 3 releases the first three and a later one of 5 only the fourth.
// Fewer balloons than the count is fine.
void DragonBalloonsGame::looseBalloons(int count) {
  for (Balloon* b : caught_) {
    if (count <= 0) break;
    if (b->isLost) continue;
    b->isLost = true;
    --count;
    eng::TransitionParams p;
    p.x(static_cast<float>(pick(-100, 100)))
        .y(-screenH())
        .ms(1500)
        .after(static_cast<double>(pick(100, 300)));
    eng::engine().transitions().to(b->obj, p);
  }
}

// A catch happens in steps: isTaken stops the scrolling at once, after 20 ms the balloon loses its
// body and joins the bunch, and after 50 ms it starts to glide to its place. The glide has to come
// after the move, because its target is in the bunch's coordinates.
void DragonBalloonsGame::catchBalloon(Balloon& b) {
  eng::DisplayObject* obj = b.obj;
  burst_->setPosition(obj->x, obj->y);
  burst_->start();
  b.isTaken = true;
  caught_.push_back(&b);
  after(loseBodyMs, [this, obj] {
    physics_.removeBody(*obj);
    // Into the bunch, where it stays where it was on screen until it glides in.
    const eng::Vec2 at = obj->localToContent(0, 0);
    eng::Vec2 local;
    bunch_->insert(obj);
    if (bunch_->contentToLocal(at.x, at.y, local)) obj->setPosition(local.x, local.y);
  });
  const eng::Bounds bounds = obj->localBounds();
  // A random spot within half the balloon's size, up to 30 across and 40 down for one of 60 by 80,
  // so that the bunch does not lie in a single stack.
  const float gx = static_cast<float>(pick(0, static_cast<int64_t>(bounds.width() / 2)));
  const float gy = static_cast<float>(pick(0, static_cast<int64_t>(bounds.height() / 2)));
  after(50,
        [obj, gx, gy] { eng::engine().transitions().to(obj, eng::TransitionParams().x(gx).y(gy).ms(500)); });
  answers().updateScore(true);
  ++shown_;
  score_->setText(std::to_string(shown_));
  if (!b.isSpecial) {
    playSound(correctSnd);
    return;
  }
  // For 7 seconds hits cost nothing, and the faded cloud and bird show it. Only the emitter's x
  // stays fixed, as enterFrame() keeps its y on the dragon.
  magic_ = true;
  setMagicAlpha(0.4f);
  playSound(magicSnd_);
  magicEmitter_->setPosition(dragon_->x + 0.6f * dragonW, dragon_->y);
  magicEmitter_->start();
  after(magicMs, [this] {
    magic_ = false;
    setMagicAlpha(1);
    magicEmitter_->stop();
  });
}

void DragonBalloonsGame::setMagicAlpha(float a) {
  cloud_->alpha = a;
  bird_->alpha = a;
  rain_->alpha = a;
}

void DragonBalloonsGame::gameOver() {
  if (over_) return;
  over_ = true;
  endGame(gameSeconds, std::nullopt);
}

// Can be called twice, and is when a finished game is destroyed: the ids are cleared after
// removal, so the second call does nothing.
void DragonBalloonsGame::stopListening() {
  if (frameListener_) eng::engine().removeFrameListener(frameListener_);
  frameListener_ = 0;
  if (collisionListener_) physics_.removeCollisionListener(collisionListener_);
  collisionListener_ = 0;
}

void DragonBalloonsGame::onEnd() {
  // Everything stops where it is.
  over_ = true;
  stopListening();
  physics_.pause();
  if (musicChannel()) eng::engine().audio().stop(musicChannel());
}

// Covers a scene left before the game ended, when onEnd() has not stopped the listeners and the
// physics.
void DragonBalloonsGame::onDestroy() {
  stopListening();
  physics_.pause();
}

std::unique_ptr<eng::Scene> makeDragonBalloonsGame() { return std::make_unique<DragonBalloonsGame>(); }
