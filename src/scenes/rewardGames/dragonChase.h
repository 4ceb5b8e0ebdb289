#pragma once
// "scenes.rewardGames.dragonChase": 45 seconds of tapping the four hosts'
// dragons as they fly across the screen. A catch brings the next dragons
// sooner, an escape a little later; two dragons caught in the same instant
// earn a bonus.
#include <memory>

#include "engine/Scenes.h"

class DragonChaseScene;

// Read-only views for tests.
struct DragonChaseState {
  double spawnIntervalMs = 0;
  int onScreen = 0;
  int64_t score = 0;
};

std::unique_ptr<eng::Scene> makeDragonChaseScene();
DragonChaseState dragonChaseState(const eng::Scene* scene);
