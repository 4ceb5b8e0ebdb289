#pragma once
// Edition settings. Only the flag is compiled in (appSettings.cpp is built once
// per edition); the analytics identity is a setting of the settings file.
#include "base/Settings.h"

namespace appSettings {

extern const bool isProVersion;

// The analytics display name and tracking id of this edition.
inline const AnalyticsIdentity& analytics(const Settings& s) {
  return isProVersion ? s.analytics.pro : s.analytics.free;
}

}  // namespace appSettings
