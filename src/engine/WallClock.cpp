#include "engine/WallClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace eng {

namespace {
int64_t floorDiv(int64_t a, int64_t b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}
constexpr int64_t dayMs = 86400000;
}  // namespace

int64_t WallClock::localMidnightMs(int64_t utcMs) const {
  const int64_t local = utcMs + utcOffsetMinutes(utcMs) * 60000LL;
  const int64_t localMidnight = floorDiv(local, dayMs) * dayMs;
  // The offset at midnight may differ from the one now (a daylight-saving
  // change that day): settle on the offset that holds at the guessed instant.
  int64_t guess = localMidnight - utcOffsetMinutes(utcMs) * 60000LL;
  for (int i = 0; i < 2; ++i) guess = localMidnight - utcOffsetMinutes(guess) * 60000LL;
  return guess;
}

int WallClock::weekday(int64_t utcMs) const {
  const int64_t local = utcMs + utcOffsetMinutes(utcMs) * 60000LL;
  const int64_t days = floorDiv(local, dayMs);
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::string WallClock::localDateTime(int64_t utcMs) const {
  const int64_t local = utcMs + utcOffsetMinutes(utcMs) * 60000LL;
  const int64_t days = floorDiv(local, dayMs);
  const int64_t rest = (local - days * dayMs) / 1000;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[64];  // room for any year the formatter could be handed
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

int64_t SystemWallClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemWallClock::utcOffsetMinutes(int64_t utcMs) const {
  const std::time_t t = static_cast<std::time_t>(floorDiv(utcMs, 1000));
  std::tm lt{};
  localtime_r(&t, &lt);
  return static_cast<int>(lt.tm_gmtoff / 60);
}

}  // namespace eng
