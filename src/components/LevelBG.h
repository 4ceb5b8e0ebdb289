#pragma once
// The racing world behind the runners: the sky, the middle scenery, the track
// with its scrolling texture and the start line. The racing game calls update
// once per frame of the race; nothing moves by itself.
#include <string>

#include "components/RepeatingImage.h"
#include "components/RotatingImage.h"
#include "base/AppContext.h"
#include "engine/Display.h"

class LevelBG : public eng::Group {
 public:
  // Reads `world` of the run-time record "racingGame"; the world's pictures
  // come from the documents folder, the start line from the resource folder.
  explicit LevelBG(AppContext& app);
  // One frame of scrolling, in fixed steps.
  void update();

  // The folder of a world's pictures, relative to the documents folder.
  static std::string worldFolder(const std::string& world);

  RepeatingImage* sky = nullptr;
  RotatingImage* mid = nullptr;
  eng::Rect* track = nullptr;
  eng::DisplayObject* startingLine = nullptr;
};
