#pragma once
// "scenes.setPlayerName": the child name form (create and rename flows).
#include <memory>
#include <string>
#include <string_view>

#include "engine/Scenes.h"

// What the name rule makes of a typed name (already trimmed).
enum class NameCheck { Accepted, TooShort, BadCharacters, TooLong };

// The rule, in its order: empty; above 25 bytes; anything but the ASCII
// letters and the ASCII space.
NameCheck checkName(std::string_view trimmed);
// The typed text as it is checked and stored.
std::string trimName(std::string_view typed);

std::unique_ptr<eng::Scene> makeSetPlayerNameScene();
