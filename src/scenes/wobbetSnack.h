#pragma once
// "scenes.wobbetSnack": a one-minute catching game on one question. Answers
// fall under physics; the child moves a pet along the bottom, which eats what
// lands on its head.
#include <memory>
#include <optional>
#include <string>

#include "engine/Scenes.h"

namespace eng {
class DisplayObject;
}

class WobbetSnackScene : public eng::Scene {
 public:
  WobbetSnackScene();
  ~WobbetSnackScene() override;
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  // Drops one item of the value just above the screen at x (the scene draws x
  // when it is absent) and returns it.
  eng::DisplayObject* spawnCookie(const std::string& value, bool isCorrect,
                                  std::optional<float> x = std::nullopt);
  void timeOver();
  bool playing() const;
  // Off: play runs its clock but drops nothing of itself (tests drop their own).
  bool autoSpawn = true;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<eng::Scene> makeWobbetSnackScene();
