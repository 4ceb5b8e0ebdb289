#pragma once
// Times handed to the frame clock (delays, periods, durations) in ms. They
// come from content files and callers' arithmetic, so they are checked once
// here: a negative time means "now", a non-finite or absurdly long one is
// refused with a console message instead of turning into 0 or overflowing.
#include <cstdint>

namespace eng {

// The longest time the clock accepts: about 31 years.
constexpr double maxTimeMs = 1e12;

// Sets `us` and answers true for a usable time; `what` names it in the message.
bool checkedTimeUs(double ms, const char* what, int64_t& us);

}  // namespace eng
