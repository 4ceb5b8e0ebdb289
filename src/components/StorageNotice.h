#pragma once
// The parent's one message about stored data that went wrong at start-up: a
// damaged database kept aside, or a data folder that takes no writes. It
// covers the screen until its OK is tapped.
#include <string>

#include "classes/UserDataService.h"
#include "engine/Display.h"

namespace storageNotice {

struct Text {
  std::string heading, body;
};
Text textFor(UserDataService::StorageProblem problem, const std::string& keptAs);
// The device has (next to) no free space left.
Text noSpace();

// Puts the notice on top of `view` (nothing for StorageProblem::None).
void show(eng::Group& view, UserDataService::StorageProblem problem, const std::string& keptAs);
void show(eng::Group& view, const Text& text);

}  // namespace storageNotice
