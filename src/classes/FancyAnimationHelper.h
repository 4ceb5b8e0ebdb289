#pragma once
// Ready-made attention animations for any display object: a wobble, an
// endless wobble used as a hint, a pop-up and an endless pulse ("yoyo").
// add* attaches the animation's record to the object (it lives as long as
// the object) and returns it; the record's operations run the animation.
#include <functional>
#include <memory>

#include "engine/Display.h"
#include "engine/Easing.h"
#include "engine/Timers.h"
#include "engine/Transitions.h"

namespace FancyAnimationHelper {

struct WobbleOptions {
  float rot = 5;     // degrees
  double dur = 200;  // ms
  int count = 2;     // swings after the first
};

struct InfinityWobbleOptions {
  WobbleOptions wobbleParams;
  double delay = 3000;  // ms between wobbles
};

struct YoyoOptions {
  double time = 700;
  eng::Easing transition = eng::easing::inOutQuad;
  float maxScaleX = 1.25f, maxScaleY = 1.25f;
  float minScaleX = 1, minScaleY = 1;
};

// What add* attaches to an object.
struct Animations {
  // addWobble
  WobbleOptions wobbleParams;
  int animCount = 0;
  eng::TransitionId curTrans = 0;
  std::function<void(std::function<void()> onDone)> wobble;
  // addInfinityWobble
  double infinityDelay = 3000;
  bool infinityCancelled = true;
  std::function<void()> infinityWobble, continueInfinityWobble, cancelInfinityWobble;
  // addPopUp
  std::function<void(std::function<void()> onDone)> popUp;
  // addYoyo
  struct Yoyo {
    YoyoOptions options;
    eng::TransitionId trans = 0;
    bool running = false;
    std::function<void()> play;
    std::function<void(bool toRest)> stop;
  };
  std::unique_ptr<Yoyo> yoyo;
};

// The record of the object (made empty on first use); nothing for a removed object.
Animations* of(eng::DisplayObject& obj);

Animations& addWobble(eng::DisplayObject& obj, WobbleOptions options = {});
Animations& addInfinityWobble(eng::DisplayObject& obj, InfinityWobbleOptions options = {});
Animations& addPopUp(eng::DisplayObject& obj);
Animations& addYoyo(eng::DisplayObject& obj, YoyoOptions options = {});

}  // namespace FancyAnimationHelper
