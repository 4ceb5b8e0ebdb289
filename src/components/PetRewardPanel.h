#pragma once
// The challenge screen's pet reward: the congratulation card with the new
// pet and its house, a Play button and an invisible closer at the top right.
// Objects are named "challengeSegway.petReward.*".
#include <functional>
#include <string>

#include "engine/Display.h"

class PetRewardPanel : public eng::Group {
 public:
  // `pet` empty: nothing was left to give, and the card shows no pet.
  PetRewardPanel(const std::string& pet, std::function<void()> onPlay, std::function<void()> onClose);
  float cardWidth() const { return w_; }
  float cardHeight() const { return h_; }

 private:
  float w_ = 0, h_ = 0;
};
