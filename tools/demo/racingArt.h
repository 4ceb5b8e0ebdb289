#pragma once
// Demo pictures and music of the racing game: the seven worlds (sky, middle
// scenery with clip art, track texture) for the asset pack, the start line,
// the finish gate, the badges and the answer bar for the resource folder, the
// runners' racing sheets for the demo server and the racing tracks.
#include <SDL.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DemoContent.h"
#include "componentArt.h"
#include "engine/Zip.h"

namespace demo {
namespace racingArt {

struct World {
  const char* name;
  Rgba skyTop, skyBottom, hill, hillFar, track, trackDark;
  // Clip art of the middle layer (paths under the clip-art folder).
  std::vector<const char*> props;
  bool stars = false;  // a night sky
};

inline const char* const clipArtRoot = "/usr/share/openclipart/svg/";

const std::vector<World>& worlds();

// A clip-art picture fitted into w × h (keeping its shape), or nothing.
SDL_Surface* clipArt(const std::string& file, int w, int h);

// The sky: a gradient, the sun (or stars), soft clouds and two bands of
// hills at the horizon that join up at the picture's two ends, since copies
// stand side by side.
SDL_Surface* drawSky(const World& w, int width, int height);

// The middle scenery: the world's clip art, each piece on a small mound. The
// layer is one picture that leaves on the left and comes back on the right,
// so nothing in it runs to its edges.
SDL_Surface* drawMid(const World& w, int width, int height);

// One copy of the track texture: the upper lane, a dashed lane line, the lower lane.
SDL_Surface* drawTrack(const World& w, int width, int height);

// The worlds' pictures, drawn once per program into a folder of its own
// (asset packs are written more than once, and by tests side by side).
struct WorldCache {
  std::string dir;
  bool drawn = false, ok = true;
  std::vector<eng::zip::ArchiveEntry> entries;
  ~WorldCache();
};

// The three pictures of every world as asset-pack entries under "assets/img/game/level/".
std::vector<eng::zip::ArchiveEntry> writeWorlds(bool& ok);

// Into the resource folder: the built-in pictures of the race and its result.
bool writeResourcePictures(const std::string& res);

enum class Pose { Idle, Run, Flip, Jump };

// The result scene's sheet: 94 frames; "idle" 1 to 36, "flip" 37 to 64,
// "victory_jump" 65 to 93.
SDL_Surface* drawLobbySheet(Rgba body);

// A racing sheet: 84 frames; "idle" on 1 to 35, "running" on 40 to 53, the
// rest standing.
SDL_Surface* drawRacingSheet(Rgba body);

}  // namespace racingArt
}  // namespace demo
