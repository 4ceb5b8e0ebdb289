#pragma once
// Demo pictures of the pet chooser: the tile's empty and full gauge pictures,
// the gauge's mask, and each pet's house (clip-art house with the pet at its
// door), which the installed asset pack puts in the documents folder.
#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "engine/Zip.h"
#include "menuArt.h"

namespace demo {

namespace chooserArt {

// The tile: 200 x 230, so a square mask of the tile's height covers it whole.
constexpr int tileW = 200, tileH = 230;

}  // namespace chooserArt

// Into the resource folder: the gauge's pictures and its mask.
bool writeChooserArt(const std::string& res);

// Into the asset pack: every pet's house, under the documents folder's path.
std::vector<eng::zip::ArchiveEntry> writeHouses(const std::string& workDir, bool& ok);

}  // namespace demo
