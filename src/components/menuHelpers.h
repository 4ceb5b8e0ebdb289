#pragma once
// Small pieces the menu scenes share: resource paths, the hardware back key
// and the interaction flag's delayed re-enable.
#include <functional>
#include <memory>
#include <string>

#include "base/AppContext.h"
#include "base/PersistentData.h"
#include "base/constants.h"
#include "base/stateKeys.h"
#include "engine/Display.h"
#include "engine/Engine.h"

namespace menu {

inline std::string font(const std::string& fontFile) { return eng::engine().resourcePath(fontFile); }
inline std::string boldFont() { return font(constants().fonts.BPReplayBold); }
// The games' bold face, centred.
inline eng::TextStyle boldStyle(float size) {
  eng::TextStyle s;
  s.font = boldFont();
  s.fontSize = size;
  s.align = eng::TextAlign::Center;
  return s;
}
// A built-in picture: folder of assetsDir plus file name, in the resource folder.
inline std::string image(const std::string& folder, const std::string& file) {
  return eng::engine().resourcePath(folder + file);
}
inline std::string docFile(const std::string& rel) { return eng::engine().documentsPath(rel); }

// A picture, or an empty placeholder group of nothing when it cannot be read
// (the console says why), so a missing file never stops a screen.
inline eng::DisplayObject* addImage(eng::Group& parent, const std::string& absolutePath) {
  if (auto img = eng::Image::load(absolutePath)) return parent.insert(std::move(img));
  return parent.add<eng::Group>();
}

// The hardware back key of one screen: one listener on the key stack, removed
// by stop() (and at the latest with the screen object).
class BackKey {
 public:
  BackKey() = default;
  BackKey(const BackKey&) = delete;
  BackKey& operator=(const BackKey&) = delete;
  ~BackKey() { stop(); }
  // `fn` answers whether it consumed the event.
  void listen(std::function<bool(const eng::KeyEvent&)> fn) {
    stop();
    id_ = eng::engine().input().pushKeyListener(std::move(fn));
  }
  void stop() {
    if (id_) eng::engine().input().removeKeyListener(id_);
    id_ = 0;
  }
  // The screens' rule: releasing the key calls `leave`. While the view is
  // shifted up for the keyboard the key goes on to the keyboard's listener,
  // or with `Shifted::Keep` is taken and does nothing.
  enum class Shifted { PassOn, Keep };
  void leaveOnRelease(AppContext& app, std::function<void()> leave, Shifted shifted = Shifted::PassOn) {
    listen([&app, leave = std::move(leave), shifted](const eng::KeyEvent& e) {
      if (e.keyName != "back") return false;
      const bool up = app.persistentData->isTrue(state::isScreenShiftedUp);
      if (up && shifted == Shifted::PassOn) return false;
      if (!up && e.phase == "up") leave();
      return true;
    });
  }
  bool listening() const { return id_ != 0; }

 private:
  int id_ = 0;
};

}  // namespace menu
