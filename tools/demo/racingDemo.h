#pragma once
// The racing game's demo content in one call for the generator: the built-in
// pictures and music in the resource folder (the worlds go into the asset
// pack). The runners are the demo set's characters, on its racing and lobby
// sheets, so the race shows the same pets and avatars as the menus.
#include <string>
#include <vector>

#include "racingArt.h"
#include "serverTree.h"

namespace demo {

bool writeRacingDemo(const std::string& res);

}  // namespace demo
