#pragma once
// The start-up of the app: engine-wide settings, the services in their fixed
// order, the device flags and the first scene.
#include <optional>
#include <string>

#include "base/Settings.h"
#include "engine/Platform.h"

// Runs start-up on the current engine. The first scene opens once every
// service exists (after the permission gate, when there is one).
void startApp(const Settings& settings);

// Device flags.
bool isLowAspectRatio(int pixelWidth, int pixelHeight);
bool isTabletMode(const eng::DeviceInfo& device);
bool isLowEndDevice(const std::string& architecture);
// "1.0.1" gives 101; nothing when the text without its dots is not a whole number.
std::optional<long long> appVersionNumberOf(const std::string& appVersion);
