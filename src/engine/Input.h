#pragma once
// Touch, tap and key dispatch.
#include <functional>
#include <map>
#include <vector>

#include "engine/Display.h"
#include "engine/Events.h"

namespace eng {

class Input {
 public:
  using KeyListener = std::function<bool(const KeyEvent&)>;
  using RuntimeTouchListener = std::function<bool(const TouchEvent&)>;

  explicit Input(Group& stage) : stage_(stage) {}

  // From the backends (content coordinates, app time in ms).
  void touch(TouchPhase phase, int64_t id, float x, float y, double timeMs);
  void key(const std::string& name, const std::string& phase);
  // A mouse wheel at a content point, in notches (see DisplayObject::wheel):
  // the innermost object under the point that scrolls takes it; an object
  // that takes touches outside anything that scrolls (a window's backdrop)
  // keeps it from what lies below. True when something scrolled.
  bool wheel(float x, float y, float dx, float dy);

  // The rest of touch `id` goes to `obj` wherever the finger goes; nullptr releases it.
  void setFocus(DisplayObject* obj, int64_t touchId);
  DisplayObject* focus(int64_t touchId) const;

  // Key listeners form a stack: the newest is asked first and may consume.
  int pushKeyListener(KeyListener fn);
  void removeKeyListener(int id);
  size_t keyListenerCount() const { return keyListeners_.size(); }
  // Touches that no object took.
  int addRuntimeTouchListener(RuntimeTouchListener fn);
  void removeRuntimeTouchListener(int id);

  // The object that takes typed text (a text field); nothing closes the on-screen keyboard.
  void setKeyboardFocus(DisplayObject* obj);
  DisplayObject* keyboardFocus() const;
  // Frame phase: a focused object that is no longer shown (it or a parent
  // hidden, or out of the tree) loses the focus, as a hidden native field would.
  void checkKeyboardFocus();
  int addKeyboardFocusListener(std::function<void(DisplayObject* focused)> fn);
  void removeKeyboardFocusListener(int id);

  // Top-most object under a content point that would receive a touch (its
  // parent groups receive it after it, unless a listener answers true).
  DisplayObject* hitTest(float x, float y) const;
  // Distance in content units beyond which a touch is a drag, not a tap.
  static constexpr float tapSlop = 12.f;

 private:
  struct Active {
    float xStart, yStart;
    double timeStart;
    bool moved = false;
  };
  Group& stage_;
  std::map<int64_t, std::pair<DisplayObject*, LifeToken>> focus_;
  std::map<int64_t, Active> active_;
  std::vector<std::pair<int, KeyListener>> keyListeners_;
  std::vector<std::pair<int, RuntimeTouchListener>> runtimeTouch_;
  std::pair<DisplayObject*, LifeToken> keyboardFocus_{nullptr, {}};
  std::vector<std::pair<int, std::function<void(DisplayObject*)>>> keyboardFocusListeners_;
  int nextId_ = 1;
};

}  // namespace eng
