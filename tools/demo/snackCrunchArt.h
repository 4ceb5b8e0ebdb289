#pragma once
// Built-in pictures and sounds of the snack catch and turtle crunch games:
// clip-art cookies and arrows from openclipart, the landscapes behind play,
// the picture answers, the crunch and the music.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DemoContent.h"

namespace demo {

bool writeSnackCrunchArt(const std::string& res);

}  // namespace demo
