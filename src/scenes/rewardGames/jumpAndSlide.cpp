/*
 * Runs a side-scrolling run in which the layers and obstacles move left each frame by speed_,
 * while physics handles the avatar's jumps, falls and contacts. buildGame places everything hidden
 * or parked, and startGame adds the bodies, the one-second speed timer and the frame listener that
 * drives onFrame. Buttons call jump and slide; contacts arrive in onContact, which either ends a
 * jump or starts die. From there timers lead to respawn and a grace period, or to gameOver after
 * the last life. The flags dying_, grace_, sliding_ and over_ decide which of these paths may run,
 * so each change of state must set and clear them in step.
 */
#include "scenes/rewardGames/jumpAndSlide.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/UserDataService.h"
#include "components/AnimatedSprite.h"
#include "components/RepeatingImage.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Lifetime.h"
#include "engine/Physics.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

constexpr const char* thisScene = "scenes.rewardGames.jumpAndSlide";
constexpr int startLives = 3;
// Speed is in units per frame, and both steps apply once a second: after 60 seconds without hits
// or slides the speed is 7 + 60 * 0.125 = 14.5 and the jump impulse 190 - 60 * 0.2 = 178.
constexpr float startSpeed = 7, speedStep = 15.f / 120, startJumpForce = 190, jumpForceStep = 0.2f;
// respawnFactor and graceEndFactor don't cancel out: 0.75 * 1.25 = 0.9375, so a hit costs about 6%
// of the speed for good. Speed 8 drops to 6 during grace and returns to 7.5, leaving aside the
// steps added meanwhile.
constexpr float slideFactor = 1.5f, respawnFactor = 0.75f, graceEndFactor = 1.25f, glideFactor = 0.95f;
constexpr double graceMs = 4000, dieAfterMs = 20, respawnAfterMs = 1500;
constexpr double gameOverShowMs = 1000, gameOverFadeMs = 800, resultAfterFadeMs = 2000;
constexpr float avatarFrame = 258;
// The jump is one push, given as an impulse: as a force over a single 1/60 s
// step it would lift the avatar by less than a unit. The avatar's density
// makes that push clear a rock at the world's starting speed.
constexpr float avatarDensity = 0.65f;
const char* const worldFolder = "worlds/fruity/";

// Takes the first and last frame, both included, and turns them into the start and count that
// run() expects: "die" from 63 to 72 becomes start 63, count 10.
eng::SpriteSequence sequence(const char* name, int first, int last, double ms, int loops) {
  return eng::SpriteSequence::run(name, first, last - first + 1, ms, loops);
}

}  // namespace

class JumpAndSlideScene : public GameFrame {
 public:
  JumpAndSlideScene() : GameFrame(frame()) {}

  JumpAndSlideState state() const {
    JumpAndSlideState s;
    s.lives = lives_;
    s.jumpsSinceLanding = jumps_;
    s.worldSpeed = speed_;
    s.jumpForce = jumpForce_;
    s.score = score_;
    s.dying = dying_;
    s.gameOver = over_;
    s.sliding = sliding_;
    s.grace = grace_;
    s.started = started_;
    return s;
  }

 protected:
  static GameFrameOptions frame() {
    const auto& tracks = constants().musicFiles.racing_tracks;
    GameFrameOptions o;
    o.sceneName = thisScene;
    o.namePrefix = "jumpAndSlide";
    o.intro = false;
    o.playWhenCountEnds = true;
    o.endNotice = false;
    // 3000 ms in all: the game-over picture starts to fade in at 1000 and is opaque at 1800, which
    // leaves 1200 ms to see it before the result.
    o.resultAfterMs = gameOverShowMs + resultAfterFadeMs;
    o.musicAlways = true;
    o.musicLoop =
        "assets/audio/racing-tracks/" +
        tracks[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(tracks.size()) - 1))];
    return o;
  }

  void buildGame(eng::Group& game) override;
  // gameOver measures the playing time from this moment, not from startPlay.
  void introEnded() override { countStart_ = now(); }
  void startPlay() override { startGame(); }
  void onDestroy() override {
    // An id of 0 means that no listener was added, as when the scene goes away before play starts.
    if (frameListener_) eng::engine().removeFrameListener(frameListener_);
    frameListener_ = 0;
    physics_.pause();
  }

 private:
  std::string picture(const std::string& file) const { return constants().assetsDir.fruity_sprint + file; }
  void startGame();
  void onFrame();
  void jump();
  void slide(bool on);
  void runningBody();
  void slidingBody();
  void floorBody(bool on);
  void onContact(eng::DisplayObject& other);
  void die();
  void respawn();
  void gameOver();

  eng::Physics physics_;
  eng::Group* game_ = nullptr;
  RepeatingImage* sky_ = nullptr;
  RepeatingImage* mid_ = nullptr;
  RepeatingImage* floor_ = nullptr;
  eng::DisplayObject* rocks_[2] = {nullptr, nullptr};
  AnimatedSprite* dragon_ = nullptr;
  AnimatedSprite* avatar_ = nullptr;
  eng::DisplayObject* second_ = nullptr;  // the obstacle after rock 1: the dragon or rock 2
  eng::DisplayObject* lifeIcons_[2] = {nullptr, nullptr};
  eng::Group* controls_ = nullptr;
  eng::Text* scoreLabel_ = nullptr;
  eng::DisplayObject* gameOverImage_ = nullptr;
  float platformTop_ = 0;

  int lives_ = startLives, jumps_ = 0;
  // speed_ already includes the slide and respawn factors, so it is the speed in force now, not a
  // base value. wavePhase_ is the angle of the dragon's up and down flight.
  float speed_ = startSpeed, jumpForce_ = startJumpForce, wavePhase_ = 0;
  int64_t score_ = 0;
  bool dying_ = false, over_ = false, sliding_ = false, grace_ = false, started_ = false;
  double countStart_ = 0;
  int frameListener_ = 0;
};

void JumpAndSlideScene::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  const float W = static_cast<float>(sc.width), H = static_cast<float>(sc.height);
  const float left = static_cast<float>(sc.originX), top = static_cast<float>(sc.originY);
  game_ = &game;

  sky_ =
      game.insert(std::make_unique<RepeatingImage>(picture(worldFolder + std::string("bg.jpg")), sc, false));
  sky_->y = top;
  sky_->name = "jumpAndSlide.sky";
  mid_ =
      game.insert(std::make_unique<RepeatingImage>(picture(worldFolder + std::string("mid.png")), sc, true));
  mid_->name = "jumpAndSlide.mid";
  floor_ = game.insert(
      std::make_unique<RepeatingImage>(picture(worldFolder + std::string("platform.png")), sc, true));
  floor_->name = "floor";
  floor_->y = top + H - floor_->scaledSize.height;
  platformTop_ = floor_->y;
  mid_->y = platformTop_ - mid_->scaledSize.height;

  for (int i = 0; i < 2; ++i) {
    auto rock = puzzles::image(c.assetsDir.fruity_sprint, "obstacle.png", 110, 100);
    rock->anchorX = rock->anchorY = 0;
    rock->name = "rocks";
    // Both rocks wait beyond the right edge. Rock 0 starts moving with the first frame; rock 1
    // stays parked until onFrame picks it as the second obstacle. The 0.8 sinks the lowest fifth
    // of the picture below the platform's top.
    rock->setPosition(left + 2 * W, platformTop_ - 0.8f * rock->height());
    rocks_[i] = game.insert(std::move(rock));
  }

  const auto avatarSheet =
      fillTemplate(c.docPath.avatarSprites.sprintingGame, app().userDataService->currentUser().avatar);
  // "running" has loop count 0 and the others 1, because jump, slide and die are single moves.
  // Running resumes when onContact, slide or respawn plays it again.
  auto avatar = AnimatedSprite::create({avatarSheet}, {eng::SheetLayout{258, 258, 73}},
                                       {sequence("running", 1, 15, 550, 0), sequence("jump", 30, 55, 550, 1),
                                        sequence("slide", 16, 27, 100, 1), sequence("die", 63, 72, 400, 1)});
  // A tenth of the screen in, or further where the screen is wide enough for
  // that to cut the runner off at the edge.
  avatar->setPosition(std::max(left + 0.1f * W, left + avatar->width() * avatar->xScale / 2), top + H / 2);
  avatar->name = "jumpAndSlide.avatar";
  avatar->isVisible = false;
  avatar_ = game.insert(std::move(avatar));

  eng::SpriteSequence fly;
  fly.name = "fly";
  for (int f = 1; f <= 12; ++f) fly.frames.push_back(f);
  for (int f = 11; f >= 1; --f) fly.frames.push_back(f);
  fly.time = 700;
  auto dragon = AnimatedSprite::create({c.docPath.sprites + "fruitySprint/dragon.png"},
                                       {eng::SheetLayout{196, 178, 12}}, {fly});
  dragon->anchorX = dragon->anchorY = 0;
  dragon->setScale(1.5f);
  dragon->name = "dragon";
  dragon->setPosition(left + W, top);
  dragon->isVisible = false;
  dragon_ = game.insert(std::move(dragon));

  // Lives after this one, top left.
  for (int i = 0; i < startLives - 1; ++i) {
    // lifeIcons_ has room for two icons, so a larger startLives also needs a larger array and a
    // wider check in die.
    auto icon = puzzles::image(c.assetsDir.fruity_sprint, "life.png", 60, 60);
    const float w = icon->width();
    icon->anchorX = icon->anchorY = 0;
    icon->setPosition(left + 0.2f * w + static_cast<float>(i) * w * 1.2f, top + 0.2f * w);
    icon->name = "jumpAndSlide.life" + std::to_string(i + 1);
    lifeIcons_[i] = game.insert(std::move(icon));
  }

  eng::TextStyle s;
  s.font = app().resourcePath(c.fonts.BPReplayBold);
  s.fontSize = 44;
  s.color = eng::Color::rgb(1, 1, 1);
  scoreLabel_ = game.add<eng::Text>("0", s);
  scoreLabel_->anchorX = 1;
  scoreLabel_->anchorY = 0;
  scoreLabel_->setPosition(left + W - 10, top + 10);
  scoreLabel_->name = "jumpAndSlide.score";

  // The two buttons: jump, and two button heights below it, slide.
  controls_ = game.add<eng::Group>();
  controls_->name = "jumpAndSlide.controls";
  controls_->alpha = 0.8f;
  controls_->isVisible = false;
  const std::string arrow = app().resourcePath(picture("arrow_button.png"));
  for (int i = 0; i < 2; ++i) {
    eng::ButtonOptions bo;
    bo.id = i == 0 ? "jump" : "slide";
    bo.defaultFile = arrow;
    if (!eng::files::exists(arrow)) {
      bo.defaultFile.clear();
      bo.shape = "roundedRect";
      bo.width = bo.height = 110;
      bo.cornerRadius = 20;
    }
    bo.anchorX = bo.anchorY = 0;
    const bool isJump = i == 0;
    // Slide lasts as long as the button is held. "cancelled" has to end it as well as "ended", or
    // the avatar would keep the low body and the raised speed.
    bo.onEvent = [this, isJump](const eng::ButtonEvent& e) {
      if (isJump) {
        if (e.phase == "began") jump();
      } else if (e.phase == "began") {
        slide(true);
      } else if (e.phase == "ended" || e.phase == "cancelled") {
        slide(false);
      }
    };
    auto* b = controls_->add<eng::Button>(bo);
    b->name = "jumpAndSlide." + bo.id;
    if (!isJump) {
      // The same arrow turned to point down, in the same place.
      const float h = b->height(), w = b->width();
      b->rotation = 180;
      // The half turn is about the top left corner, so the picture extends left and up from its
      // position. With a height of 110, y = 330 makes it cover 220 to 330, and x = w brings it
      // back under the jump button.
      b->setPosition(w, 3 * h);
    }
  }
  {
    // The group's own bounds are subtracted so that its right edge, not its origin, ends 8% of the
    // screen width from the right side.
    const eng::Bounds b = controls_->localBounds();
    const float topMargin = static_cast<float>(puzzles::viewPort().originY - sc.originY);
    controls_->setPosition(left + W - 0.08f * W - b.xMax,
                           top + H - 1.3f * b.height() - 2 * topMargin - b.yMin);
  }

  auto over = puzzles::image(c.assetsDir.fruity_sprint, "game-over.png", 500, 200);
  const auto& vp = puzzles::viewPort();
  over->setPosition(static_cast<float>(vp.originX + vp.width / 2),
                    static_cast<float>(vp.originY + vp.height / 2));
  over->isVisible = false;
  over->alpha = 0;
  over->name = "jumpAndSlide.gameOver";
  gameOverImage_ = game.insert(std::move(over));
}

void JumpAndSlideScene::startGame() {
  started_ = true;
  physics_.setGravity(0, 10);
  physics_.start();
  dragon_->isVisible = true;
  dragon_->play();
  avatar_->isVisible = true;
  avatar_->animPlay("running");
  floorBody(true);
  for (eng::DisplayObject* rock : rocks_) {
    eng::BodyOptions o;
    o.type = eng::BodyType::Static;
    // Obstacles hurt but never push: the hit is the avatar's fall.
    o.isSensor = true;
    // The box is half the picture's size and a little below its middle, so touching the outer edge
    // of the picture is no hit. For a rock 110 by 100 it covers x 27.5 to 82.5 and y 35 to 85.
    o.halfWidth = rock->width() / 4;
    o.halfHeight = rock->height() / 4;
    o.offsetX = rock->width() / 2;
    o.offsetY = 0.6f * rock->height();
    physics_.addBody(*rock, o);
  }
  {
    eng::BodyOptions o;
    o.type = eng::BodyType::Static;
    o.isSensor = true;
    physics_.addBody(*dragon_, o);
  }
  runningBody();
  physics_.addCollisionListener(*avatar_,
                                [this](eng::DisplayObject&, eng::DisplayObject& other) { onContact(other); });
  // onFrame uses second_ without a null check, so it must be set before the frame listener is
  // added below.
  second_ = dragon_;
  controls_->isVisible = true;
  // The timer has a name so that gameOver can cancel it; a later step would otherwise add speed
  // while the world glides to a halt. It keeps running during death and grace.
  every("speed", 1000, [this] {
    speed_ += speedStep;
    jumpForce_ -= jumpForceStep;
  });
  frameListener_ = eng::engine().addFrameListener([this] { onFrame(); }, token());
}

// Adds or removes the ground's body while the picture stays. die takes the body away to let the
// avatar drop out of view, and respawn brings it back.
void JumpAndSlideScene::floorBody(bool on) {
  if (!on) {
    physics_.removeBody(*floor_);
    return;
  }
  eng::BodyOptions o;
  o.type = eng::BodyType::Static;
  o.friction = 0;
  o.bounce = 0;
  o.halfWidth = floor_->localBounds().width() / 2;
  o.halfHeight = floor_->scaledSize.height / 2;
  o.offsetY = 50;
  physics_.addBody(*floor_, o);
}

namespace {
// The avatar's body: a box of the given half sizes and offsets; running and
// sliding differ only in its shape.
eng::BodyOptions avatarBody(float halfWidth, float halfHeight, float offsetY) {
  eng::BodyOptions o;
  o.density = avatarDensity;
  o.friction = 0;
  o.bounce = 0;
  o.gravityScale = 4;
  o.isFixedRotation = true;
  o.isSleepingAllowed = false;
  o.halfWidth = halfWidth;
  o.halfHeight = halfHeight;
  o.offsetX = 20;
  o.offsetY = offsetY;
  return o;
}
}  // namespace

// The running box is 129 high, the sliding one 86. Resting on the same floor, the sliding box has
// its top 43 units lower, which is what lets the avatar pass under the dragon.
void JumpAndSlideScene::runningBody() {
  physics_.addBody(*avatar_, avatarBody(avatarFrame / 5, avatarFrame / 4, 30));
}

void JumpAndSlideScene::slidingBody() {
  physics_.addBody(*avatar_, avatarBody(avatarFrame / 4, avatarFrame / 6, 40));
}

// Allows one jump per landing: jumps_ goes to 1 here and back to 0 when onContact sees the floor.
// Up is negative y, hence the minus sign.
void JumpAndSlideScene::jump() {
  if (!started_ || over_ || jumps_ >= 1) return;
  physics_.applyLinearImpulse(*avatar_, 0, -jumpForce_);
  avatar_->animPlay("jump");
  ++jumps_;
}

// Switches the slide on or off. sliding_ makes each call with true pair with one with false, so
// the speed factor is applied and undone exactly once (8 to 12 and back to 8) even if button
// events repeat. Starting is refused after the end, but stopping is not.
void JumpAndSlideScene::slide(bool on) {
  if (!started_) return;
  if (on) {
    if (sliding_ || over_) return;
    sliding_ = true;
    speed_ *= slideFactor;
    avatar_->animPlay("slide");
    slidingBody();
    return;
  }
  if (!sliding_) return;
  sliding_ = false;
  speed_ /= slideFactor;
  avatar_->animPlay("running");
  runningBody();
}

void JumpAndSlideScene::onContact(eng::DisplayObject& other) {
  if (dying_ || over_) return;
  if (&other == floor_) {
    // While sliding, a floor contact must not replace the slide animation with running. It also
    // leaves jumps_ as it is, so a jump that lands in a slide is only cleared by a later floor
    // contact.
    if (!sliding_) {
      avatar_->animPlay("running");
      jumps_ = 0;
    }
    return;
  }
  // Checked after the floor case, because the avatar still has to land and jump during grace; only
  // obstacles are ignored.
  if (grace_) return;
  if (&other == dragon_ || &other == rocks_[0] || &other == rocks_[1]) die();
}

void JumpAndSlideScene::die() {
  // Set at once, not in the timer, so that further contacts within the 20 ms delay can't cost a
  // second life. The floor body is then removed from the timer and not from inside the contact
  // callback.
  dying_ = true;
  after("death", dieAfterMs, [this] {
    floorBody(false);
    avatar_->animPlay("die");
    --lives_;
    if (lives_ <= 0) {
      gameOver();
      return;
    }
    // Lives have already been counted down here: the first hit leaves 2 and dims icon 1, the
    // second leaves 1 and dims icon 0. The third takes the gameOver branch above and never gets
    // here.
    after("respawn", respawnAfterMs, [this] {
      respawn();
      if (lives_ >= 1 && lives_ <= 2) lifeIcons_[lives_ - 1]->alpha = 0.3f;
    });
  });
}

void JumpAndSlideScene::respawn() {
  dying_ = false;
  // Back at the content origin, as the game has always done.
  avatar_->setPosition(0, 0);
  // Clears the speed gained while falling through the missing floor, so the avatar starts its new
  // drop from rest.
  physics_.setLinearVelocity(*avatar_, 0, 0);
  avatar_->animPlay("running");
  floorBody(true);
  avatar_->alpha = 0.5f;
  speed_ *= respawnFactor;
  grace_ = true;
  after("grace", graceMs, [this] {
    grace_ = false;
    avatar_->alpha = 1;
    speed_ *= graceEndFactor;
  });
}

// Moves the world by one frame. Distances are per frame and not scaled by elapsed time, so the
// frame rate sets both the pace and the score. The sky moves at half speed to look farther away.
void JumpAndSlideScene::onFrame() {
  const auto& sc = puzzles::screen();
  const float W = static_cast<float>(sc.width), H = static_cast<float>(sc.height);
  eng::Random& random = app().rng();
  sky_->update(speed_ / 2);
  mid_->update(speed_);
  floor_->update(speed_);

  second_->x -= speed_;
  // The sine gives y between 0 and 0.44 * H, and 0.05 per frame makes a full wave about 126 frames
  // long.
  if (second_ == dragon_) dragon_->y = 0.22f * H * (1 + std::sin(wavePhase_));
  if (second_->x < -0.5f * W) {
    // Numbers 6 to 9 of 1 to 9 bring the dragon, so it comes 4 times in 9 and rock 1 otherwise.
    // The one not chosen stays where it left the screen.
    second_ = random.range(1, 9) > 5 ? static_cast<eng::DisplayObject*>(dragon_) : rocks_[1];
    // The new place is counted from rock 0 so the two obstacles never come back on top of each
    // other. With W = 1000 and rock 0 at 300, from is 1450 and the obstacle lands between 2450 and
    // 2500. Rock 0 is placed by second_ in the same way below.
    const auto from = static_cast<int64_t>(rocks_[0]->x + W + 150);
    second_->x = W + static_cast<float>(random.range(from, from + 50));
  }
  wavePhase_ += 0.05f;

  rocks_[0]->x -= speed_;
  if (rocks_[0]->x < -0.5f * W) {
    const auto from = static_cast<int64_t>(second_->x + 400);
    rocks_[0]->x = W + static_cast<float>(random.range(from, from + 300));
  }

  // After the end the world coasts instead of stopping dead: 0.95 per frame leaves about 5% of the
  // speed after 60 frames. The score no longer grows.
  if (over_) {
    speed_ *= glideFactor;
  } else {
    ++score_;
    scoreLabel_->setText(std::to_string(score_));
  }
}

void JumpAndSlideScene::gameOver() {
  if (over_) return;
  over_ = true;
  controls_->isVisible = false;
  cancelTimer("speed");
  // The score is handed over before endGame closes the run. The time passed there is cut to whole
  // seconds, so 83.7 becomes 83.
  answers().setPlayerScore(score_);
  endGame(std::floor((now() - countStart_) / 1000), std::nullopt);
  eng::DisplayObject* image = gameOverImage_;
  // After the end: a timer of the scene, not of the game.
  eng::Scene::after(gameOverShowMs, [image] {
    image->isVisible = true;
    image->toFront();
    eng::engine().transitions().to(image, eng::TransitionParams().alpha(1).ms(gameOverFadeMs));
  });
}

std::unique_ptr<eng::Scene> makeJumpAndSlideScene() { return std::make_unique<JumpAndSlideScene>(); }

// The cast yields null for a null scene or one of another type, and the caller then gets the
// default state. Its lives are 0, whereas a new game has 3.
JumpAndSlideState jumpAndSlideState(const eng::Scene* scene) {
  const auto* s = dynamic_cast<const JumpAndSlideScene*>(scene);
  return s ? s->state() : JumpAndSlideState{};
}
