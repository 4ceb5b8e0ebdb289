#pragma once
// The demo content of the two spoken tours: the main menu's tour (a host pet
// shows each course icon with a picture of what lies behind it) and the
// learning-settings tour of the entry screen (a host asks about each
// learning area). Pictures go into the resource folder; the spoken lines and
// the hosts' idle and speaking sheets into the asset pack, from which the app
// installs them into the documents folder at its first start.
#include <string>
#include <utility>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "engine/Zip.h"
#include "menuArt.h"
#include "speech.h"

namespace demo {
namespace tourContent {

// The pictures, into the resource folder.
bool writeResourceFiles(const std::string& res);

// The spoken lines and the hosts' sheets, written into `work` now (the pack is
// zipped right after), as entries of the asset pack.
std::vector<eng::zip::ArchiveEntry> writePackFiles(const std::string& work, bool& ok);

}  // namespace tourContent
}  // namespace demo
