#pragma once
// Demo pictures of the pet chooser: the tile's empty and full gauge pictures,
// the gauge's mask, and each pet's house (clip-art house with the pet at its
// door), which the installed asset pack puts in the documents folder.
// Header-only (tools and tests).
#include <string>
#include <vector>

#include "DemoContent.h"
#include "app/constants.h"
#include "clipArt.h"
#include "engine/Zip.h"
#include "menuArt.h"

namespace demo {

namespace chooserArt {

// The tile: 200 x 230, so a square mask of the tile's height covers it whole.
constexpr int tileW = 200, tileH = 230;

inline bool gaugeTile(const std::string& path, Rgba fill, Rgba border) {
  SDL_Surface* s = newSurface(tileW, tileH, {0, 0, 0, 0});
  if (!s) return false;
  menuArt::roundedBox(s, 0, 0, tileW, tileH, 30, fill, border, 6);
  return menuArt::save(s, path);
}

// The pet's house with the pet standing at its door.
inline SDL_Surface* drawHouse(const std::string& pet) {
  SDL_Surface* s = newSurface(200, 170, {0, 0, 0, 0});
  SDL_Surface* house = drawClipArt("house." + pet);
  SDL_Surface* still = drawClipArt("pet." + pet, 76, 76);
  if (!s || !house || !still) {
    for (SDL_Surface* f : {s, house, still})
      if (f) SDL_FreeSurface(f);
    return nullptr;
  }
  blitScaled(house, s, 95, 78, 1, 1);
  blitScaled(still, s, 158, 130, 1, 1);
  SDL_FreeSurface(house);
  SDL_FreeSurface(still);
  return s;
}

}  // namespace chooserArt

// Into the resource folder: the gauge's pictures and its mask.
inline bool writeChooserArt(const std::string& res) {
  const std::string menu = res + "/assets/img/menu/", general = res + "/assets/img/general/";
  bool ok = chooserArt::gaugeTile(menu + "Reward-Empty.png", {236, 232, 244, 255}, {180, 170, 200, 255});
  ok &= chooserArt::gaugeTile(menu + "Reward-Full.png", {255, 200, 70, 255}, {230, 140, 30, 255});
  // Scaled 2 x 2 it is as high as the tile.
  ok &= writeSolidPng(general + "square_mask.png", chooserArt::tileH / 2, chooserArt::tileH / 2,
                      {255, 255, 255, 255});
  return ok;
}

// Into the asset pack: every pet's house, under the documents folder's path.
inline std::vector<eng::zip::ArchiveEntry> writeHouses(const std::string& workDir, bool& ok) {
  std::vector<eng::zip::ArchiveEntry> entries;
  for (const std::string& pet : constants().wobbetList) {
    const std::string rel = "assets/img/wobbet-houses/" + pet + ".png";
    const std::string file = workDir + "/" + rel;
    SDL_Surface* s = chooserArt::drawHouse(pet);
    if (!s) std::fprintf(stderr, "could not draw the house of %s\n", pet.c_str());
    ok = menuArt::save(s, file) && ok;
    entries.push_back({rel, file});
  }
  return entries;
}

}  // namespace demo
