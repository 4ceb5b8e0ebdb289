/*
 * Turns the build's WOBBET_PRO value into the edition flag read at run time.
 */
#include "base/appSettings.h"

#ifndef WOBBET_PRO
#error "appSettings.cpp is built once per edition with WOBBET_PRO=0 or 1"
#endif

namespace appSettings {

extern const bool isProVersion = WOBBET_PRO != 0;

}  // namespace appSettings
