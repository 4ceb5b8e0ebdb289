#pragma once
// Version-4 UUIDs (36 characters, upper-case hexadecimal) from the app's one
// random source, so seeded tests get the same ids.
#include <string>

#include "engine/Random.h"

namespace utils {

std::string uuid4(eng::Random& random);

}  // namespace utils
