/*
 * Turns milliseconds into whole microseconds, leaving `us` untouched when the time is refused.
 */
#include "engine/TimeInput.h"

#include <cmath>
#include <cstdio>

namespace eng {

bool checkedTimeUs(double ms, const char* what, int64_t& us) {
  if (!std::isfinite(ms) || ms > maxTimeMs) {
    std::fprintf(stderr, "[engine] refused a %s of %g ms: not a finite time up to %g ms\n", what, ms,
                 maxTimeMs);
    return false;
  }
  // The limit keeps the product at 1e15, well inside int64_t.
  us = ms <= 0 ? 0 : static_cast<int64_t>(std::llround(ms * 1000.0));
  return true;
}

}  // namespace eng
