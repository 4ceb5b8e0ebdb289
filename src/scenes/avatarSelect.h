#pragma once
// "scenes.avatarSelect": the avatar chooser (last step of a new profile, or
// a new avatar for the current child).
#include <memory>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeAvatarSelectScene();
