#include "components/MenuAvatarSprite.h"

#include <cstdio>

#include "app/constants.h"
#include "components/componentLinks.h"
#include "engine/Engine.h"

std::unique_ptr<MenuAvatarSprite> MenuAvatarSprite::create(std::optional<std::string> avatarCode) {
  if (!avatarCode && componentLinks().currentAvatar) avatarCode = componentLinks().currentAvatar();
  if (!avatarCode || avatarCode->empty()) {
    std::fprintf(stderr, "[MenuAvatarSprite] no avatar to show\n");
    return nullptr;
  }
  eng::Engine& e = eng::engine();
  eng::SpriteSequence idle, jump;
  idle.name = "idle";
  idle.start = 1;
  idle.count = 36;
  idle.time = 1200;
  jump.name = "victory_jump";
  jump.start = 65;
  jump.count = 29;
  jump.time = 800;
  jump.loopCount = 1;
  jump.loopDirection = eng::SpriteSequence::Direction::Bounce;
  auto sprite = std::make_unique<MenuAvatarSprite>(
      makeSheets({e.documentsPath(fillTemplate(constants().docPath.avatarSprites.lobbyScreen, *avatarCode))},
                 {{258, 258, 94}}),
      std::vector<eng::SpriteSequence>{idle, jump});
  sprite->setScale(1.2f);
  sprite->animPlay("idle");
  return sprite;
}
