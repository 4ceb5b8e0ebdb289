/*
 * Runs a timed catching game in which answers fall and the child steers a pet under them by touch.
 * create picks the question and downloads what it needs, init builds a hidden game group and a
 * visible intro, show runs the intro host, and startPlay swaps the groups and starts physics,
 * timers and listeners. Items are caught by two invisible bars that move with the pet; a collision
 * there leads to scoring and a bite animation. The clock timer ends the round through timeOver,
 * which freezes the game, stores the result and shows the end notice. The flags started and over
 * guard these steps against running twice or late.
 */
#include "scenes/wobbetSnack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/GameAnswerService.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnimatedSprite.h"
#include "components/TutorialMC.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "scenes/timedGameParts.h"

namespace {
constexpr const char* sceneName_ = "scenes.wobbetSnack";
// In seconds, since the clock timer ticks once every 1000 ms for this many ticks.
constexpr int gameDuration = 60;
// petStep is added once per frame, so the pet's speed follows the frame rate.
constexpr float petStep = 5, arrowSlide = 30;
constexpr float frameSize = 258;
constexpr double wrongEveryMs = 4000, rightEveryMs = 3000, eatSoundDelayMs = 200, leaveAfterMs = 3500;

// One falling item: a tile with the answer written on it, or a built-in picture.
std::unique_ptr<eng::Group> makeItem(const std::string& value, bool text) {
  const Constants& c = constants();
  auto g = std::make_unique<eng::Group>();
  if (text) {
    // The tile goes in first so that the text is drawn over it.
    g->insert(timedGame::builtInPicture(c.assetsDir.wobbet_snack, "blank.png", 90, 90));
    eng::TextStyle s;
    s.font = app().resourcePath(c.fonts.VAGRoundedBold);
    s.fontSize = 32;
    s.color = {0, 0, 0, 1};
    g->add<eng::Text>(value, s)->name = "wobbetSnack.itemText";
  } else {
    g->insert(timedGame::builtInPicture(c.assetsDir.wobbet_snack, value + ".png", 90, 90));
  }
  return g;
}
}  // namespace

// All state of one round. The display pointers are plain views into objects owned by the scene's
// groups, and they stay null until init has run, which is how show and spawnCookie tell that there
// is no game.
struct WobbetSnackScene::Impl {
  explicit Impl(WobbetSnackScene& s) : scene(s), answers(app()) {}
  WobbetSnackScene& scene;
  GameAnswerService answers;
  std::optional<Question> question;
  bool textItems = true;
  std::string questionText, correct;
  std::vector<std::string> distractors;
  std::string petId;

  eng::Group* game = nullptr;
  eng::Group* intro = nullptr;
  std::unique_ptr<TutorialMC> host;
  AnimatedSprite* pet = nullptr;
  eng::Rect* upperBar = nullptr;
  eng::Rect* lowerBar = nullptr;
  eng::Text* score = nullptr;
  eng::Text* clock = nullptr;
  eng::DisplayObject* arrows[2] = {nullptr, nullptr};
  eng::Physics physics;

  int timeLeft = gameDuration;
  // moving remembers that a finger is down, while eating holds the pet in place during a bite;
  // they are separate so that the run can resume when the bite ends.
  bool moving = false, eating = false, introRun = false, started = false, over = false;
  std::string direction = "right";
  // The finger that steers, or -1 for none.
  int64_t touchId = -1;
  // Zero in these ids, and in musicChannel, stands for nothing to remove or stop.
  int touchListener = 0, frameListener = 0;
  int musicChannel = 0;
  eng::Sound eat, incorrect, music;

  float screenLeft() const { return static_cast<float>(constants().viewDefs.screen.originX); }
  float screenRight() const {
    const auto& sc = constants().viewDefs.screen;
    return static_cast<float>(sc.originX + sc.width);
  }

  // Marks the scene loaded although nothing was built, besides raising the loader's error. game
  // stays null, so a later show does nothing.
  void fail() {
    app().loader->setCriticalDownloadError();
    scene.loaded = true;
  }
  void init(eng::Group& view);
  void startPlay();
  void startSpawning();
  void onTouch(const eng::TouchEvent& e);
  void onFrame();
  void onCollision(const eng::Collision& c);
  void score1(eng::DisplayObject& item);
  void petRunOrIdle() {
    if (moving)
      pet->animPlay("run_" + direction);
    else
      pet->animPlay("idle");
  }
  // Called from both timeOver and destroy; clearing the ids makes the second call harmless.
  void stopListening() {
    eng::Engine& e = eng::engine();
    if (touchListener) e.input().removeRuntimeTouchListener(touchListener);
    if (frameListener) e.removeFrameListener(frameListener);
    touchListener = frameListener = 0;
  }
  // The keys must match those given to every() in startSpawning.
  void stopSpawningAndClock() {
    for (const char* key : {"wrong", "right", "clock"}) scene.cancelTimer(key);
  }
};

WobbetSnackScene::WobbetSnackScene() : impl_(std::make_unique<Impl>(*this)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
WobbetSnackScene::~WobbetSnackScene() = default;
bool WobbetSnackScene::playing() const { return impl_->started && !impl_->over; }

void WobbetSnackScene::create(eng::Group&) {
  Impl& m = *impl_;
  const std::string category = app().persistentData->sub(state::selectedGame).text("category");
  m.question = timedGame::firstQuestion("wobbetSnack", category);
  if (!m.question) return m.fail();  // nothing to ask: as a failed download
  const Question& q = *m.question;
  // A non-empty text answer wins over a picture. The distractors are then taken from the same
  // kind, because makeItem draws all items of a round in one way.
  m.textItems = q.answerText && !q.answerText->empty();
  m.questionText = q.questionText.value_or("");
  m.correct = m.textItems ? *q.answerText : q.answerGraphic.value_or("");
  m.distractors = timedGame::splitValues(m.textItems ? q.distractorText : q.distractorGraphic);
  if (m.correct.empty()) {
    std::fprintf(stderr, "[wobbetSnack] the question of \"%s\" has no answer\n", category.c_str());
    return m.fail();
  }
  if (m.distractors.empty())
    std::fprintf(stderr, "[wobbetSnack] the question of \"%s\" has no distractors: only right items fall\n",
                 category.c_str());
  m.petId =
      timedGame::drawSpriteSet(ManifestService::Types::wobbet, constants().wobbetList.front(), "wobbetSnack");
  // Nothing is put on the screen before this reports success; a failed download ends in fail just
  // as a missing question does.
  timedGame::downloadBeforePlay(q.questionAudio, m.petId, Loader::AssetType::wobbetSprite, token(),
                                [this](bool ok) {
                                  if (!ok) return impl_->fail();
                                  impl_->init(*this->view);
                                });
}

// Builds the whole game out of sight beneath the intro. The scene counts as loaded only when the
// host has finished loading, in the last line, not when this returns.
void WobbetSnackScene::Impl::init(eng::Group& view) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& sc = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;
  const float cx = static_cast<float>(vp.originX + vp.width / 2),
              cy = static_cast<float>(vp.originY + vp.height / 2);
  const float bottom = static_cast<float>(sc.originY + sc.height);

  game = view.add<eng::Group>();
  game->name = "wobbetSnack.game";
  game->isVisible = false;
  {
    const std::string world = "worlds/world" + std::to_string(e.random().range(1, 9)) + ".jpg";
    auto bg = timedGame::builtInPicture(c.assetsDir.wobbet_snack, world, 960, 640);
    bg->setWidth(static_cast<float>(sc.width));
    bg->setHeight(static_cast<float>(sc.height));
    bg->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                    static_cast<float>(sc.originY + sc.height / 2));
    bg->name = "wobbetSnack.background";
    game->insert(std::move(bg));
  }
  // Turns an inclusive frame range into a start and a count: 41 to 71 becomes 31 frames. The bites
  // have a loop count of 1, so they come to an end and their completion callback can run.
  const auto seq = [](const char* name, int first, int last, double ms, int loops) {
    return eng::SpriteSequence::run(name, first, last - first + 1, ms, loops);
  };
  pet = game->insert(AnimatedSprite::create(
      {fillTemplate(c.docPath.wobbetSprites.snackGame, petId)}, {{258, 258, 133}},
      {seq("run_left", 1, 20, 700, 0), seq("run_right", 21, 40, 700, 0), seq("yum", 41, 71, 700, 1),
       seq("yuck", 72, 114, 1000, 1), seq("idle", 116, 133, 800, 0)}));
  pet->name = "wobbetSnack.pet";
  pet->setScale(320 / frameSize);
  // From the bottom edge, so the pet stays on screen whatever the bands.
  pet->setPosition(cx, bottom - 0.8f * frameSize);
  pet->animPlay("idle");
  // The bars are invisible catchers placed relative to the pet's y, with their top edge at the
  // given height. With the screen's bottom at 640 the pet stands at 433.6, the upper bar at about
  // 390 and the lower one at about 499, so an item dropping straight down meets the upper bar
  // first.
  for (auto [bar, factor, name] : {std::tuple{&upperBar, 0.9f, "wobbetSnack.upperBar"},
                                   std::tuple{&lowerBar, 1.15f, "wobbetSnack.lowerBar"}}) {
    *bar = game->add<eng::Rect>(0.75f * frameSize, 20);
    (*bar)->anchorY = 0;
    (*bar)->alpha = 0;
    (*bar)->setPosition(cx, factor * pet->y);
    (*bar)->name = name;
  }
  {
    eng::TextStyle s;
    s.font = e.resourcePath(c.fonts.BPReplayBold);
    s.fontSize = 32;
    s.align = eng::TextAlign::Center;
    s.wrapWidth = static_cast<float>(vp.width);
    auto* t = game->add<eng::Text>(questionText, s);
    // Anchored at its lower edge, so a question that wraps grows upwards instead of off the
    // screen.
    t->anchorY = 1;
    t->setPosition(cx, bottom);
    t->name = "wobbetSnack.question";
  }
  score = timedGame::addScoreBadge(*game, "wobbetSnack");
  clock = timedGame::addTimeLabel(*game, "wobbetSnack", 64, {0, 0, 0, 1});
  for (int i = 0; i < 2; ++i) {
    // The picture points left; the right one is its mirror image.
    auto img = timedGame::builtInPicture(c.assetsDir.wobbet_snack, "arrow.png", 80, 80);
    const float h = img->height();
    // With the anchor on the picture's left side, the mirrored copy extends leftwards from its
    // position, so both arrows lie inside the screen. They wait transparent, 30 units in from the
    // sides, until startSpawning slides them outwards.
    img->anchorX = 0;
    img->anchorY = 0;
    img->alpha = 0;
    if (i == 1) img->xScale = -1;
    img->setPosition(i == 0 ? screenLeft() + arrowSlide : screenRight() - arrowSlide, bottom - 1.2f * h);
    img->name = i == 0 ? "wobbetSnack.arrowLeft" : "wobbetSnack.arrowRight";
    arrows[i] = game->insert(std::move(img));
  }

  AudioHandler& ah = *app().audioHandler;
  eat = ah.loadSound("assets/audio/wobbet-snack/eat.mp3");
  incorrect = ah.loadSound("assets/audio/game/incorrect.mp3");
  // The track list must not be empty, since the upper bound of the draw is its size less one.
  const auto& tracks = c.musicFiles.racing_tracks;
  music =
      ah.loadSound("assets/audio/racing-tracks/" +
                   tracks[static_cast<size_t>(e.random().range(0, static_cast<int64_t>(tracks.size()) - 1))]);

  intro = view.add<eng::Group>();
  intro->name = "wobbetSnack.intro";
  host = timedGame::questionHost(*intro, petId, *question);
  {
    auto sample = makeItem(correct, textItems);
    sample->setScale(1.5f);
    const eng::Bounds b = sample->localBounds();
    // The bounds leave out the item's own scale, hence the 1.5 again. Moving by half the scaled
    // width puts the left edge on the middle line: 67.5 units for an item 90 wide.
    sample->setPosition(cx + b.width() * 1.5f / 2, cy);
    sample->name = "wobbetSnack.sample";
    intro->insert(std::move(sample));
  }
  host->load(eng::guarded(scene.token(), [this] { scene.loaded = true; }));
}

// introRun lets the host run once, however often the scene is shown.
void WobbetSnackScene::show(eng::Phase phase) {
  Impl& m = *impl_;
  if (phase != eng::Phase::Did || !m.game || m.introRun) return;
  m.introRun = true;
  m.host->run(eng::guarded(token(), [this] { impl_->startPlay(); }));
}

// The bars get their bodies and the collision listener is in place before startSpawning drops the
// first item.
void WobbetSnackScene::Impl::startPlay() {
  if (started) return;
  started = true;
  eng::Engine& e = eng::engine();
  game->isVisible = true;
  intro->isVisible = false;
  physics.setGravity(0, 2);
  physics.start();
  eng::BodyOptions bar;
  bar.type = eng::BodyType::Static;
  physics.addBody(*upperBar, bar);
  physics.addBody(*lowerBar, bar);
  physics.addCollisionListener([this](const eng::Collision& c) { onCollision(c); });
  startSpawning();
  // The music loops without end and is stopped in destroy, not in timeOver, so it plays on under
  // the end notice.
  if (app().userDataService->isMusicAllowed()) {
    eng::PlayOptions o;
    o.loops = -1;
    musicChannel = e.audio().play(music, o);
  }
  touchListener = e.input().addRuntimeTouchListener([this](const eng::TouchEvent& t) {
    onTouch(t);
    return true;
  });
  frameListener = e.addFrameListener([this] { onFrame(); }, scene.token());
}

void WobbetSnackScene::Impl::startSpawning() {
  eng::Engine& e = eng::engine();
  // With autoSpawn off the clock and arrows still run, but items appear only through direct calls
  // of spawnCookie.
  if (scene.autoSpawn) {
    scene.spawnCookie(correct, true);
    scene.every("wrong", wrongEveryMs, [this] {
      if (distractors.empty()) return;
      const auto i = app().rng().range(0, static_cast<int64_t>(distractors.size()) - 1);
      scene.spawnCookie(distractors[static_cast<size_t>(i)], false);
    });
    // Limited to 60 / 3 - 2 = 18 repeats, so the last right item drops at 54 s and has time to
    // reach the pet. With the one dropped at the start that makes 19. The wrong items have no
    // limit and run until their timer is cancelled.
    scene.every(
        "right", rightEveryMs, [this] { scene.spawnCookie(correct, true); }, gameDuration / 3 - 2);
  }
  // The sixtieth tick brings timeLeft to 0 and ends the round.
  scene.every(
      "clock", 1000,
      [this] {
        timeLeft = std::max(0, timeLeft - 1);
        clock->setText(std::to_string(timeLeft));
        if (timeLeft == 0) scene.timeOver();
      },
      gameDuration);
  for (int i = 0; i < 2; ++i)
    e.transitions().to(
        arrows[i],
        eng::TransitionParams().alpha(0.6f).x(arrows[i]->x + (i == 0 ? -1 : 1) * arrowSlide).ms(300));
}

// Gives back null before init or after the end of the round. The returned pointer is owned by the
// game group and dangles once the item is caught or falls away.
eng::DisplayObject* WobbetSnackScene::spawnCookie(const std::string& value, bool isCorrect,
                                                  std::optional<float> x) {
  Impl& m = *impl_;
  if (!m.game || m.over) return nullptr;
  const Constants& c = constants();
  auto item = makeItem(value, m.textItems);
  // Measured before scaling, so w and h are the sizes at scale 1.
  const eng::Bounds b = item->localBounds();
  const float w = b.width(), h = b.height();
  item->setScale(1.5f);
  const auto& vp = c.viewDefs.viewPort;
  if (!x) {
    // Keeps the scaled item inside the viewport: 90 wide on a viewport of 960 gives 90 to 870,
    // while half its scaled width is 67.5. The max keeps the range valid on a viewport too narrow
    // for it.
    const int lo = static_cast<int>(w), hi = std::max(lo, static_cast<int>(vp.width - w));
    x = static_cast<float>(app().rng().range(lo, hi));
  }
  // Starts above the screen's top, not just the viewport's: with h = 90 and a band of 40 over the
  // viewport, y is -130.
  item->setPosition(*x, -h - static_cast<float>(vp.originY - c.viewDefs.screen.originY));
  item->name = isCorrect ? "wobbetSnack.item.right" : "wobbetSnack.item.wrong";
  eng::DisplayObject* raw = m.game->insert(std::move(item));
  // Below the badge, the clock and the question; above the background.
  m.game->insert(raw, 1);
  eng::BodyOptions o;
  o.density = 1;
  o.friction = 0.3f;
  o.bounce = 0.2f;
  // Keeps the answer upright and readable when items bump into each other.
  o.isFixedRotation = true;
  m.physics.addBody(*raw, o);
  return raw;
}

// The newest finger takes over, and lifting an older one is ignored because its id no longer
// matches. The direction is fixed at the moment of touching, by the side of the pet the finger
// lands on; sliding doesn't change it. Both values are also updated during a bite, for
// petRunOrIdle to read afterwards.
void WobbetSnackScene::Impl::onTouch(const eng::TouchEvent& t) {
  if (over) return;
  if (t.phase == eng::TouchPhase::Began) {
    touchId = t.id;
    moving = true;
    direction = t.x > pet->x ? "right" : "left";
    pet->animPlay("run_" + direction);
  } else if ((t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Cancelled) &&
             t.id == touchId) {
    // A cancelled touch stops the pet as an ended one does.
    touchId = -1;
    moving = false;
    pet->animPlay("idle");
  }
}

void WobbetSnackScene::Impl::onFrame() {
  if (over) return;
  // Items that fell past the pet go once they are well below the screen.
  const auto& sc = constants().viewDefs.screen;
  const float below = static_cast<float>(sc.originY + sc.height) + 300;
  // Collected first and removed afterwards, because removeSelf changes the list of children being
  // walked.
  std::vector<eng::DisplayObject*> gone;
  for (const auto& c : game->children())
    if (c->y > below && c->name.starts_with("wobbetSnack.item.")) gone.push_back(c.get());
  for (eng::DisplayObject* c : gone) c->removeSelf();
  // Placed after the clearing above, so fallen items go even while the pet stands still or eats.
  if (!moving || eating) return;
  const float lo = screenLeft() + frameSize / 2, hi = screenRight() - frameSize / 2;
  const float nx = std::clamp(pet->x + (direction == "right" ? petStep : -petStep), lo, hi);
  // The bars move by the distance the pet really went after clamping, so they stay aligned with it
  // at the screen's sides.
  const float dx = nx - pet->x;
  if (dx == 0) return;
  pet->x = nx;
  upperBar->x += dx;
  lowerBar->x += dx;
}

// The two objects may come in either order, so both are tried. The upper bar counts any item,
// right or wrong; the lower one counts only right items, so a wrong item touching it just
// disappears without an answer being recorded.
void WobbetSnackScene::Impl::onCollision(const eng::Collision& c) {
  if (over) return;
  for (auto [bar, item] : {std::pair{c.object1, c.object2}, std::pair{c.object2, c.object1}}) {
    if (bar != upperBar && bar != lowerBar) continue;
    if (!item || item == upperBar || item == lowerBar || !physics.hasBody(*item)) return;
    const bool right = item->name == "wobbetSnack.item.right";
    // An item counts once: its body goes at its first contact, so a second
    // contact in the same step is not heard.
    physics.removeBody(*item);
    // Scoring reads the item's name, so it has to come before removeSelf.
    if (bar == upperBar || right) score1(*item);
    item->removeSelf();
    return;
  }
}

// Records the answer, refreshes the badge and starts the bite. The pet doesn't move until the
// animation's callback clears eating and lets it run or rest, depending on whether a finger is
// still down.
void WobbetSnackScene::Impl::score1(eng::DisplayObject& item) {
  const bool right = item.name == "wobbetSnack.item.right";
  answers.addAnswer(nullptr, right, 0);
  score->setText(std::to_string(answers.playerScore()));
  eating = true;
  auto done = [this] {
    // Cleared before petRunOrIdle picks the next sequence.
    pet->locked = false;
    eating = false;
    petRunOrIdle();
  };
  if (right) {
    pet->animPlay("yum", done, true);
    scene.after(eatSoundDelayMs, [this] { eng::engine().audio().play(eat); });
  } else {
    eng::engine().audio().play(incorrect);
    pet->animPlay("yuck", done, true);
  }
}

// over is set before anything else, so touches, frames, collisions and spawns that still arrive
// are dropped. It does nothing before startPlay or on a second call.
void WobbetSnackScene::timeOver() {
  Impl& m = *impl_;
  if (m.over || !m.started) return;
  m.over = true;
  m.stopSpawningAndClock();
  m.physics.pause();  // what is in the air stands still
  m.stopListening();
  m.moving = false;
  // The round can end in the middle of a bite, so the lock is lifted before idle is played.
  m.pet->locked = false;
  m.pet->animPlay("idle");
  const auto stats = m.answers.storeResult(gameDuration);
  timedGame::showEndNotice(*m.game, stats, leaveAfterMs, sceneName_, *this);
}

// Also runs for a scene that never got as far as playing, so it touches only members that are
// valid without init.
void WobbetSnackScene::destroy() {
  Impl& m = *impl_;
  m.stopListening();
  m.physics.pause();
  if (m.musicChannel) eng::engine().audio().stop(m.musicChannel);
  m.musicChannel = 0;
}

std::unique_ptr<eng::Scene> makeWobbetSnackScene() { return std::make_unique<WobbetSnackScene>(); }
