#pragma once
// Demo pictures of the parent area: the header's Home button and tabs, the
// background, the learning-settings blocks with their No / Little / Yes
// choices, switches and info marks, the e-mail panel's button, the children
// panel's edit button and the offline panel's packs and controls.

#include <string>

#include "componentArt.h"

namespace demo {
namespace parentArt {

inline const Rgba purple{150, 70, 200, 255}, deepPurple{90, 40, 140, 255}, cream{255, 250, 240, 255};

// Every picture of the parent area into the resource folder `res`.
bool writeParentArt(const std::string& res);

}  // namespace parentArt
}  // namespace demo
