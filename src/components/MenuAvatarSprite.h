#pragma once
// The child's avatar, idle, with a victory jump.
#include <memory>
#include <optional>
#include <string>

#include "base/AppContext.h"
#include "components/AnimatedSprite.h"

class MenuAvatarSprite : public AnimatedSprite {
 public:
  // Without a code: the current child's avatar (nothing when there is none).
  static std::unique_ptr<MenuAvatarSprite> create(AppContext& app,
                                                  std::optional<std::string> avatarCode = std::nullopt);
  using AnimatedSprite::AnimatedSprite;
};
