#pragma once
// The child's avatar standing on its podium with the name written on the
// podium (the main menu, the parent area's children panel).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/AppContext.h"
#include "engine/Display.h"

namespace AvatarOnPodium {

struct Options {
  std::string name;                     // written on the podium
  std::optional<std::string> avatar;    // default: the current child's avatar
  std::optional<std::string> platform;  // "1" to "5"; default: the current child's podium
  bool useStillImg = false;             // a still picture instead of the animated avatar
  // Another character in the avatar's place (a pet); nothing: the avatar.
  std::function<std::unique_ptr<eng::DisplayObject>()> character;
};

struct Parts {
  std::unique_ptr<eng::Group> group;  // the whole, anchored at its centre
  eng::DisplayObject* avatar = nullptr;
  eng::Group* podium = nullptr;       // podium picture and name
  // Listen for taps here, not on the avatar: an invisible box over its body.
  eng::Rect* hitArea = nullptr;
  eng::Text* nameText = nullptr;
};

Parts create(AppContext& app, const Options& options);

}  // namespace AvatarOnPodium
