#pragma once
// The awake pet of a pet room: idle, giggling and speaking on three sheets of
// its sprite set, calling its sequence callback at the end of every pass.
#include <memory>
#include <string>

#include "components/AnimatedSprite.h"

class RoomWobbet : public AnimatedSprite {
 public:
  static std::unique_ptr<RoomWobbet> create(const std::string& petId);
  using AnimatedSprite::AnimatedSprite;
  // A giggle ends at the end of the pass during which this became true.
  bool stopGiggling = false;
  // Switch without a jump of the body: the frame number is kept.
  void talk();
  void idle();
  // Plays "giggle_left" until stopGiggling, then "idle".
  void giggle();
  bool idling() const { return sequence() == "idle"; }

 private:
  void switchKeepingFrame(const std::string& name);
};
