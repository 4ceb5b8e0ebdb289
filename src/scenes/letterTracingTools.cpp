// The developer scenes of letter tracing: the demo traces every key of a pool
// in turn; the maker records strokes over a cover art and writes them.
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/SceneManager.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/letterTracing.h"

namespace {
constexpr const char* demoSelect_ = "scenes.demoSelect";
constexpr double demoNextMs = 3500, replayStepMs = 20;
constexpr float makerScale = 1.5f, minSpacing = 10;

// The view owns the control; the caller gets a plain pointer for placing it. If the image does not
// load, a rounded box stands in, so the control can still be seen and tapped.
eng::DisplayObject* addControl(eng::Group& view, const std::string& folder, const std::string& file,
                               const std::string& name) {
  std::unique_ptr<eng::DisplayObject> img = eng::Image::load(app().resourcePath(folder + file));
  if (!img) img = std::make_unique<eng::RoundedRect>(80, 60, 10);
  img->name = name;
  return view.insert(std::move(img));
}

// The back control: the first tap runs `beforeLeaving` and goes back to the
// developer menu, removing `scene`; later taps do nothing.
void addBack(eng::Group& view, const std::string& scene, bool& leaving, std::function<void()> beforeLeaving) {
  const Constants& c = constants();
  // `substr(7)` drops the "scenes." prefix, so "scenes.letterTracingDemo" gives
  // "letterTracingDemo.back". A scene name shorter than seven characters would throw.
  eng::DisplayObject* back = addControl(view, c.assetsDir.general, "back.png", scene.substr(7) + ".back");
  back->anchorX = 0;
  back->anchorY = 0;
  back->setPosition(static_cast<float>(c.viewDefs.screen.originX) + 10,
                    static_cast<float>(c.viewDefs.viewPort.originY) + 10);
  // `leaving` is held by reference, so it must live as long as the control; both scenes keep it in
  // their Impl. It is set before anything else runs, and the demo's pending timer checks it too.
  back->addTapListener([&leaving, scene, beforeLeaving = std::move(beforeLeaving)](eng::TapEvent&) {
    if (leaving) return true;
    leaving = true;
    beforeLeaving();
    app().sceneManager->gotoScene(demoSelect_, scene);
    return true;
  });
}

// A key of a letter file: a digit, a lower-case letter, or an upper-case one followed by "u".
bool isTracingKey(const std::string& key) {
  // Accepts "7", "b" and "Bu"; refuses "", "B" and "bu". The cast is needed because `isdigit` is
  // undefined for negative char values.
  if (key.size() == 1)
    return std::isdigit(static_cast<unsigned char>(key[0])) || (key[0] >= 'a' && key[0] <= 'z');
  return key.size() == 2 && key[0] >= 'A' && key[0] <= 'Z' && key[1] == 'u';
}
}  // namespace

// ---- Demo ----------------------------------------------------------------

struct LetterTracingDemoScene::Impl {
  explicit Impl(LetterTracingDemoScene& s) : scene(s) {}
  LetterTracingDemoScene& scene;
  std::vector<std::string> keys;
  // Counts from 1, so every lookup in `keys` subtracts 1.
  int index = 1;
  bool leaving = false;
  TraceLetter* letter = nullptr;
  TraceLetter::Sounds sounds;
  LetterTouchRoute touches;

  void route() {
    touches.start(scene.token(), letter, [this] { completed(); });
  }
  // The letter of the current key; a key whose files are missing or broken
  // is passed over, so one bad file does not end the demo.
  void makeLetter() {
    // At most one try per key, so the loop ends even if no key has a letter. `index` has then gone
    // full circle, `letter` is still null, and `route` starts nothing.
    for (size_t tries = 0; tries < keys.size(); ++tries) {
      const std::string& key = keys[static_cast<size_t>(index - 1)];
      if (auto l = TraceLetter::create(key)) {
        l->sounds = sounds;
        // Index 0 places the letter before everything else in the view, so a later one does not
        // cover the back control.
        letter = scene.view->insert(std::move(l), 0);
        return;
      }
      std::fprintf(stderr, "[letterTracingDemo] no letter for \"%s\": going on with the next key\n",
                   key.c_str());
      advance();
    }
    if (!keys.empty()) std::fprintf(stderr, "[letterTracingDemo] no key of the pool has a letter\n");
  }
  // Wraps round at the end: with 26 keys, 25 goes to 26 and 26 goes to 1.
  void advance() { index = index >= static_cast<int>(keys.size()) ? 1 : index + 1; }
  void completed() {
    touches.stop();
    scene.after(demoNextMs, [this] {
      // The back control may have been tapped during the pause; no new letter should then be built
      // or routed.
      if (leaving) return;
      if (letter) letter->removeSelf();
      letter = nullptr;
      advance();
      makeLetter();
      route();
    });
  }
};

LetterTracingDemoScene::LetterTracingDemoScene() : impl_(std::make_unique<Impl>(*this)) {}
LetterTracingDemoScene::~LetterTracingDemoScene() = default;
TraceLetter* LetterTracingDemoScene::letter() const { return impl_->letter; }
int LetterTracingDemoScene::index() const { return impl_->index; }

// Upper-case keys carry a "u", so 'A' gives "Au", the form that `isTracingKey` accepts. An unknown
// pool name gives an empty list.
std::vector<std::string> LetterTracingDemoScene::poolKeys(const std::string& pool) {
  std::vector<std::string> keys;
  if (pool == "numbers")
    for (char ch = '0'; ch <= '9'; ++ch) keys.emplace_back(1, ch);
  else if (pool == "letters")
    for (char ch = 'a'; ch <= 'z'; ++ch) keys.emplace_back(1, ch);
  else if (pool == "lettersUp")
    for (char ch = 'A'; ch <= 'Z'; ++ch) keys.push_back(std::string(1, ch) + "u");
  return keys;
}

void LetterTracingDemoScene::create(eng::Group& view) {
  Impl& m = *impl_;
  m.keys = poolKeys(constants().lettersPool);
  if (m.keys.empty())
    std::fprintf(stderr, "[letterTracingDemo] unknown pool \"%s\"\n", constants().lettersPool.c_str());
  // Loaded before `makeLetter`, which copies the sounds into each letter it builds.
  m.sounds.complete = app().audioHandler->loadSound("assets/audio/magic-bell-sfx.mp3");
  m.makeLetter();
  addBack(view, "scenes.letterTracingDemo", m.leaving, [this] { impl_->touches.stop(); });
  m.route();
  loaded = true;
}

void LetterTracingDemoScene::destroy() {
  impl_->leaving = true;
  impl_->touches.stop();
}

std::unique_ptr<eng::Scene> makeLetterTracingDemoScene() {
  return std::make_unique<LetterTracingDemoScene>();
}

// ---- Maker ---------------------------------------------------------------

struct LetterTracingMakerScene::Impl {
  explicit Impl(LetterTracingMakerScene& s) : scene(s) {}
  LetterTracingMakerScene& scene;
  std::string key;
  // Points are in the group's own coordinates, with the group's position and its 1.5 scale taken
  // out.
  std::vector<TraceLetter::Stroke> strokes;
  bool hasStroke = false;  // a "began" on the art opened the last stroke
  bool leaving = false;
  eng::Group* group = nullptr;
  eng::DisplayObject* hand = nullptr;
  void cancelReplay() { scene.cancelTimer("replay"); }
};

LetterTracingMakerScene::LetterTracingMakerScene() : impl_(std::make_unique<Impl>(*this)) {}
LetterTracingMakerScene::~LetterTracingMakerScene() = default;
const std::vector<TraceLetter::Stroke>& LetterTracingMakerScene::strokes() const { return impl_->strokes; }

void LetterTracingMakerScene::create(eng::Group& view) {
  Impl& m = *impl_;
  const Constants& c = constants();
  eng::Engine& e = eng::engine();
  m.key = c.tchar;
  if (!isTracingKey(m.key)) {
    std::fprintf(stderr, "[letterTracingMaker] no letter key chosen (\"%s\"): nothing can be saved\n",
                 m.key.c_str());
    // An empty key is the mark for "cannot save": drawing still works, but `save` refuses at its
    // first test.
    m.key.clear();
  }
  m.group = view.add<eng::Group>();
  m.group->setPosition(eng::Engine::contentWidth / 2, eng::Engine::contentHeight / 2);
  m.group->setScale(makerScale);
  m.group->name = "letterTracingMaker.group";
  std::unique_ptr<eng::DisplayObject> art;
  if (!m.key.empty()) art = eng::Image::load(e.resourcePath(c.assetsDir.letter_tracing + m.key + "-e.png"));
  if (!art) {
    auto box = std::make_unique<eng::Rect>(TraceLetter::coverWidth, TraceLetter::coverHeight);
    box->setFillColor(eng::Color::rgb(1, 1, 1, 0.2f));
    art = std::move(box);
  }
  // The art is forced to the cover size whatever the image measures, so recorded points always
  // relate to the same area.
  art->setWidth(TraceLetter::coverWidth);
  art->setHeight(TraceLetter::coverHeight);
  art->name = "letterTracingMaker.art";
  art->addTouchListener([this](eng::TouchEvent& ev) {
    record(ev);
    return true;
  });
  m.group->insert(std::move(art));
  std::unique_ptr<eng::DisplayObject> hand = eng::Image::load(e.resourcePath(c.assetsDir.game + "tap.png"));
  if (!hand) hand = std::make_unique<eng::Circle>(12);
  // With both anchors at 0, the top left corner of the hand, not its centre, sits on the replayed
  // point.
  hand->anchorX = 0;
  hand->anchorY = 0;
  hand->isVisible = false;
  hand->name = "letterTracingMaker.hand";
  m.hand = m.group->insert(std::move(hand));

  eng::DisplayObject* saveControl =
      addControl(view, c.assetsDir.game, "button.png", "letterTracingMaker.save");
  saveControl->anchorY = 0;
  saveControl->setPosition(eng::Engine::contentWidth / 2,
                           static_cast<float>(c.viewDefs.viewPort.originY) + 10);
  saveControl->addTapListener([this](eng::TapEvent&) {
    save();
    return true;
  });
  addBack(view, "scenes.letterTracingMaker", m.leaving, [this] { impl_->cancelReplay(); });
  loaded = true;
}

void LetterTracingMakerScene::record(const eng::TouchEvent& e) {
  Impl& m = *impl_;
  if (e.phase == eng::TouchPhase::Began) {
    m.strokes.emplace_back();
    m.hasStroke = true;
  }
  if (e.phase != eng::TouchPhase::Began && e.phase != eng::TouchPhase::Moved) return;
  // A finger that came onto the art from beside it has no stroke to add to.
  if (!m.hasStroke || m.strokes.empty()) return;
  // Drawing hides the hand. A replay still running goes on moving it unseen, as its timer changes
  // only the position.
  m.hand->isVisible = false;
  eng::Vec2 p;
  // If the conversion fails the point is dropped; after a "began" this leaves an empty stroke,
  // which `save` skips.
  if (!m.group->contentToLocal(e.x, e.y, p)) return;
  TraceLetter::Stroke& s = m.strokes.back();
  // The first two points are stored without a distance test or a dot. From the third on, a point
  // must lie more than 10 group units from the last stored one, about 15 on screen at scale 1.5: a
  // step of (6, 8) is exactly 10 and is dropped.
  if (s.size() > 1) {
    const float dx = p.x - s.back().x, dy = p.y - s.back().y;
    if (std::sqrt(dx * dx + dy * dy) <= minSpacing) return;
    s.push_back(p);
    auto dot = std::make_unique<eng::Circle>(5);
    dot->setFillColor(eng::Color::rgb(1, 0, 0));
    dot->alpha = 0.4f;
    dot->setPosition(p.x, p.y);
    dot->name = "letterTracingMaker.dot";
    m.group->insert(std::move(dot));
  } else {
    s.push_back(p);
  }
}

// Returns false without a key, without a point, or when the folder or file cannot be made. The
// replay starts only after a successful write.
bool LetterTracingMakerScene::save() {
  Impl& m = *impl_;
  if (m.key.empty()) {
    std::fprintf(stderr, "[letterTracingMaker] no letter key chosen: nothing written\n");
    return false;
  }
  // Every stroke drawn so far; one that never got a point (a finger that came
  // onto the art from beside it) has nothing to write.
  nlohmann::json out = nlohmann::json::array();
  const TraceLetter::Stroke* last = nullptr;
  for (const auto& s : m.strokes) {
    if (s.empty()) continue;
    nlohmann::json stroke = nlohmann::json::array();
    for (const eng::Vec2& p : s)
      stroke.push_back({{"x", std::round(p.x * 100) / 100}, {"y", std::round(p.y * 100) / 100}});
    out.push_back(std::move(stroke));
    last = &s;
  }
  if (!last) {
    std::fprintf(stderr, "[letterTracingMaker] no stroke drawn: nothing written\n");
    return false;
  }
  const std::string path = app().documentsPath("assets/" + m.key + "-e.json");
  // The folder has to exist before the file is written, so the order of the two tests matters.
  if (!utils::createFolder(app().documentsPath("assets")) ||
      !utils::createFile(path, out.dump() + "\n"))
    return false;
  std::printf("[letterTracingMaker] wrote %zu strokes to %s\n", out.size(), path.c_str());

  // The hand replays the last stroke up to its last but one point.
  m.cancelReplay();
  // The replay works on its own copy, because `last` points into `strokes`, which can grow and
  // move in memory when another stroke is begun.
  const TraceLetter::Stroke stroke = *last;
  auto i = std::make_shared<size_t>(0);
  m.hand->setPosition(stroke[0].x, stroke[0].y);
  m.hand->isVisible = true;
  m.hand->toFront();
  every("replay", replayStepMs, [this, stroke, i] {
    Impl& mm = *impl_;
    // Five points put the hand on index 0 at once, then on 1, 2 and 3; the fourth tick stops the
    // timer. Adding 2 to `*i`, not subtracting from the unsigned size, keeps a one-point stroke
    // from wrapping round: it stops on the first tick, with the hand still showing.
    if (*i + 2 >= stroke.size()) return mm.cancelReplay();
    ++*i;
    mm.hand->setPosition(stroke[*i].x, stroke[*i].y);
  });
  return true;
}

void LetterTracingMakerScene::destroy() {
  // Makes the back control inert from here on, should a tap still reach it.
  impl_->leaving = true;
  impl_->cancelReplay();
}

std::unique_ptr<eng::Scene> makeLetterTracingMakerScene() {
  return std::make_unique<LetterTracingMakerScene>();
}
