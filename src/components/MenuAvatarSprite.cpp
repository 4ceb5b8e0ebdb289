/*
 * Builds the sprite from the lobby sheet of one avatar code and returns it already playing idle;
 * the victory jump is only prepared, for a caller to start.
 */
#include "components/MenuAvatarSprite.h"

#include <cstdio>

#include "base/constants.h"
#include "components/componentLinks.h"
#include "engine/Engine.h"

std::unique_ptr<MenuAvatarSprite> MenuAvatarSprite::create(std::optional<std::string> avatarCode) {
  // Only an absent code falls back to the current avatar; an empty one passed in yields null,
  // which callers must handle.
  if (!avatarCode && componentLinks().currentAvatar) avatarCode = componentLinks().currentAvatar();
  if (!avatarCode || avatarCode->empty()) {
    std::fprintf(stderr, "[MenuAvatarSprite] no avatar to show\n");
    return nullptr;
  }
  eng::Engine& e = eng::engine();
  const auto idle = eng::SpriteSequence::run("idle", 1, 36, 1200);
  // 29 frames from 65 end at 93, inside the sheet's 94.
  const auto jump = eng::SpriteSequence::run("victory_jump", 65, 29, 800, 1).bouncing();
  auto sprite = std::make_unique<MenuAvatarSprite>(
      makeSheets({e.documentsPath(fillTemplate(constants().docPath.avatarSprites.lobbyScreen, *avatarCode))},
                 {{258, 258, 94}}),
      std::vector<eng::SpriteSequence>{idle, jump});
  sprite->setScale(1.2f);
  sprite->animPlay("idle");
  return sprite;
}
