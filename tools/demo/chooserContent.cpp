/*
 * Composes the pet chooser's pictures from boxes and clip art and saves them as files.
 * writeChooserArt puts the gauge's pictures straight into the resource folder, while writeHouses
 * saves into a work folder and returns the list that places those files in an archive.
 */
#include "chooserContent.h"

#include <cstdio>

#include "base/constants.h"
#include "engine/Zip.h"

namespace demo {

namespace chooserArt {

static bool gaugeTile(const std::string& path, Rgba fill, Rgba border) {
  SDL_Surface* s = newSurface(tileW, tileH, {0, 0, 0, 0});
  if (!s) return false;
  menuArt::roundedBox(s, 0, 0, tileW, tileH, 30, fill, border, 6);
  return menuArt::save(s, path);
}

// The pet's house with the pet standing at its door.
static SDL_Surface* drawHouse(const std::string& pet) {
  SDL_Surface* s = newSurface(200, 170, {0, 0, 0, 0});
  SDL_Surface* house = drawClipArt("house." + pet);
  SDL_Surface* still = drawClipArt("pet." + pet, 76, 76);
  if (!s || !house || !still) {
    // One missing part gives up the whole picture, so whichever surfaces were made are released
    // here.
    for (SDL_Surface* f : {s, house, still})
      if (f) SDL_FreeSurface(f);
    return nullptr;
  }
  blitScaled(house, s, 95, 78, 1, 1);
  // Drawn after the house so that the pet stands in front. Its 76 pixel box centred here spans
  // 120..196 by 92..168, just inside the 200 x 170 picture.
  blitScaled(still, s, 158, 130, 1, 1);
  SDL_FreeSurface(house);
  SDL_FreeSurface(still);
  return s;
}

}  // namespace chooserArt

bool writeChooserArt(const std::string& res) {
  const std::string menu = res + "/assets/img/menu/", general = res + "/assets/img/general/";
  bool ok = chooserArt::gaugeTile(menu + "Reward-Empty.png", {236, 232, 244, 255}, {180, 170, 200, 255});
  ok &= chooserArt::gaugeTile(menu + "Reward-Full.png", {255, 200, 70, 255}, {230, 140, 30, 255});
  // Scaled 2 x 2 it is as high as the tile.
  ok &= writeSolidPng(general + "square_mask.png", chooserArt::tileH / 2, chooserArt::tileH / 2,
                      {255, 255, 255, 255});
  return ok;
}

std::vector<eng::zip::ArchiveEntry> writeHouses(const std::string& workDir, bool& ok) {
  std::vector<eng::zip::ArchiveEntry> entries;
  for (const std::string& pet : constants().wobbetList) {
    const std::string rel = "assets/img/wobbet-houses/" + pet + ".png";
    const std::string file = workDir + "/" + rel;
    SDL_Surface* s = chooserArt::drawHouse(pet);
    if (!s) std::fprintf(stderr, "could not draw the house of %s\n", pet.c_str());
    // Saving comes first in the &&, so an earlier failure does not skip the later pets. ok is only
    // ever lowered here, and the caller must set it beforehand.
    ok = menuArt::save(s, file) && ok;
    entries.push_back({rel, file});
  }
  return entries;
}

}  // namespace demo
