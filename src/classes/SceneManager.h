#pragma once
// The only way from one screen to another: it puts up the loading scene,
// throws away the scene being left when asked, frees the sounds, loads the
// target in the background and shows it once the target says it is ready.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/AppContext.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"

namespace eng {
class Engine;
class Group;
class Scene;
}  // namespace eng

class SceneManager {
 public:
  // A target that is still not loaded after this long has failed: the change
  // lands on the main menu with a download error. Downloads that back a scene
  // finish far sooner on any working connection.
  static constexpr double loadTimeoutMs = 120000;

  // Changes the scenes of `engine`.
  SceneManager(eng::Engine& engine, AppContext& app) : engine_(engine), app_(app) {}
  ~SceneManager();

  // Optional arguments are empty strings. Dropped while another change runs.
  // The change itself starts in the frame's scene phase.
  void gotoScene(const std::string& sceneName, const std::string& sceneToRemove = {},
                 const std::string& sceneToReturn = {});
  // Builds the current scene again through "scenes.interim".
  void refreshScene(std::optional<double> delayMs = std::nullopt);

  // Whether a critical download error is pending (asked without clearing it),
  // and how a stuck load is turned into one. The content loader sets these.
  std::function<bool()> hasCriticalDownloadError = [] { return false; };
  std::function<void()> onLoadTimeout;
  // Called once with the view of the next scene that is shown (a start-up
  // notice goes on top of it), then cleared.
  std::function<void(eng::Group& view)> onNextSceneShown;

  bool inTransition = false;
  std::string loadingSceneName;
  std::string sceneToRemove;
  std::map<std::string, std::string> sceneToReturn;
  // The scene of the running change once it has been loaded.
  const std::string& loadingScene() const { return loadingScene_; }

 private:
  void change(const std::string& target, const std::string& toRemove);
  void load(const std::string& target, const std::string& toRemove);
  void poll(const std::string& target, const std::string& toRemove, double waitedMs);
  void showLoaded(const std::string& target, const std::string& toRemove);
  void giveUp(const std::string& target, const std::string& toRemove);
  void announce(eng::Scene* shown);

  eng::Engine& engine_;
  AppContext& app_;
  std::string loadingScene_;
  eng::Lifetime life_;
};
