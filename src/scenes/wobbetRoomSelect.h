#pragma once
// "scenes.wobbetRoomSelect": the pet chooser. Each pet's house stands on a
// tile whose gauge fills with the share of that pet's rewards the child owns;
// a pet the child owns nothing of is greyed and cannot be entered.
#include <memory>
#include <string>
#include <vector>

#include "components/menuHelpers.h"
#include "engine/Scenes.h"

namespace eng {
class Group;
class Image;
class Text;
}  // namespace eng

class WobbetRoomSelectScene : public eng::Scene {
 public:
  static constexpr const char* sceneName = "scenes.wobbetRoomSelect";

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  // Leaves for the main menu; only the first call acts.
  void exit();

  // State, for tests.
  struct Tile {
    std::string pet;
    int count = 0;      // the child's items of this pet
    bool open = false;  // the child owns something of it
    eng::Group* group = nullptr;
    eng::Image* base = nullptr;
    eng::Image* full = nullptr;   // the gauge, shown through its mask
    eng::Image* house = nullptr;  // nothing when the picture is missing
    float targetMaskY = 0;        // where the gauge's mask comes to rest
  };
  const std::vector<Tile>& tiles() const { return tiles_; }
  const eng::Text* caption() const { return caption_; }
  bool leaving() const { return leaving_; }

  // The mask's resting offset for n of the pet's items on a picture h high.
  static float gaugeOffset(int n, float h);

 private:
  void enter(const std::string& pet);

  std::vector<Tile> tiles_;
  eng::Text* caption_ = nullptr;
  menu::BackKey backKey_;
  bool leaving_ = false;
};

std::unique_ptr<eng::Scene> makeWobbetRoomSelectScene();
