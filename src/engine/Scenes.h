#pragma once
// Scenes by name: a registry of factories and the scene stack of the engine.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"
#include "engine/Lifetime.h"

namespace eng {

enum class Phase { Will, Did };

// The screen a scene was laid out for, in content units (see Engine).
struct SceneLayout {
  float originX = 0, originY = 0, width = 0, height = 0;
};

class Scene : public TimerOwner {
 public:
  virtual ~Scene() = default;
  // Builds the view. Set `loaded` when the scene is ready to be shown.
  virtual void create(Group& view) { (void)view; }
  virtual void show(Phase) {}
  virtual void hide(Phase) {}
  virtual void destroy() {}

  bool loaded = false;
  Group* view = nullptr;
  const std::string& sceneName() const { return name_; }
  // The screen the view was built for: a window resized since shows the view
  // whole, scaled down about the content area's centre when it no longer fits.
  const SceneLayout& builtFor() const { return layout_; }
  Group* viewHolder() const { return frameAlive() ? frame_ : nullptr; }
  // Ends when the scene is removed: bind callbacks to it. Its own timers
  // (after, every) stop when it is hidden or removed.
  LifeToken token() const override { return life_.token(); }
  bool alive() const { return life_.alive(); }

 private:
  friend class Composer;
  std::string name_;
  SceneLayout layout_;
  Group* frame_ = nullptr;  // holds the view on the stage; scaled to fit
  LifeToken frameLife_;
  bool frameAlive() const { return frame_ && !frameLife_.expired(); }
  Lifetime life_;
  LifeToken viewLife_;  // the view may be removed by others (a cleared stage)
  bool viewAlive() const { return view && !viewLife_.expired(); }
};

class Composer {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;

  explicit Composer(Group& stage) : stage_(stage) {}
  ~Composer();

  void registerScene(const std::string& name, Factory f);
  bool isRegistered(const std::string& name) const { return factories_.count(name) != 0; }

  // Builds the scene when it does not exist (its create runs) without showing it.
  // Returns nothing, with a console message, for an unknown name.
  Scene* loadScene(const std::string& name);
  // Shows the scene without an effect (hiding the current one); loads it first
  // if needed. The scene left has its timers cancelled once it is hidden.
  // Asked from inside a scene's own create, show, hide or destroy, the change
  // waits for the frame's scene phase (and nothing is returned), so no scene
  // is hidden or destroyed inside its own call.
  Scene* gotoScene(const std::string& name);
  // Runs `change` in the frame's scene phase, after input, timers and
  // transitions and before drawing. Changes queued by a queued change run in
  // the same phase, up to a bound.
  void defer(std::function<void()> change);
  // Whether a scene's own create, show, hide or destroy is running.
  bool inSceneCall() const { return sceneCalls_ > 0; }
  bool hasQueued() const { return !queued_.empty(); }
  // The frame's scene phase.
  void applyQueued();
  // Destroys the scene; its next visit builds it afresh. Unknown or absent: nothing.
  void removeScene(const std::string& name);
  void removeAll();

  Scene* getScene(const std::string& name) const;
  Scene* current() const { return current_; }
  // Told the screen that app code lays out for: the window's before a scene
  // is built, the scene's own once it is shown.
  void setLayoutListener(std::function<void(const SceneLayout&)> fn) { layoutListener_ = std::move(fn); }
  // The window changed: every view is fitted to it again.
  void fitToScreen();
  std::string currentName() const { return current_ ? current_->name_ : std::string(); }

  // Freed after the frame, so a scene may remove itself from its own callback.
  void collectGarbage() { graveyard_.clear(); }

 private:
  template <class F>
  void sceneCall(const char* where, F&& fn);
  void fit(Scene& s) const;
  void tellLayout(const SceneLayout& l) const;
  std::function<void(const SceneLayout&)> layoutListener_;
  Group& stage_;
  int sceneCalls_ = 0;
  std::vector<std::function<void()>> queued_, applying_;
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<Scene>> graveyard_;
  Scene* current_ = nullptr;
};

}  // namespace eng
