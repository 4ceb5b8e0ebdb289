#pragma once
// The pet rooms' demo content: every room item in all its variants (drawn
// with cairo in a soft cartoon style, clip art for the television, the gift
// and the toys), the night overlays, the rewards dialog's icons, the gift and
// the joke icon, the sleeping pets, the Turvel pod's mask, the room's sounds,
// the pets' spoken jokes and the intro's speech in the asset pack.
#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "contentDb.h"
#include "engine/Zip.h"
#include "speech.h"

namespace demo {
namespace room {

// ---------------------------------------------------------------------------
// Writing.

// The size of a folder's variant pictures as written (a curtain file holds
// one half); the pieces are drawn at their design size and scaled to it.
std::pair<int, int> variantSize(const std::string& folder);

bool writeRoomPictures(const std::string& res);

// The room's sounds: the night tune, the giggles, the bell and the jokes.
bool writeRoomSounds(const std::string& res, bool real);

// The intro's speech, which the room reads from the documents folder: into
// the asset pack, made at once (the pack is zipped right after).
std::vector<eng::zip::ArchiveEntry> writePackRoomSpeech(const std::string& work, bool real, bool& ok);

// Everything of the pet rooms in the resource folder.
bool writeRoomContent(const std::string& res);

}  // namespace room
}  // namespace demo
