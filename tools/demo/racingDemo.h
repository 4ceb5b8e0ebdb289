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

inline bool writeRacingDemo(const std::string& res) {
  bool ok = racingArt::writeResourcePictures(res);
  ok &= racingArt::writeRacingMusic(res, constants().musicFiles.racing_tracks);
  if (!ok) std::fprintf(stderr, "demo: could not write the racing game's content\n");
  return ok;
}

}  // namespace demo
