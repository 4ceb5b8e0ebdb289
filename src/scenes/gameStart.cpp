#include "scenes/gameStart.h"

#include <algorithm>

#include "components/CountDownSprite.h"
#include "components/TutorialMC.h"
#include "engine/Engine.h"

namespace gameStart {

void afterIntro(TutorialMC* intro, const eng::LifeToken& owner, std::function<void()> then) {
  if (intro)
    intro->run(eng::guarded(owner, std::move(then)));
  else
    then();
}

void countdown(CountDownSprite& sprite, const eng::Sound& go321, bool whenSoundEnds,
               const eng::LifeToken& owner, const Later& later, std::function<void()> begin) {
  sprite.run();
  eng::Engine& e = eng::engine();
  if (!whenSoundEnds) {
    e.audio().play(go321);
    later(playStartMs, std::move(begin));
    return;
  }
  // A count sound that is missing, fails or is cut off still starts play
  // when it would have ended: these games have no other way on.
  const double started = e.nowMs();
  eng::PlayOptions po;
  po.onComplete = eng::guarded(owner, [later, begin, started](bool completed) {
    if (completed)
      begin();
    else
      later(std::max(0.0, playStartMs - (eng::engine().nowMs() - started)), begin);
  });
  e.audio().play(go321, po);
}

}  // namespace gameStart
