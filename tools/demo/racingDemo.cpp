/*
 * Writes the race's built-in pictures and then each listed racing track, carrying on past a
 * failure and reporting it at the end.
 */
#include "racingDemo.h"

#include <cstdio>

#include "base/constants.h"
#include "music.h"

namespace demo {

bool writeRacingDemo(const std::string& res) {
  bool ok = racingArt::writeResourcePictures(res);
  for (const std::string& track : constants().musicFiles.racing_tracks)
    ok &= writeMusicPiece(res, "racing-tracks/" + track);
  if (!ok) std::fprintf(stderr, "demo: could not write the racing game's content\n");
  return ok;
}

}  // namespace demo
