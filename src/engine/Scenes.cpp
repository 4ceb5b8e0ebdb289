#include "engine/Scenes.h"

#include <cstdio>

#include "engine/Engine.h"

namespace eng {

Composer::~Composer() = default;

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
  auto view = std::make_unique<Group>();
  view->name = name;
  view->isVisible = false;  // hidden until shown
  scene->view = stage_.insert(std::move(view));
  scene->viewLife_ = scene->view->token();
  Scene* raw = scene.get();
  scenes_[name] = std::move(scene);
  Engine::current().safeCall("scene create", [&] { raw->create(*raw->view); });
  return raw->alive() ? raw : nullptr;
}

Scene* Composer::gotoScene(const std::string& name) {
  Scene* next = loadScene(name);
  if (!next) return nullptr;
  if (next == current_) return next;
  Engine& eng = Engine::current();
  Scene* prev = current_;
  const LifeToken nextLife = next->token();
  if (prev) eng.safeCall("scene hide", [&] { prev->hide(Phase::Will); });
  if (nextLife.expired()) return nullptr;
  if (!next->viewAlive()) {
    std::fprintf(stderr, "[scenes] the view of \"%s\" was removed by someone else\n", name.c_str());
    return nullptr;
  }
  next->view->isVisible = true;
  next->view->toFront();
  eng.safeCall("scene show", [&] { next->show(Phase::Will); });
  if (nextLife.expired()) return nullptr;
  current_ = next;
  if (prev && prev->alive()) {
    if (prev->viewAlive()) prev->view->isVisible = false;
    eng.safeCall("scene hide", [&] { prev->hide(Phase::Did); });
  }
  // The "did" phase may itself start another change; `current_` is already set.
  if (next->alive() && current_ == next) eng.safeCall("scene show", [&] { next->show(Phase::Did); });
  return next->alive() ? next : nullptr;
}

void Composer::removeScene(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  std::unique_ptr<Scene> scene = std::move(it->second);
  scenes_.erase(it);
  Engine& eng = Engine::current();
  Scene* raw = scene.get();
  if (current_ == raw) {
    eng.safeCall("scene hide", [&] { raw->hide(Phase::Will); });
    eng.safeCall("scene hide", [&] { raw->hide(Phase::Did); });
    current_ = nullptr;
  }
  eng.safeCall("scene destroy", [&] { raw->destroy(); });
  if (raw->viewAlive()) raw->view->removeSelf();
  raw->view = nullptr;
  raw->life_.end();
  graveyard_.push_back(std::move(scene));
}

void Composer::removeAll() {
  while (!scenes_.empty()) removeScene(scenes_.begin()->first);
  current_ = nullptr;
}

}  // namespace eng
