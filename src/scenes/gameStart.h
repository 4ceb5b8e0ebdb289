#pragma once
// The start every game shares: the host's intro (when there is one), then
// the 3-2-1-GO countdown with its sound, and play 3500 ms after the
// countdown began, or, for the games that wait for the count, when its
// sound ends.
#include <functional>

#include "engine/Audio.h"
#include "engine/Lifetime.h"

class CountDownSprite;
class TutorialMC;

namespace gameStart {

constexpr double playStartMs = 3500;
using Later = std::function<void(double ms, std::function<void()> fn)>;

// `then` once the intro has run (at once without one), while `owner` lives.
void afterIntro(TutorialMC* intro, const eng::LifeToken& owner, std::function<void()> then);
// Runs the countdown and its sound, and `begin` through `later`.
void countdown(CountDownSprite& sprite, const eng::Sound& go321, bool whenSoundEnds,
               const eng::LifeToken& owner, const Later& later, std::function<void()> begin);

}  // namespace gameStart
