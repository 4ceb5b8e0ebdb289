#include "components/HandPointer.h"

#include "app/constants.h"
#include "engine/Engine.h"

std::unique_ptr<HandPointer> HandPointer::create() {
  eng::Engine& e = eng::engine();
  eng::SpriteSequence s;
  s.name = "point";
  s.start = 1;
  s.count = 2;
  s.time = 600;
  s.loopCount = 4;
  auto hand = std::make_unique<HandPointer>(
      makeSheets({e.documentsPath(constants().docPath.sprites + "tap_tap.png")}, {{113, 120, 2}}),
      std::vector<eng::SpriteSequence>{s});
  hand->anchorX = 0.24f;
  hand->anchorY = 0.275f;
  hand->isVisible = false;
  return hand;
}

void HandPointer::point() {
  isVisible = true;
  const uint64_t gen = ++pointGeneration_;
  const eng::LifeToken alive = token();
  animPlay("point", [this, alive, gen] {
    eng::engine().timers().performWithDelay(
        300,
        [this, alive, gen] {
          // A newer point() owns the hand now.
          if (!alive.expired() && gen == pointGeneration_) isVisible = false;
        },
        1, alive);
  });
}

void HandPointer::hide() {
  ++pointGeneration_;
  isVisible = false;
}
