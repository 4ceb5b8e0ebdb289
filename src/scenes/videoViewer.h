#pragma once
// "scenes.videoViewer": one video, from the device when it was downloaded,
// otherwise streamed while the connection is watched.
#include <memory>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeVideoViewerScene();
