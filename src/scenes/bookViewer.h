#pragma once
// "scenes.bookViewer": one read-along book in the reader page.
#include <memory>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeBookViewerScene();
