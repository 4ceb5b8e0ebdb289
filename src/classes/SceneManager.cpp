#include "classes/SceneManager.h"

#include <cstdio>

#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "engine/ImageCache.h"

namespace {
constexpr double pollMs = 100;
const char* const loadingName = "scenes.loading";
const char* const interimName = "scenes.interim";
const char* const mainMenuName = "scenes.mainMenu";

eng::Scene* showScene(eng::Engine& e, const std::string& name) {
  eng::Scene* shown = e.composer().gotoScene(name);
  if (shown) e.platform().screenView(name);
  return shown;
}
}  // namespace

void SceneManager::announce(eng::Scene* shown) {
  if (!shown || !onNextSceneShown || !shown->view) return;
  auto fn = std::move(onNextSceneShown);
  onNextSceneShown = nullptr;
  fn(*shown->view);
}

SceneManager::~SceneManager() = default;

void SceneManager::gotoScene(const std::string& target, const std::string& toRemove,
                             const std::string& toReturn) {
  if (inTransition) return;
  // Nothing clears the entry: a change without a way back erases the old one.
  sceneToReturn[target] = toReturn;
  loadingScene_.clear();
  loadingSceneName = target;
  inTransition = true;
  sceneToRemove = toRemove;
  // The rest waits for the frame's scene phase: the scene asking may be in
  // its own show or hide, and is not to be hidden or removed under its feet.
  engine_.composer().defer(eng::guarded(life_.token(), [this, target, toRemove] { change(target, toRemove); }));
}

void SceneManager::change(const std::string& target, const std::string& toRemove) {
  eng::Engine& e = engine_;
  e.transitions().cancelAll();
  showScene(e, loadingName);
  if (!toRemove.empty()) e.composer().removeScene(toRemove);
  if (app_.audioHandler) app_.audioHandler->clear();
  // Ownership frees objects; what stays cached is the decoded pictures.
  eng::releaseImageCaches();
  const double wait = app_.isLowEndDevice ? 1000 : 100;
  e.timers().arm(life_.token(), "load", wait, [this, target, toRemove] { load(target, toRemove); });
}

void SceneManager::load(const std::string& target, const std::string& toRemove) {
  eng::Engine& e = engine_;
  if (!e.composer().isRegistered(target)) {
    // Waiting cannot make it appear: fail now, as a load that timed out would.
    std::fprintf(stderr, "[sceneManager] \"%s\" is not part of this build\n", target.c_str());
    giveUp(target, toRemove);
    return;
  }
  if (e.composer().loadScene(target)) loadingScene_ = target;
  poll(target, toRemove, 0);
}

void SceneManager::poll(const std::string& target, const std::string& toRemove, double waitedMs) {
  eng::Engine& e = engine_;
  eng::Scene* scene = loadingScene_.empty() ? nullptr : e.composer().getScene(loadingScene_);
  if (scene && scene->loaded) {
    showLoaded(target, toRemove);
    return;
  }
  if (waitedMs >= loadTimeoutMs) {
    std::fprintf(stderr, "[sceneManager] \"%s\" did not get ready in %.0f s\n", target.c_str(),
                 loadTimeoutMs / 1000);
    giveUp(target, toRemove);
    return;
  }
  e.timers().arm(life_.token(), "poll", pollMs,
                 [this, target, toRemove, waitedMs] { poll(target, toRemove, waitedMs + pollMs); });
}

void SceneManager::showLoaded(const std::string& target, const std::string& toRemove) {
  eng::Engine& e = engine_;
  inTransition = false;
  if (target != mainMenuName && hasCriticalDownloadError()) {
    announce(showScene(e, mainMenuName));
    e.composer().removeScene(target);  // loaded, never shown
    return;
  }
  announce(showScene(e, target));
  // Removing a scene that is already gone does nothing.
  if (!toRemove.empty() && toRemove != target) e.composer().removeScene(toRemove);
}

void SceneManager::giveUp(const std::string& target, const std::string& toRemove) {
  eng::Engine& e = engine_;
  inTransition = false;
  if (target == mainMenuName) {
    // Nowhere safer to go: show the menu as far as it got.
    showLoaded(target, toRemove);
    return;
  }
  if (onLoadTimeout) onLoadTimeout();
  e.composer().removeScene(target);
  gotoScene(mainMenuName);
}

void SceneManager::refreshScene(std::optional<double> delayMs) {
  const std::string current = engine_.composer().currentName();
  PersistentData& interim = app_.persistentData->sub(state::interim);
  interim.set("sceneName", current);
  interim.set("delayMS", delayMs ? PersistentData::Value(*delayMs) : PersistentData::Value());
  gotoScene(interimName, current);
}
