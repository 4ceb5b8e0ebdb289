#pragma once
// The tap hint: a hand whose fingertip is its anchor point.
#include <memory>

#include "components/AnimatedSprite.h"

class HandPointer : public AnimatedSprite {
 public:
  static std::unique_ptr<HandPointer> create();
  using AnimatedSprite::AnimatedSprite;
  // Shows the hand for four taps; it hides 300 ms after they end.
  void point();
  void hide();
};
