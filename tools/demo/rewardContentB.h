#pragma once
// Demo pictures of the dragon chase, the jump-and-slide runner and the
// rock-paper-scissors scene: the runner's dragon and the hosts' throwing
// sheets for the asset pack; the chase's bonus, the runner's world, rocks,
// lives and game-over picture, the throw's backdrop, platforms and hands for
// the resource folder. The chase's dragons, worlds and music, and the arrow
// button, are the balloon game's and hide-and-seek's.
#include <SDL.h>

#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "engine/Zip.h"
#include "racingArt.h"
#include "snackCrunchArt.h"

namespace demo {
namespace rewardContentB {

// Twelve frames in a row: wings from up to down.
SDL_Surface* drawDragonSheet(int fw, int fh, Rgba body);

// The runner's world, rocks, lives, buttons and game-over picture.
bool writeRunnerPictures(const std::string& res);

// The resource folder's pictures and sounds.
bool writeResourceFiles(const std::string& res);

// The asset pack's sheets (read from the documents folder), drawn once per
// program into a folder of their own: packs are written more than once.
std::vector<eng::zip::ArchiveEntry> writePackArt(const std::string&, bool& ok);

}  // namespace rewardContentB
}  // namespace demo
