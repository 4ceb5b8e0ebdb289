#pragma once
// "scenes.basicGame": the two-choice question game.
#include <memory>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeBasicGameScene();
