#pragma once
// The cheering pet: idle, and a cheer that is a jump or a flip.
#include <memory>
#include <string>

#include "components/AnimatedSprite.h"

class WobbetCheerleader : public AnimatedSprite {
 public:
  static std::unique_ptr<WobbetCheerleader> create(const std::string& petId);
  using AnimatedSprite::AnimatedSprite;
  // Ignored while a cheer plays.
  void cheer();
  bool isAnimating = false;
};
