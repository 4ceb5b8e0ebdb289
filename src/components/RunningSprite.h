#pragma once
// One runner of the race: the pet or the child's avatar on its racing sheet,
// anchored at its left edge. Its place on the track shows its rank.
#include <memory>
#include <string>

#include "components/AnimatedSprite.h"
#include "engine/Transitions.h"

class RunningSprite : public AnimatedSprite {
 public:
  // `id` is a pet id when `isPet`, else an avatar code. The sprite stands at
  // its rank-1 place and shows "idle" (not yet playing).
  static std::unique_ptr<RunningSprite> create(const std::string& id, bool isPet, float baseX);
  RunningSprite(std::vector<Sheet> sheets, std::vector<eng::SpriteSequence> sequences, float baseX);

  // x of the place of a rank (1 leads, 2 lies one rank step further left).
  static float placeOf(float baseX, int rank);
  // Moves to the place of the rank in 500 ms; y never changes.
  void changeRankTo(int rank);
  int rank() const { return rank_; }

  float baseX = 0;

 private:
  eng::TransitionId move_ = 0;
  int rank_ = 1;
};
