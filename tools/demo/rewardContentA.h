#pragma once
// The balloon game and hide-and-seek: the balloon game's sky, clouds,
// balloons, rain cloud, penalty labels and steering button; the four worlds
// of hide-and-seek with their scenery and the dragon's still; the games'
// sounds and music; and, for the asset pack, the dragons' and the
// pterodactyl's sprite sheets.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "engine/Zip.h"
#include "snackCrunchArt.h"

namespace demo::rewardContentA {

SDL_Surface* drawArrowButton(int size);

// Hide-and-seek's boulders, in the stone's colour, on a clear ground.
SDL_Surface* drawRocks(int w, int h, Rgba stone);

bool writeResourceFiles(const std::string& res);

// The sheets of the documents folder: four dragons and the pterodactyl.
std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string& workDir, bool& ok);

}  // namespace demo::rewardContentA
