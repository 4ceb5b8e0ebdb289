#pragma once
// The sound registry: every sound of the app is loaded through it, and all of
// them are released together at each scene change.
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace eng {
class Engine;
}

class AudioHandler {
 public:
  // The sounds of `engine`'s audio, named relative to its resource folder.
  explicit AudioHandler(eng::Engine& engine) : engine_(engine) {}

  // Loads `fileName` from `folder` (the resource folder when empty) and records
  // the handle. A name that climbs out of its folder is refused: the handle is
  // then empty, which the player treats as a sound that ends at once.
  eng::Sound loadSound(const std::string& fileName, const std::string& folder = {});
  // Stops and frees every recorded sound, and forgets them.
  void clear();

  std::vector<eng::Sound> audioHandles;

 private:
  eng::Engine& engine_;
};
