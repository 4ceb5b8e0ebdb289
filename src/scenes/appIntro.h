#pragma once
// "scenes.appIntro": the entry screen between the start and the main menu:
// the free edition's ad consent behind the parental gate, and the
// learning-settings tour when the child's settings are empty.
#include <functional>
#include <memory>

#include "engine/Display.h"
#include "engine/Scenes.h"

// The learning-settings tour as the entry screen uses it: built into the
// screen's view at create, run once the way is free.
class LearningSettingsTour {
 public:
  virtual ~LearningSettingsTour() = default;
  virtual void run(std::function<void()> onDone) = 0;
};
// Who makes the tour; unset, a child with empty settings goes straight on.
using LearningSettingsTourFactory = std::function<std::unique_ptr<LearningSettingsTour>(eng::Group& view)>;
LearningSettingsTourFactory& learningSettingsTourFactory();

std::unique_ptr<eng::Scene> makeAppIntroScene();
