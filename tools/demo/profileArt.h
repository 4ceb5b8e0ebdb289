#pragma once
// Demo content of the profile screens and the result screen: the 40 avatar
// stills, the result banners, stars, buttons, the reward chooser and the
// pet-reward panel; on the demo server the avatars' and pets' sprite sheets
// and the guide's speech.

#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "menuArt.h"

namespace demo {
namespace profileArt {

// The demo server's files under `root`: "sprites/" (the sprite server) and
// "assets/" (the asset server). `small` draws each kind of sheet once and
// copies it (tests); otherwise every avatar and pet gets its own colour.
bool writeServerFiles(const std::string& root, bool small = false);

// The resource folder's pictures of these screens.
bool writeResourceFiles(const std::string& res);

}  // namespace profileArt
}  // namespace demo
