/*
 * Makes an engine button that dims while pressed and runs one click callback, unless the caller's
 * own event handler takes over both jobs.
 */
#include "components/MenuButton.h"

namespace MenuButton {

std::unique_ptr<eng::Button> create(Options o) {
  eng::ButtonOptions bo = o.btnOptions;
  bo.anchorX = 0;
  bo.anchorY = 0;
  auto onEvent = bo.onEvent;
  bo.onEvent = nullptr;
  auto button = std::make_unique<eng::Button>(bo);
  eng::Button* b = button.get();
  if (onEvent) {
    b->setOnEvent(onEvent);
  } else {
    // The handler keeps a bare pointer to the button, so it checks this token before touching it.
    const eng::LifeToken alive = b->token();
    b->setOnEvent([b, alive, click = std::move(o.clickCB)](const eng::ButtonEvent& e) {
      if (alive.expired()) return;
      if (e.phase == "began") {
        b->alpha = 0.5f;
      } else if (e.phase == "cancelled") {
        b->alpha = 1;
      } else if (e.phase == "ended") {
        b->alpha = 1;
        // Called last, with alpha already restored, so the handler does not touch the button after
        // the callback.
        if (click) click();
      }
    });
  }
  if (o.width > 0 && o.height > 0) b->setSize(o.width, o.height);
  b->x = 0;
  b->y = 0;
  return button;
}

}  // namespace MenuButton
