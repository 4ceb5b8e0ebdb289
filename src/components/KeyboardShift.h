#pragma once
// Moves a screen's view out of the on-screen keyboard's way while a text
// field is edited, and while it is up takes every key, so that the back key
// only closes the keyboard instead of leaving the screen. Keeps
// `isScreenShiftedUp` of the run-time store in step.
#include <functional>

#include "base/AppContext.h"
#include "engine/Display.h"
#include "engine/Lifetime.h"
#include "engine/TextField.h"
#include "engine/Transitions.h"

class KeyboardShift {
 public:
  explicit KeyboardShift(AppContext& app) : app_(app) {}
  KeyboardShift(const KeyboardShift&) = delete;
  KeyboardShift& operator=(const KeyboardShift&) = delete;
  ~KeyboardShift() { release(); }

  // "began": up by `screenShiftYForKeyboard` from the view's resting place in 200 ms.
  void up(eng::Group& view);
  // "ended" or "submitted": back at once.
  void down();
  bool isShifted() const { return keyListener_ != 0; }
  // A text field's events: "began" shifts `view` up (null: the view is gone,
  // nothing moves), "ended" shifts back, and "submitted" shifts back, drops
  // the keyboard and calls `submitted`.
  void follow(const eng::TextFieldEvent& e, eng::Group* view, const std::function<void()>& submitted);

 private:
  void release();
  AppContext& app_;
  eng::Group* view_ = nullptr;
  eng::LifeToken viewAlive_;
  bool restKnown_ = false;
  float restY_ = 0;
  eng::TransitionId shift_ = 0;
  int keyListener_ = 0;
};
