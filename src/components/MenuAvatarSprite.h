#pragma once
// The child's avatar, idle, with a victory jump.
#include <memory>
#include <optional>
#include <string>

#include "components/AnimatedSprite.h"

class MenuAvatarSprite : public AnimatedSprite {
 public:
  // Without a code: the current child's avatar (nothing when there is none).
  static std::unique_ptr<MenuAvatarSprite> create(std::optional<std::string> avatarCode = std::nullopt);
  using AnimatedSprite::AnimatedSprite;
};
