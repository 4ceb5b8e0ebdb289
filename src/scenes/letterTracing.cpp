/*
 * Has one key traced twice, then moves to the next scene. `create` works out the key from the
 * category's question, loads the sounds and puts up the letter; `show` opens the touch route, or
 * leaves at once if `create` failed. A finished letter closes the route and brings in a host, and
 * a timer then swaps in a fresh letter and reopens the route, or leaves after the last tracing.
 * The route reads the scene's `letter` pointer on every touch, so that pointer has to be null
 * whenever no letter is up.
 */
#include "scenes/letterTracing.h"

#include <cstdio>

#include "base/constants.h"
#include "classes/globals.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnimatedSprite.h"
#include "components/ParticleEffect.h"
#include "components/dragons.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/timedGameParts.h"

namespace {
constexpr const char* sceneName_ = "scenes.letterTracing";
constexpr const char* nextScene_ = "scenes.wobbetSnack";
constexpr double celebrateMs = 2500, hostFlyMs = 400;
constexpr float hostFrameW = 196, hostFrameH = 176, hostScale = 1.5f;

std::unique_ptr<AnimatedSprite> makeHost(const std::string& sheet) {
  return AnimatedSprite::create({constants().assetsDir.sprites + "dragons/" + sheet},
                                {{static_cast<int>(hostFrameW), static_cast<int>(hostFrameH), 12}},
                                {dragons::fly(700)});
}
}  // namespace

struct LetterTracingScene::Impl {
  explicit Impl(LetterTracingScene& s) : scene(s) {}
  LetterTracingScene& scene;
  std::string key;
  int tracingsLeft = 2;
  bool lastTracing = false;
  bool failed = false;
  size_t nextHost = 0;
  bool cornersSet = false;
  eng::Vec2 corners[2];
  TraceLetter* letter = nullptr;
  eng::Emitter* stars = nullptr;
  TraceLetter::Sounds sounds;
  eng::Sound music, prompt;
  int musicChannel = 0;
  LetterTouchRoute touches;

  void route() {
    touches.start(scene.token(), letter, [this] { completed(); });
  }
  // Leaves `letter` as it was when it returns false; both callers hold null there beforehand.
  // `sounds` and `stars` must be set first, because the sounds are copied into the letter and the
  // emitter decides its place.
  bool makeLetter() {
    std::string error;
    auto l = TraceLetter::create(key, &error);
    if (!l) {
      std::fprintf(stderr, "[letterTracing] cannot trace \"%s\": %s; on to the snack game\n", key.c_str(),
                   error.c_str());
      return false;
    }
    l->sounds = sounds;
    // Taking the emitter's index puts each letter before the stars in the view, the replacement
    // just like the first.
    letter = scene.view->insert(std::move(l), stars ? scene.view->indexOf(stars) : -1);
    return true;
  }
  void leave() {
    touches.stop();
    sceneManager().gotoScene(nextScene_, sceneName_);
  }
  void showHost();
  void completed();
};

void LetterTouchRoute::start(eng::LifeToken owner, TraceLetter* const& letter,
                             std::function<void()> onComplete) {
  // A start while a listener is registered does nothing, so `stop` has to come before any new
  // start.
  if (id_ || !letter) return;
  id_ = eng::engine().input().addRuntimeTouchListener(
      [owner = std::move(owner), slot = &letter, done = std::move(onComplete)](const eng::TouchEvent& e) {
        if (owner.expired()) return true;
        if (TraceLetter* l = *slot) l->touchListener(e, done);
        return true;
      });
}

void LetterTouchRoute::stop() {
  if (id_) eng::engine().input().removeRuntimeTouchListener(id_);
  id_ = 0;
}

LetterTracingScene::LetterTracingScene() : impl_(std::make_unique<Impl>(*this)) {}
LetterTracingScene::~LetterTracingScene() = default;
TraceLetter* LetterTracingScene::letter() const { return impl_->letter; }
const std::string& LetterTracingScene::key() const { return impl_->key; }
int LetterTracingScene::tracingsLeft() const { return impl_->tracingsLeft; }
bool LetterTracingScene::lastTracing() const { return impl_->lastTracing; }

void LetterTracingScene::create(eng::Group& view) {
  Impl& m = *impl_;
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const std::string category = persistentData().sub(state::selectedGame).text("category");
  const auto question = timedGame::firstQuestion("letterTracing", category);
  if (!question || !utils::isLetterTracingAvailable(question->answerText)) {
    std::fprintf(stderr, "[letterTracing] \"%s\" has no letter to trace; on to the snack game\n",
                 category.c_str());
    m.failed = true;
    // The scene counts as loaded on failure too; `failed` then makes `show` leave instead of
    // opening the route.
    loaded = true;
    return;
  }
  m.key = TraceLetter::keyFor(*question->answerText);

  AudioHandler& ah = audioHandler();
  m.sounds.complete = ah.loadSound("assets/audio/magic-bell-sfx.mp3");
  const auto& tracks = c.musicFiles.racing_tracks;
  if (userDataService().isMusicAllowed()) {
    m.music = ah.loadSound(
        "assets/audio/racing-tracks/" +
        tracks[static_cast<size_t>(e.random().range(0, static_cast<int64_t>(tracks.size()) - 1))]);
    m.prompt = ah.loadSound("assets/audio/letter-tracing/TR_" + m.key + ".mp3");
    eng::PlayOptions loop;
    loop.loops = -1;
    // The music loops, so its channel is kept for `destroy` to stop. It stays 0 when music is not
    // allowed, and the spoken prompt is skipped then as well.
    m.musicChannel = e.audio().play(m.music, loop);
    e.audio().play(m.prompt);
  }

  ParticleEffect lava("lava_flow.json");
  m.stars = view.insert(lava.createEmitter({{"textureFileName", c.assetsDir.particles + "star2.png"},
                                            {"speed", 465},
                                            {"startParticleSize", 85},
                                            {"startColorAlpha", 1},
                                            {"startColorVarianceBlue", 283}}));
  m.stars->setPosition(eng::Engine::contentWidth / 2, eng::Engine::contentHeight / 2);
  m.stars->name = "letterTracing.stars";
  if (!m.makeLetter()) m.failed = true;
  loaded = true;
}

void LetterTracingScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  Impl& m = *impl_;
  if (m.failed) return m.leave();
  m.route();
}

void LetterTracingScene::Impl::showHost() {
  const Constants& c = constants();
  if (!cornersSet) {
    cornersSet = true;
    const auto& sc = c.viewDefs.screen;
    const auto& vp = c.viewDefs.viewPort;
    // Half the scaled frame: 196 * 1.5 / 2 = 147 across and 176 * 1.5 / 2 = 132 down. Setting the
    // host's centre this far in from the edges keeps the whole frame on screen.
    const float halfW = hostFrameW * hostScale / 2, halfH = hostFrameH * hostScale / 2;
    const float top = static_cast<float>(vp.originY) + halfH;
    corners[0] = {static_cast<float>(sc.originX) + halfW, top};
    corners[1] = {static_cast<float>(sc.originX + sc.width) - halfW, top};
  }
  if (nextHost >= dragons::count) return;
  const size_t n = nextHost++;
  auto host = makeHost(dragons::sheets[n]);
  host->setScale(hostScale);
  // The first host flies to the left corner; a later one is mirrored and flies to the right.
  if (n > 0) host->xScale = -hostScale;
  host->setPosition(eng::Engine::contentWidth / 2, eng::Engine::contentHeight / 2);
  host->name = "letterTracing.host" + std::to_string(n + 1);
  AnimatedSprite* h = scene.view->insert(std::move(host));
  h->animPlay("fly");
  const eng::Vec2 to = corners[n < 1 ? 0 : 1];
  eng::engine().transitions().to(h, eng::TransitionParams().x(to.x).y(to.y).ms(hostFlyMs));
}

void LetterTracingScene::Impl::completed() {
  // Closing the route keeps touches off the finished letter during the pause, and lets `route`
  // register a listener again afterwards.
  touches.stop();
  if (stars) stars->start();
  showHost();
  scene.after(celebrateMs, [this] {
    if (lastTracing) return leave();
    if (letter) letter->removeSelf();
    letter = nullptr;
    if (!makeLetter()) return leave();
    route();
    // Counts replacement letters, not finished ones: the first completion takes 2 down to 1 and
    // marks the new letter as the last, so the second completion leaves before getting here.
    if (--tracingsLeft == 1) lastTracing = true;
  });
}

void LetterTracingScene::destroy() {
  Impl& m = *impl_;
  m.touches.stop();
  if (m.musicChannel) eng::engine().audio().stop(m.musicChannel);
  // Zeroed so that a repeated call cannot stop a channel number that is no longer this scene's.
  m.musicChannel = 0;
}

std::unique_ptr<eng::Scene> makeLetterTracingScene() { return std::make_unique<LetterTracingScene>(); }
