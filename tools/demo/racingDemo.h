#pragma once
// The racing game's whole demo content in one call for the generator: the
// built-in pictures and music in the resource folder and the runners' racing
// and result sheets on the demo server (the worlds go into the asset pack).
#include <string>
#include <vector>

#include "racingArt.h"
#include "serverTree.h"

namespace demo {

inline bool writeRacingDemo(const std::string& res, const std::string& serverDir,
                            const std::string& base = "http://127.0.0.1:8089/") {
  bool ok = racingArt::writeResourcePictures(res);
  ok &= racingArt::writeRacingMusic(res, constants().musicFiles.racing_tracks);
  static const std::vector<Rgba> palette = {{240, 120, 150, 255}, {110, 180, 240, 255}, {150, 210, 90, 255},
                                            {250, 180, 60, 255},  {180, 120, 230, 255}, {90, 200, 190, 255},
                                            {240, 110, 80, 255},  {200, 200, 90, 255}};
  const auto& r = constants().remotePaths;
  const std::vector<Rgba> petColours(palette.rbegin(), palette.rend());
  // The race's sheets and the result scene's, so both show the same characters.
  for (bool lobby : {false, true}) {
    std::vector<std::string> pets, avatars;
    const auto& petSheet = lobby ? r.wobbetSprites.lobbyScreen : r.wobbetSprites.racingGame;
    const auto& avatarSheet = lobby ? r.avatarSprites.lobbyScreen : r.avatarSprites.racingGame;
    for (const char* id : petIds()) pets.push_back(treePath(serverDir, base, petSheet.fill(id)));
    for (const auto& a : constants().avatars)
      avatars.push_back(treePath(serverDir, base, avatarSheet.fill(a)));
    ok &= lobby ? racingArt::writeRunnerSheets(serverDir, "lobby", racingArt::drawLobbySheet, pets, avatars,
                                               petColours, palette)
                : racingArt::writeRunnerSheets(serverDir, "racing", racingArt::drawRacingSheet, pets, avatars,
                                               petColours, palette);
  }
  if (!ok) std::fprintf(stderr, "demo: could not write the racing game's content\n");
  return ok;
}

}  // namespace demo
