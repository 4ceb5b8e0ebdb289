#pragma once
// The speaking host pet: idle and speaking sheets of the same frame count,
// so it can switch between them at the frame that is showing.
#include <functional>
#include <memory>
#include <string>

#include "components/AnimatedSprite.h"

class WobbetMC : public AnimatedSprite {
 public:
  static std::unique_ptr<WobbetMC> create(const std::string& petId);
  using AnimatedSprite::AnimatedSprite;
  // Shows it and grows it from 0.001 to the scale it has now, in 300 ms.
  void popUp(std::function<void()> callback = {});
  // Shrinks it to 0.001 in 300 ms, hides it, then calls back.
  void popOut(std::function<void()> callback = {});
  void talk();
  void idle();

 private:
  void switchKeepingFrame(const std::string& name);
};
