/*
 * Builds a pet sprite that idles until cheer makes it jump or flip with equal chance, then returns
 * it to idling. The flag isAnimating spans the whole cheer: set at its start, cleared when the
 * sequence reports its end.
 */
#include "components/WobbetCheerleader.h"

#include "base/constants.h"
#include "engine/Engine.h"

namespace {
eng::SpriteSequence seq(const char* name, int start, int count, double time, int loops, bool bounce = false) {
  return eng::SpriteSequence::run(name, start, count, time, loops).bouncing(bounce);
}
}  // namespace

std::unique_ptr<WobbetCheerleader> WobbetCheerleader::create(const std::string& petId) {
  eng::Engine& e = eng::engine();
  const std::string path = e.documentsPath(fillTemplate(constants().docPath.wobbetSprites.lobbyScreen, petId));
  auto sprite = std::make_unique<WobbetCheerleader>(
      makeSheets({path}, {{258, 258, 94}}),
      std::vector<eng::SpriteSequence>{seq("idle", 1, 36, 1200, 0), seq("flip", 37, 28, 1000, 1),
                                       seq("victory_jump", 65, 29, 800, 1, true)});
  sprite->setScale(1.3f);
  sprite->anchorY = 0.6f;
  sprite->animPlay("idle");
  return sprite;
}

void WobbetCheerleader::cheer() {
  if (isAnimating) return;
  isAnimating = true;
  eng::Engine& e = eng::engine();
  const bool flip = e.random().uniform() >= 0.5;
  const eng::LifeToken alive = token();
  // The sprite may be destroyed during a cheer, so the token is checked before a member is
  // touched.
  auto done = [this, alive] {
    if (alive.expired()) return;
    animPlay("idle");
    isAnimating = false;
  };
  if (!flip) {
    animPlay("victory_jump", done);
    return;
  }
  // The flip lasts 1000 ms and the hop 400 + 200 = 600, so the pet is back at its height before
  // the next cheer can start.
  animPlay("flip", done);
  // Up 100 units in 400 ms, then down 100 in 200 ms: it ends where it began.
  e.transitions().to(this, eng::TransitionParams().y(-100).relative().ms(400).then([this, alive] {
    if (!alive.expired()) eng::engine().transitions().to(this, eng::TransitionParams().y(100).relative().ms(200));
  }));
}
