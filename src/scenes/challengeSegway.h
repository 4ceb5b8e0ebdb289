#pragma once
// "scenes.challengeSegway": the result and next-challenge screen with its
// guide pet and speech.
#include <memory>

#include "components/GuideSpeech.h"
#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeChallengeSegwayScene();
