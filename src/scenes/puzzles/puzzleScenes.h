#pragma once
// The six puzzles of the puzzle course, by scene name.
#include "engine/Scenes.h"

void registerPuzzleScenes(eng::Composer& composer);
