#pragma once
// The developer menu, "scenes.demoSelect": text links that open screens
// straight away, without the learning path (reward games, the main-menu
// tour, the tracing tools). Reached from the main menu's banner only in
// developer mode. And two empty screens, "scenes._blank" and "scenes.testScene".
#include <functional>
#include <memory>
#include <string>

#include "engine/Scenes.h"

class DemoSelectScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  // Adds one text link; its tap runs the action.
  eng::DisplayObject* createDemoLink(const std::string& text, float x, float y, std::function<void()> action);
  // True once a link or the back button has started its change of screen.
  bool isLeaving() const { return leaving_; }

 private:
  void go(const std::string& scene);
  void rewardGame(const std::string& category, const std::string& scene);
  bool leaving_ = false;
};

std::unique_ptr<eng::Scene> makeDemoSelectScene();
std::unique_ptr<eng::Scene> makeBlankScene();
std::unique_ptr<eng::Scene> makeTestScene();
