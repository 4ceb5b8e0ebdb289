/*
 * Slides a view up while a text field is edited and puts it back afterwards, driven by the field's
 * events through follow(). The key listener's id doubles as the mark that the shift is on, and the
 * stored flag is set and cleared along with it. The rest position is remembered per view, so
 * repeated shifts start from the same place.
 */
#include "components/KeyboardShift.h"

#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"

void KeyboardShift::up(eng::Group& view) {
  eng::Engine& e = eng::engine();
  RunState& pd = *app_.persistentData;
  if (shift_) e.transitions().cancel(shift_);
  // Taken only once per view: were y read again while shifted, the moves would add up. Resting at
  // 300 with a shift of 165, the view goes to 135, and a second "began" aims at 135 again, not at
  // -30.
  if (!restKnown_ || view_ != &view) {
    view_ = &view;
    viewAlive_ = view.token();
    restY_ = view.y;
    restKnown_ = true;
  }
  const float by = static_cast<float>(pd.number(state::screenShiftYForKeyboard, 165));
  shift_ = e.transitions().to(&view, eng::TransitionParams().y(restY_ - by).ms(200));
  if (!keyListener_) {
    keyListener_ = e.input().pushKeyListener([app = &app_](const eng::KeyEvent& k) {
      if (k.keyName == "back" && k.phase == "up" && app->persistentData->isTrue(state::isScreenShiftedUp))
        eng::engine().input().setKeyboardFocus(nullptr);
      return true;
    });
  }
  pd.set(state::isScreenShiftedUp, true);
}

void KeyboardShift::down() {
  eng::Engine& e = eng::engine();
  if (shift_) e.transitions().cancel(shift_);
  shift_ = 0;
  // The transition is cancelled first, or it would go on moving the view away from its rest.
  if (restKnown_ && !viewAlive_.expired()) view_->y = restY_;
  if (keyListener_) {
    e.input().removeKeyListener(keyListener_);
    keyListener_ = 0;
    app_.persistentData->set(state::isScreenShiftedUp, false);
  }
}

void KeyboardShift::follow(const eng::TextFieldEvent& e, eng::Group* view,
                           const std::function<void()>& submitted) {
  if (e.phase == "began") {
    if (view) up(*view);
  } else if (e.phase == "ended") {
    down();
  } else if (e.phase == "submitted") {
    down();
    eng::engine().input().setKeyboardFocus(nullptr);
    if (submitted) submitted();
  }
}

void KeyboardShift::release() {
  // Gone while shifted: no listener and no shifted flag stay behind.
  if (keyListener_) {
    eng::engine().input().removeKeyListener(keyListener_);
    keyListener_ = 0;
    // The store may already be gone when the destructor gets here.
    if (app_.persistentData) app_.persistentData->set(state::isScreenShiftedUp, false);
  }
}
