/*
 * Keeps scenes by name: loadScene builds one from its factory and leaves it hidden on the stage,
 * gotoScene swaps the visible one, and removeScene takes it apart. Each view sits in a frame
 * group, so showing acts on the view while fitting to the window scales the frame. Scene callbacks
 * run through sceneCall, whose counter makes gotoScene queue itself rather than nest, and
 * applyQueued runs that queue later. Callbacks can remove scenes, so life tokens are tested again
 * after them, and removed scenes wait in graveyard_ until collectGarbage.
 */
#include "engine/Scenes.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"

namespace eng {

Composer::~Composer() = default;

template <class F>
void Composer::sceneCall(const char* where, F&& fn) {
  // A counter and not a flag, because calls nest: a create that loads another scene takes it 1, 2,
  // 1, 0, and the outer call still counts as running.
  ++sceneCalls_;
  Engine::current().safeCall(where, fn);
  --sceneCalls_;
}

void Composer::defer(std::function<void()> change) {
  if (change) queued_.push_back(std::move(change));
}

void Composer::applyQueued() {
  // A change may queue more (a scene that moves on from its own show): run
  // those too, but a loop of scenes that keep moving on is cut after a bound.
  constexpr int maxRounds = 16;
  for (int round = 0; round < maxRounds && !queued_.empty(); ++round) {
    // Running from a second vector lets a change call defer without disturbing this loop: the new
    // entry lands in queued_ and runs in the next round.
    applying_.swap(queued_);
    for (auto& change : applying_) Engine::current().safeCall("scene change", change);
    applying_.clear();
  }
  if (!queued_.empty()) {
    std::fprintf(stderr, "[scenes] scene changes keep asking for more; the rest wait for the next frame\n");
  }
}

void Composer::tellLayout(const SceneLayout& l) const {
  if (layoutListener_) Engine::current().safeCall("layout listener", [&] { layoutListener_(l); });
}

void Composer::fit(Scene& s) const {
  if (!s.frameAlive()) return;
  const Engine& e = Engine::current();
  const SceneLayout& l = s.layout_;
  // Capped at 1, so views only shrink: a 1000 x 500 layout on an 800 x 500 area gives min(1, 0.8,
  // 1) = 0.8.
  float k = 1;
  if (l.width > 0 && l.height > 0)
    k = std::min({1.f, e.actualContentWidth() / l.width, e.actualContentHeight() / l.height});
  // Every layout is centred on the content area, so its centre stays put.
  s.frame_->setScale(k);
  // Scaling about the origin takes the centre c to k * c, and this shift adds the missing (1 - k)
  // * c. Were contentWidth 1000 and k 0.8, x would be 100 and the centre 100 + 400 = 500 again.
  s.frame_->setPosition((1 - k) * Engine::contentWidth / 2, (1 - k) * Engine::contentHeight / 2);
}

void Composer::fitToScreen() {
  for (auto& [name, scene] : scenes_) fit(*scene);
}

void Composer::registerScene(const std::string& name, Factory f) { factories_[name] = std::move(f); }

Scene* Composer::getScene(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

Scene* Composer::loadScene(const std::string& name) {
  if (Scene* s = getScene(name)) return s;
  auto f = factories_.find(name);
  if (f == factories_.end()) {
    std::fprintf(stderr, "[scenes] no scene named \"%s\" is built into this app\n", name.c_str());
    return nullptr;
  }
  std::unique_ptr<Scene> scene;
  Engine::current().safeCall("scene factory", [&] { scene = f->second(); });
  if (!scene) return nullptr;
  scene->name_ = name;
  const Engine& e = Engine::current();
  scene->layout_ = {e.screenOriginX(), e.screenOriginY(), e.actualContentWidth(), e.actualContentHeight()};
  scene->frame_ = stage_.add<Group>();
  scene->frame_->name = name + ".frame";
  scene->frameLife_ = scene->frame_->token();
  auto view = std::make_unique<Group>();
  view->name = name;
  view->isVisible = false;  // hidden until shown
  scene->view = scene->frame_->insert(std::move(view));
  scene->viewLife_ = scene->view->token();
  Scene* raw = scene.get();
  // Stored before create runs, so a create that asks for its own name gets this instance instead
  // of building a second one.
  scenes_[name] = std::move(scene);
  tellLayout(raw->layout_);
  sceneCall("scene create", [&] { raw->create(*raw->view); });
  // The listener was just told the new scene's layout for its create; the scene on show gets its
  // own layout back.
  if (current_ && current_ != raw && current_->alive()) tellLayout(current_->layout_);
  return raw->alive() ? raw : nullptr;
}

Scene* Composer::gotoScene(const std::string& name) {
  if (inSceneCall()) {
    defer([this, name] { gotoScene(name); });
    return nullptr;
  }
  Scene* next = loadScene(name);
  if (!next) return nullptr;
  if (next == current_) return next;
  Scene* prev = current_;
  // Taken before any callback: the hide below may remove `next`, and this token then tells.
  const LifeToken nextLife = next->token();
  if (prev) sceneCall("scene hide", [&] { prev->hide(Phase::Will); });
  if (nextLife.expired()) return nullptr;
  if (!next->viewAlive()) {
    std::fprintf(stderr, "[scenes] the view of \"%s\" was removed by someone else\n", name.c_str());
    return nullptr;
  }
  next->view->isVisible = true;
  if (next->frameAlive()) next->frame_->toFront();
  tellLayout(next->layout_);
  sceneCall("scene show", [&] { next->show(Phase::Will); });
  if (nextLife.expired()) return nullptr;
  current_ = next;
  // A callback above may have removed `prev`; its object can still be asked, since removeScene
  // parks it in graveyard_.
  if (prev && prev->alive()) {
    if (prev->viewAlive()) prev->view->isVisible = false;
    // What the scene left owns stops with it; a later show starts its own.
    prev->cancelTimers();
    sceneCall("scene hide", [&] { prev->hide(Phase::Did); });
  }
  // The "did" phase may itself start another change; `current_` is already set.
  if (next->alive() && current_ == next) sceneCall("scene show", [&] { next->show(Phase::Did); });
  return next->alive() ? next : nullptr;
}

void Composer::removeScene(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  std::unique_ptr<Scene> scene = std::move(it->second);
  // Out of the map before its callbacks run, so a nested removal of the same name finds nothing
  // and destroy runs once. `name` must not be read from here on: removeAll passes the map's own
  // key, which dies with the entry.
  scenes_.erase(it);
  Scene* raw = scene.get();
  if (current_ == raw) {
    sceneCall("scene hide", [&] { raw->hide(Phase::Will); });
    sceneCall("scene hide", [&] { raw->hide(Phase::Did); });
    current_ = nullptr;
  }
  sceneCall("scene destroy", [&] { raw->destroy(); });
  if (raw->frameAlive()) raw->frame_->removeSelf();
  raw->frame_ = nullptr;
  raw->view = nullptr;
  raw->cancelTimers();
  // Tokens expire only now, so callbacks bound to the scene still count as live during hide and
  // destroy.
  raw->life_.end();
  graveyard_.push_back(std::move(scene));
}

void Composer::removeAll() {
  while (!scenes_.empty()) removeScene(scenes_.begin()->first);
  current_ = nullptr;
}

}  // namespace eng
