#pragma once
// "scenes.racingGameOutro": who won the race, with badges and stars, then on
// to the challenge result.
#include <memory>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeRacingGameOutroScene();
