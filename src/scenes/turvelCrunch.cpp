/*
 * Runs a one-minute game where tapped cookies fly to a creature in the middle and are scored on
 * arrival. create() picks the question and fetches what it needs, init() builds the views, show()
 * lets the host ask, entrance() brings the cookies in and startGame() starts the clock and their
 * lives. From then on a cookie leaves by a tap, through arrived(), or by its own timer, through
 * onDie, and both paths meet in respawnCookie(). The right and wrong totals follow what is on the
 * ring, and the finished flag stops taps and new cookies.
 */
#include "scenes/turvelCrunch.h"

#include <algorithm>
#include <cmath>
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
#include "lib/utils.h"
#include "scenes/timedGameParts.h"

namespace {
constexpr const char* sceneName_ = "scenes.turvelCrunch";
constexpr int gameDuration = 60;
constexpr double leaveAfterMs = 3000;
// Draws that look for a value other than the last one before the ring is
// searched in order (a question whose values are all equal has none).
constexpr int maxRedraws = 24;
// A pet's Turvel shares its number: "WOBBET29" has "TURVEL29".
std::string turvelOf(const std::string& pet) {
  // Searching backwards from position 0 tests the start of the string only; 6 is the length of
  // "WOBBET". Other names come back unchanged.
  return pet.rfind("WOBBET", 0) == 0 ? "TURVEL" + pet.substr(6) : pet;
}
}  // namespace

// The cookie -----------------------------------------------------------------

TurvelCrunchCookie::TurvelCrunchCookie(const std::string& value, bool right) {
  const Constants& c = constants();
  // The picture has to be the first child: set() measures it and init() attaches touches to it as
  // child(0).
  insert(timedGame::builtInPicture(c.assetsDir.turvel_crunch, "cookie.png", 150, 150));
  eng::TextStyle s;
  s.font = app().resourcePath(c.fonts.BPReplayBold);
  s.fontSize = 72;
  s.color = {0, 0, 0, 1};
  lbl = add<eng::Text>(value, s);
  lbl->name = "turvelCrunch.cookieText";
  name = "turvelCrunch.cookie";
  set(value, right);
}

TurvelCrunchCookie::~TurvelCrunchCookie() = default;

// The label is fitted to 80 percent of the picture's width, so 120 for a picture of 150. The value
// is also remembered, so that respawnCookie() can avoid showing it twice in a row.
void TurvelCrunchCookie::set(const std::string& value, bool right) {
  lbl->setText(value);
  utils::adjustFontSizeOfText(*lbl, 0.8 * std::max(1.f, child(0)->width()), std::nullopt);
  lastValue = value;
  isCorrect = right;
}

void TurvelCrunchCookie::die(std::function<void()> callback, double delayMs) {
  // It stands and takes taps until it starts to shrink: a tap before then
  // cancels this timer, so the cookie is never counted off twice.
  after("die", delayMs, [this, callback] {
    // From here tap() refuses the cookie, while the shrinking takes another 500 ms before the
    // callback runs.
    state = State::Dying;
    eng::engine().transitions().to(
        this, eng::TransitionParams().scale(0.01f).ms(500).ease(eng::easing::outCubic).then([callback] {
          if (callback) callback();
        }));
  });
}

// A life is 3, 4 or 5 whole seconds, then up to one more second before the shrinking starts. With
// 4 seconds and a delay of 300 ms the cookie is gone after 4.8 seconds.
void TurvelCrunchCookie::respawnAfterSomeTime() {
  const double life = 1000.0 * static_cast<double>(app().rng().range(3, 5));
  after("respawn", life, [this] { die(onDie, static_cast<double>(app().rng().range(0, 1000))); });
}

// Stops the waiting timers only. A shrink that has begun is a transition and has to be cancelled
// apart, as destroy() does.
void TurvelCrunchCookie::kill() { cancelTimers(); }

// The scene ------------------------------------------------------------------

struct TurvelCrunchScene::Impl {
  explicit Impl(TurvelCrunchScene& s) : scene(s), answers(app()) {}
  TurvelCrunchScene& scene;
  GameAnswerService answers;
  std::optional<Question> question;
  std::vector<Entry> entries;
  // How many right and wrong cookies are on the ring, not how many were tapped. A cookie is taken
  // off its total when it goes and added under its new kind when it returns.
  int totalRight = 0, totalWrong = 0;
  // The number shown to the child, kept apart from the results that the answer service stores.
  int badge = 0;
  int timeLeft = gameDuration;
  bool started = false, inPlay = false, finished = false;
  std::string turvelId;
  std::optional<std::string> petId;

  eng::Group* game = nullptr;
  eng::Group* intro = nullptr;
  std::unique_ptr<TutorialMC> host;
  AnimatedSprite* turvel = nullptr;
  eng::Text* score = nullptr;
  eng::Text* clock = nullptr;
  // The game group owns the cookies; these pointers serve the loops over the ring.
  std::vector<TurvelCrunchCookie*> cookies;
  int musicChannel = 0;
  eng::Sound eat, loop, incorrect;

  float cx() const {
    const auto& vp = constants().viewDefs.viewPort;
    return static_cast<float>(vp.originX + vp.width / 2);
  }
  float cy() const {
    const auto& vp = constants().viewDefs.viewPort;
    return static_cast<float>(vp.originY + vp.height / 2);
  }
  // The error is set before the loaded flag, so it is already in place when the scene reports
  // itself loaded.
  void fail() {
    app().loader->setCriticalDownloadError();
    scene.loaded = true;
  }
  void init();
  void entrance();
  void startGame();
  void tap(TurvelCrunchCookie& cookie);
  void arrived(TurvelCrunchCookie& cookie);
  void count(bool right, int by) { (right ? totalRight : totalWrong) += by; }
};

// Gives six shuffled entries, or none when there is no right value. Right "3" with wrong "4" and
// "5" gives "3" three times, "4" and "5" once each and one of those two again.
std::vector<TurvelCrunchScene::Entry> TurvelCrunchScene::makeEntries(
    const std::vector<std::string>& rightIn, const std::vector<std::string>& wrongIn) {
  std::vector<Entry> out;
  if (rightIn.empty()) return out;
  // Works on a copy, so the caller's list keeps its order. The list must not be empty, since short
  // ones are filled up with their first value; both callers' lists are checked beforehand.
  auto three = [](std::vector<std::string> v) {
    app().rng().shuffle(v);
    while (v.size() < 3) v.push_back(v.front());
    v.resize(3);
    return v;
  };
  for (const auto& v : three(rightIn)) out.push_back({v, true});
  if (wrongIn.empty()) {
    // No distractors: the ring carries right values only rather than none.
    std::fprintf(stderr,
                 "[turvelCrunch] the question has no distractors: every cookie carries a right value\n");
    for (const auto& v : three(rightIn)) out.push_back({v, true});
  } else {
    for (const auto& v : three(wrongIn)) out.push_back({v, false});
  }
  app().rng().shuffle(out);
  return out;
}

TurvelCrunchScene::TurvelCrunchScene() : impl_(std::make_unique<Impl>(*this)) {}
TurvelCrunchScene::~TurvelCrunchScene() = default;
bool TurvelCrunchScene::playing() const { return impl_->inPlay && !impl_->finished; }
int TurvelCrunchScene::totalRight() const { return impl_->totalRight; }
int TurvelCrunchScene::totalWrong() const { return impl_->totalWrong; }
const std::vector<TurvelCrunchCookie*>& TurvelCrunchScene::cookies() const { return impl_->cookies; }

void TurvelCrunchScene::create(eng::Group&) {
  Impl& m = *impl_;
  const std::string category = app().persistentData->sub(state::selectedGame).text("category");
  m.question = timedGame::firstQuestion("turvelCrunch", category);
  if (!m.question) return m.fail();  // nothing to ask: as a failed download
  m.entries = makeEntries(timedGame::splitValues(m.question->answerText),
                          timedGame::splitValues(m.question->distractorText));
  if (m.entries.empty()) {
    std::fprintf(stderr, "[turvelCrunch] the question of \"%s\" has no answer text\n", category.c_str());
    return m.fail();
  }
  // The totals are filled before the cookies exist: 3 and 3 as a rule, 6 and 0 without
  // distractors.
  for (const Entry& e : m.entries) m.count(e.isCorrect, 1);
  // The host is one of the pets on the device; the Turvel one of the Turvel
  // sets, else the Turvel of that pet (or of the first pet).
  const std::string pet = timedGame::drawSpriteSet(ManifestService::Types::wobbet,
                                                   constants().wobbetList.front(), "turvelCrunch");
  m.turvelId = timedGame::drawSpriteSet(ManifestService::Types::turvel, turvelOf(pet), "turvelCrunch");
  // The host's pet first; without it the game goes on without its intro.
  app().loader->downloadFiles(
      pet, Loader::AssetType::wobbetSprite, eng::guarded(token(), [this, pet](bool ok, int64_t) {
        Impl& m = *impl_;
        // A failed pet leaves petId empty and the chain goes on.
        if (ok) m.petId = pet;
        timedGame::downloadBeforePlay(m.question->questionAudio, m.turvelId, Loader::AssetType::turvelSprite,
                                      token(), [this](bool ok) {
                                        // Unlike the pet, the question's clip and the Turvel's
                                        // sprites are required.
                                        if (!ok) return impl_->fail();
                                        impl_->init();
                                      });
      }));
}

void TurvelCrunchScene::Impl::init() {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& sc = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;
  eng::Group& view = *scene.view;

  game = view.add<eng::Group>();
  game->name = "turvelCrunch.game";
  {
    const std::string world = "worlds/world" + std::to_string(e.random().range(3, 8)) + ".jpg";
    auto bg = timedGame::builtInPicture(c.assetsDir.turvel_crunch, world, 960, 640);
    // A fifth wider than the screen and fixed at its top-left corner, so the surplus hangs over
    // the right edge: 1152 on a screen of 960.
    bg->setWidth(static_cast<float>(1.2 * sc.width));
    bg->setHeight(static_cast<float>(sc.height));
    bg->anchorX = bg->anchorY = 0;
    bg->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
    bg->name = "turvelCrunch.background";
    game->insert(std::move(bg));
  }
  score = timedGame::addScoreBadge(*game, "turvelCrunch");
  clock = timedGame::addTimeLabel(*game, "turvelCrunch", 55, {1, 1, 1, 1});
  {
    eng::TextStyle s;
    s.font = e.resourcePath(c.fonts.BPReplayBold);
    s.fontSize = 35;
    s.color = {0, 0, 0, 1};
    s.align = eng::TextAlign::Center;
    auto* t = game->add<eng::Text>(question->questionText.value_or(""), s);
    t->anchorY = 0;
    t->setPosition(cx(), static_cast<float>(vp.originY));
    t->name = "turvelCrunch.question";
  }
  const auto seq = [](const char* name, int sheet, int count, double ms, int loops) {
    return eng::SpriteSequence::run(name, 1, count, ms, loops).onSheet(sheet);
  };
  const auto& tp = c.docPath.turvelSprites;
  // The sheet numbers in the sequences follow the order of these files, counted from 1: "idle" and
  // "yum" run on the first with 40 frames, "yuck" on the second with 60.
  turvel = game->insert(AnimatedSprite::create(
      {fillTemplate(tp.idle, turvelId), fillTemplate(tp.squiggle, turvelId)},
      {{258, 258, 40}, {258, 258, 60}},
      {seq("idle", 1, 40, 900, 0), seq("yum", 1, 40, 200, 4), seq("yuck", 2, 60, 1000, 1)}));
  turvel->name = "turvelCrunch.turvel";
  turvel->setPosition(cx(), cy());
  // Stays unseen and tiny until the last cookie has reached its place in entrance().
  turvel->alpha = 0;
  turvel->setScale(0.015f);
  turvel->animPlay("idle");

  for (size_t i = 0; i < entries.size(); ++i) {
    auto* cookie = game->insert(std::make_unique<TurvelCrunchCookie>(entries[i].value, entries[i].isCorrect));
    const double a = 43.0 * static_cast<double>(i + 1);  // radians: about every 56 degrees round an oval
    const float h = cookie->height();
    // px and py are the cookie's home, to which entrance() and respawnCookie() bring it. Half its
    // height is taken off the vertical reach to keep it on the screen: 0.45 of 640 less 75 gives
    // 213 either way from the centre.
    cookie->px = cx() + static_cast<float>(std::cos(a) * 0.4 * sc.width);
    cookie->py = cy() + static_cast<float>(std::sin(a) * (0.45 * sc.height - h / 2));
    cookie->setPosition(cookie->px, cookie->py);
    cookie->alpha = 0;
    cookie->isVisible = false;
    // Its picture and its label take the touch: a group has no area of its own.
    for (eng::DisplayObject* part : {cookie->child(0), static_cast<eng::DisplayObject*>(cookie->lbl)})
      part->addTouchListener([this, cookie](eng::TouchEvent& t) {
        if (t.phase == eng::TouchPhase::Began) tap(*cookie);
        return true;
      });
    cookies.push_back(cookie);
  }

  AudioHandler& ah = *app().audioHandler;
  eat = ah.loadSound("assets/audio/wobbet-snack/eat.mp3");
  loop = ah.loadSound("assets/audio/wobbet-snack/bgloop.mp3");
  incorrect = ah.loadSound("assets/audio/game/incorrect.mp3");
  // Without permission the channel stays 0, which tells destroy() that there is no music to stop.
  if (app().userDataService->isMusicAllowed()) {
    eng::PlayOptions o;
    o.loops = -1;
    musicChannel = e.audio().play(loop, o);
  }

  intro = view.add<eng::Group>();
  intro->name = "turvelCrunch.intro";
  host = timedGame::questionHost(*intro, petId, *question);
  // The entries are shuffled, so the first right one has to be looked for.
  const Entry* firstRight = &entries.front();
  for (const Entry& en : entries)
    if (en.isCorrect) {
      firstRight = &en;
      break;
    }
  // A cookie of its own, not one of the ring: it takes no taps, has no life timer and is in
  // neither total.
  auto sample = std::make_unique<TurvelCrunchCookie>(firstRight->value, true);
  sample->name = "turvelCrunch.sample";
  sample->setPosition(cx() + sample->width() / 2, cy());
  intro->insert(std::move(sample));
  // Ready once the host has its clip, so the intro is not cut.
  host->load(eng::guarded(scene.token(), [this] { scene.loaded = true; }));
}

void TurvelCrunchScene::show(eng::Phase phase) {
  Impl& m = *impl_;
  // There is no game group when create() failed, and then there is nothing to run. The started
  // flag keeps a second showing from asking the question again.
  if (phase != eng::Phase::Did || !m.game || m.started) return;
  m.started = true;
  m.host->run(eng::guarded(token(), [this] { impl_->entrance(); }));
}

// Sends the cookies from the centre to their homes one after another. The first starts after 150
// ms and the sixth after 900 ms, so the last arrives at 1300 ms.
void TurvelCrunchScene::Impl::entrance() {
  eng::Engine& e = eng::engine();
  intro->isVisible = false;
  for (size_t i = 0; i < cookies.size(); ++i) {
    TurvelCrunchCookie* k = cookies[i];
    k->isVisible = true;
    k->alpha = 1;
    k->setScale(0.01f);
    k->setPosition(cx(), cy());
    eng::TransitionParams p;
    p.x(k->px)
        .y(k->py)
        .scale(1)
        .ms(400)
        .after(150.0 * static_cast<double>(i + 1))
        .ease(eng::easing::outCubic);
    // Only the last cookie carries the next step: the Turvel grows for 400 ms, and then play
    // begins.
    if (i + 1 == cookies.size())
      p.then(eng::guarded(scene.token(), [this] {
        eng::engine().transitions().to(turvel,
                                       eng::TransitionParams()
                                           .scale(1.5f)
                                           .alpha(1)
                                           .ms(400)
                                           .ease(eng::easing::outCubic)
                                           .then(eng::guarded(scene.token(), [this] { startGame(); })));
      }));
    e.transitions().to(k, p);
  }
}

void TurvelCrunchScene::Impl::startGame() {
  inPlay = true;
  // The timer is limited to 60 ticks, and the sixtieth brings the time to 0 and ends the game.
  scene.every(
      "clock", 1000,
      [this] {
        timeLeft = std::max(0, timeLeft - 1);
        clock->setText(std::to_string(timeLeft));
        if (timeLeft == 0) scene.gameOver();
      },
      gameDuration);
  for (TurvelCrunchCookie* k : cookies) {
    k->state = TurvelCrunchCookie::State::Standing;
    // The cookie is counted off before respawnCookie() reads the totals. If it was one of two
    // right ones, that function sees 1 and brings it back right.
    k->onDie = [this, k] {
      count(k->isCorrect, -1);
      scene.respawnCookie(*k, false);
    };
    k->respawnAfterSomeTime();
  }
}

void TurvelCrunchScene::Impl::tap(TurvelCrunchCookie& k) {
  // A cookie that is shrinking away or already flying takes no second tap,
  // so it is neither scored twice nor counted off the ring twice.
  if (finished || k.state != TurvelCrunchCookie::State::Standing) return;
  // The answer is recorded at the tap, while the badge changes 800 ms later when the cookie lands.
  answers.updateScore(k.isCorrect);
  // The life timers have to stop before the flight, or the cookie could also die on its way and be
  // counted off again.
  k.kill();
  k.state = TurvelCrunchCookie::State::Flying;
  TurvelCrunchCookie* kp = &k;
  eng::engine().transitions().to(kp, eng::TransitionParams()
                                         .x(cx())
                                         .y(cy())
                                         .alpha(0.2f)
                                         .scale(0.3f)
                                         .ms(800)
                                         .ease(eng::easing::outCubic)
                                         .then(eng::guarded(scene.token(), [this, kp] { arrived(*kp); })));
}

void TurvelCrunchScene::Impl::arrived(TurvelCrunchCookie& k) {
  eng::Audio& audio = eng::engine().audio();
  turvel->locked = false;
  // A wrong cookie takes a point but not below zero: one right and then two wrong show 1, 0, 0.
  if (k.isCorrect) {
    count(true, -1);
    turvel->animPlayChain({"yum", "idle"});
    audio.play(eat);
    ++badge;
  } else {
    turvel->animPlayChain({"yuck", "idle"});
    count(false, -1);
    audio.play(incorrect);
    if (badge > 0) --badge;
  }
  score->setText(std::to_string(badge));
  k.isVisible = false;
  k.state = TurvelCrunchCookie::State::Hidden;
  // A cookie still flying when time runs out lands and changes the badge too, and is then left
  // hidden by this call.
  scene.respawnCookie(k, true);
}

// Gives a cookie its next value and puts it back at its home, or leaves it hidden once the game is
// over. The caller must have counted it off already.
void TurvelCrunchScene::respawnCookie(TurvelCrunchCookie& k, bool tapped) {
  Impl& m = *impl_;
  if (m.finished) {
    k.isVisible = false;
    k.state = TurvelCrunchCookie::State::Hidden;
    return;
  }
  if (m.entries.empty()) return;
  eng::Random& rnd = app().rng();
  const auto draw = [&rnd](int64_t n) { return static_cast<size_t>(rnd.range(0, n - 1)); };
  const Entry* next = nullptr;
  // A tapped cookie may return with either kind, even when no right one is left. One that timed
  // out may do so only while at least two right ones remain, which keeps ignored cookies from
  // emptying the ring of answers.
  if (tapped || m.totalRight > 1) {
    for (int i = 0; i < maxRedraws && !next; ++i) {
      const Entry& e = m.entries[draw(static_cast<int64_t>(m.entries.size()))];
      if (e.value != k.lastValue) next = &e;
    }
    for (size_t i = 0; i < m.entries.size() && !next; ++i)
      if (m.entries[i].value != k.lastValue) next = &m.entries[i];
    if (!next) next = &m.entries[draw(static_cast<int64_t>(m.entries.size()))];  // every value is the same
  } else {
    // At most one right cookie is left: this one comes back right.
    std::vector<const Entry*> rights;
    for (const Entry& e : m.entries)
      if (e.isCorrect) rights.push_back(&e);
    // makeEntries() puts in at least three right entries, so the list is not empty here.
    next = rights[draw(static_cast<int64_t>(rights.size()))];
  }
  k.set(next->value, next->isCorrect);
  // A transition still running would keep changing the position and size set below.
  eng::engine().transitions().cancel(&k);
  k.setPosition(k.px, k.py);
  k.setScale(1);
  k.isVisible = true;
  k.alpha = 1;
  k.state = TurvelCrunchCookie::State::Standing;
  // Balances the subtraction made in arrived() or onDie, now under the new kind.
  m.count(k.isCorrect, 1);
  k.respawnAfterSomeTime();
}

void TurvelCrunchScene::gameOver() {
  Impl& m = *impl_;
  if (m.finished) return;
  // Set before the result is stored, so later taps are refused and cannot add to it.
  m.finished = true;
  cancelTimer("clock");
  // The cookies keep their lives: those that end now shrink away and stay away.
  const auto stats = m.answers.storeResult(gameDuration);
  timedGame::showEndNotice(*m.game, stats, leaveAfterMs, sceneName_, *this);
}

// Marks the game finished first, then ends timers and transitions, so that no callback brings a
// cookie back while the scene is taken down. Cookies already removed are passed over.
void TurvelCrunchScene::destroy() {
  Impl& m = *impl_;
  m.finished = true;
  eng::Engine& e = eng::engine();
  for (TurvelCrunchCookie* k : m.cookies) {
    if (k->isRemoved()) continue;
    k->kill();
    e.transitions().cancel(k);
  }
  if (m.musicChannel) e.audio().stop(m.musicChannel);
  m.musicChannel = 0;
}

std::unique_ptr<eng::Scene> makeTurvelCrunchScene() { return std::make_unique<TurvelCrunchScene>(); }
