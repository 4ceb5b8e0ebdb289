/*
 * Builds a pet that starts hidden, grows into view, switches between idling and speaking, and
 * shrinks away again. The pops change only scale and visibility, while talk and idle change only
 * the sequence, so the two can overlap.
 */
#include "components/WobbetMC.h"

#include "base/constants.h"
#include "engine/Engine.h"

std::unique_ptr<WobbetMC> WobbetMC::create(const std::string& petId) {
  eng::Engine& e = eng::engine();
  const auto& paths = constants().docPath.wobbetSprites;
  eng::SpriteSequence idle, speaking;
  idle.name = "idle";
  idle.start = 1;
  idle.count = 37;
  idle.time = 1200;
  // Copied so that start, count and time stay equal; switchKeepingFrame relies on a frame number
  // being valid in both.
  speaking = idle;
  speaking.name = "speaking";
  speaking.sheet = 2;
  auto mc = std::make_unique<WobbetMC>(
      makeSheets({e.documentsPath(fillTemplate(paths.idle, petId)), e.documentsPath(fillTemplate(paths.speaking, petId))},
                 {{258, 258, 37}, {258, 258, 37}}),
      std::vector<eng::SpriteSequence>{idle, speaking});
  mc->animPlay("idle");
  mc->isVisible = false;
  return mc;
}

void WobbetMC::popUp(std::function<void()> callback) {
  isVisible = true;
  // The present scale is the target, so set it before the call: 1.5 grows back to 1.5. After
  // popOut it is 0.001 and must be set anew.
  const float sx = xScale, sy = yScale;
  xScale = yScale = 0.001f;
  eng::engine().transitions().to(
      this, eng::TransitionParams().xScale(sx).yScale(sy).ms(300).then([cb = std::move(callback)] {
        if (cb) cb();
      }));
}

void WobbetMC::popOut(std::function<void()> callback) {
  const eng::LifeToken alive = token();
  eng::engine().transitions().to(this, eng::TransitionParams().scale(0.001f).ms(300).then(
                                           [this, alive, cb = std::move(callback)] {
                                             // If the pet is gone, the callback is dropped as
                                             // well.
                                             if (alive.expired()) return;
                                             isVisible = false;
                                             if (cb) cb();
                                           }));
}

void WobbetMC::switchKeepingFrame(const std::string& name) {
  // Read before the switch and put back after it, so frame 20 of idle goes on as frame 20 of
  // speaking.
  const int f = frame();
  if (!setSequence(name)) return;
  setFrame(f);
  play();
}

void WobbetMC::talk() { switchKeepingFrame("speaking"); }
void WobbetMC::idle() { switchKeepingFrame("idle"); }
