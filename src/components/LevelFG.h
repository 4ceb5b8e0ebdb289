#pragma once
// The runners between the two halves of the finish gate: the pet in the upper
// lane, the child's avatar in the lower one. The racing game moves the gate
// each frame, starts and stops the runners and tells them their ranks.
#include <memory>

#include "components/FinishGate.h"
#include "components/RunningSprite.h"
#include "base/AppContext.h"
#include "engine/Display.h"

class LevelFG : public eng::Group {
 public:
  struct Ranks {
    int pet = 1, avatar = 1;
  };
  // Reads `selectedWobbet` of the run-time record "racingGame" and the
  // current child's avatar.
  LevelFG(AppContext& app, double gameDurationSeconds);
  void update();
  void start();
  void stop();
  void changeRank(Ranks ranks);

  float midSpriteX = 0;
  RunningSprite* pet = nullptr;
  RunningSprite* avatar = nullptr;
  std::unique_ptr<FinishGate> gate;
};
