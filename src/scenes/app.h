#pragma once
// The context start-up filled, for the scenes; they hand it on to the
// components they make.
#include "base/AppContext.h"

AppContext& app();
