#pragma once
#include "engine/Display.h"

#include <string>

// The one tiled background behind every scene: a group at the back of the
// stage holding a rectangle over the whole screen, filled with the picture
// (the app's "bg-tile.png") repeated 20 times across and 10 times down.
eng::Group* tileBG(const std::string& tilePath);
// Covers the window's screen again after a resize.
void fitTileBG(eng::Group& bg);
