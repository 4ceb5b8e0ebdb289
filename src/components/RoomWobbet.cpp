/*
 * Makes a pet sprite from three sheets and switches it between idle, speaking and giggling.
 * Speaking and idling swap sequences at the same frame number, while a giggle repeats until the
 * end of a pass finds stopGiggling set.
 */
#include "components/RoomWobbet.h"

#include "base/constants.h"
#include "engine/Engine.h"

std::unique_ptr<RoomWobbet> RoomWobbet::create(const std::string& petId) {
  eng::Engine& e = eng::engine();
  const auto& paths = constants().docPath.wobbetSprites;
  auto seq = [](const char* name, int sheet, int count, double ms) {
    return eng::SpriteSequence::run(name, 1, count, ms).onSheet(sheet);
  };
  eng::SpriteSequence fast = seq("giggle_left_fast", 2, 29, 1200);
  // Frames 1 to 15 and back down to 1 make 29, the count given above.
  for (int f = 1; f <= 15; ++f) fast.frames.push_back(f);
  for (int f = 14; f >= 1; --f) fast.frames.push_back(f);
  auto pet = std::make_unique<RoomWobbet>(
      makeSheets({e.documentsPath(fillTemplate(paths.idle, petId)),
                  e.documentsPath(fillTemplate(paths.giggleLeft, petId)),
                  e.documentsPath(fillTemplate(paths.speaking, petId))},
                 {{258, 258, 37}, {258, 258, 60}, {258, 258, 37}}),
      std::vector<eng::SpriteSequence>{seq("idle", 1, 37, 1200), seq("giggle_left", 2, 60, 2000), fast,
                                       seq("speaking", 3, 37, 1200)});
  // giggle depends on this: its callback must run after every pass to see the flag.
  pet->callbackOnLoop = true;
  pet->animPlay("idle");
  return pet;
}

void RoomWobbet::switchKeepingFrame(const std::string& name) {
  // Read before the switch, which may change the current frame.
  const int f = frame();
  // Drops a pending giggle callback, which could otherwise force idle later.
  callback = nullptr;
  if (!setSequence(name)) return;
  setFrame(f);
  play();
}

void RoomWobbet::talk() { switchKeepingFrame("speaking"); }
void RoomWobbet::idle() { switchKeepingFrame("idle"); }

void RoomWobbet::giggle() {
  animPlay("giggle_left", [this] {
    if (!stopGiggling) return;
    // Cleared here and not when a giggle starts, so a flag set beforehand ends the giggle after
    // one pass.
    stopGiggling = false;
    animPlay("idle");
  });
}
