/*
 * Shows an animated tapping hand on request and hides it shortly after the taps end, using the
 * sprite's end callback and a named timer that each new request cancels first.
 */
#include "components/HandPointer.h"

#include "base/constants.h"
#include "engine/Engine.h"

std::unique_ptr<HandPointer> HandPointer::create() {
  eng::Engine& e = eng::engine();
  const eng::SpriteSequence s = eng::SpriteSequence::run("point", 1, 2, 600, 4);
  auto hand = std::make_unique<HandPointer>(
      makeSheets({e.documentsPath(constants().docPath.sprites + "tap_tap.png")}, {{113, 120, 2}}),
      std::vector<eng::SpriteSequence>{s});
  hand->anchorX = 0.24f;
  hand->anchorY = 0.275f;
  hand->isVisible = false;
  return hand;
}

void HandPointer::point() {
  cancelTimer("hide");  // a hide still pending belongs to the earlier point
  isVisible = true;
  // A newer point() replaces this callback.
  animPlay("point", [this, alive = token()] {
    if (!alive.expired()) after("hide", 300, [this] { isVisible = false; });
  });
}

void HandPointer::hide() {
  // The tapping itself is not stopped here; should it still end later, its callback just hides the
  // hand once more.
  cancelTimer("hide");
  isVisible = false;
}
