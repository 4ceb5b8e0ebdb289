#pragma once
// A puzzle or reward game played headless on the shared game world. The
// built-in pictures are left out (each shows as a grey box of its usual
// size), which keeps the tests fast.
#include <functional>
#include <string>

#include "gameFixture.h"

namespace puzzletest {

struct PuzzleOptions {
  std::string category;  // a demo puzzle category ("BM2", "BR7", ...)
  std::string templateCode;
  std::string scene;
  bool draw = false;
  std::string course = "en_brn";
  bool countSound = true;  // off: "go321.mp3" is missing
  // Writes the game's own pictures into the resource folder before the scene opens.
  std::function<void(const std::string& resources)> pictures = {};
  bool music = true;  // the child's music setting
  int pixelWidth = 960, pixelHeight = 640;
};

inline gametest::GameOptions gameOptions(const PuzzleOptions& p) {
  gametest::GameOptions o;
  o.scene = p.scene;
  o.category = p.category;
  o.templateCode = p.templateCode;
  o.course = p.course;
  o.draw = p.draw;
  o.countSound = p.countSound;
  o.music = p.music;
  o.pixelWidth = p.pixelWidth;
  o.pixelHeight = p.pixelHeight;
  if (p.pictures) o.files = [pictures = p.pictures](const std::string& res, const std::string&, const std::string&) {
    pictures(res);
  };
  return o;
}

class PuzzleWorld : public gametest::GameWorld {
 public:
  explicit PuzzleWorld(const PuzzleOptions& o) : GameWorld(gameOptions(o)) {}
};

using gametest::collect;

}  // namespace puzzletest
