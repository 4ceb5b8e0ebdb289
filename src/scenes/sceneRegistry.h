#pragma once
#include "engine/Scenes.h"

// Registers every scene of the app under its name.
void registerScenes(eng::Composer& composer);
