#include "racingDemo.h"

#include <cstdio>

#include "app/constants.h"

namespace demo {

bool writeRacingDemo(const std::string& res) {
  bool ok = racingArt::writeResourcePictures(res);
  ok &= racingArt::writeRacingMusic(res, constants().musicFiles.racing_tracks);
  if (!ok) std::fprintf(stderr, "demo: could not write the racing game's content\n");
  return ok;
}

}  // namespace demo
