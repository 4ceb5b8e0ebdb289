#pragma once
// "scenes.rewardGames.jumpAndSlide": an endless runner. The child's avatar
// jumps over rocks and slides under a flying dragon; the world speeds up every
// second, three hits end the run, and the score is the distance, a point a frame.
#include <memory>

#include "engine/Scenes.h"

// Read-only views for tests and benchmarks.
struct JumpAndSlideState {
  int lives = 0;
  int jumpsSinceLanding = 0;
  float worldSpeed = 0;
  float jumpForce = 0;
  int64_t score = 0;
  bool dying = false, gameOver = false, sliding = false, grace = false, started = false;
};

std::unique_ptr<eng::Scene> makeJumpAndSlideScene();
JumpAndSlideState jumpAndSlideState(const eng::Scene* scene);
