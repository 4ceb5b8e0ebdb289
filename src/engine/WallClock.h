#pragma once
// The injectable wall clock: UTC now, local midnight and weekday.
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t nowMs() const = 0;  // UTC, ms since the epoch
  // Offset of local time from UTC at that instant, in minutes (daylight saving included).
  virtual int utcOffsetMinutes(int64_t utcMs) const = 0;

  // The start of the local day that holds `utcMs`, as UTC ms.
  int64_t localMidnightMs(int64_t utcMs) const;
  int64_t todayStartMs() const { return localMidnightMs(nowMs()); }
  // 0 = Sunday ... 6 = Saturday, local.
  int weekday(int64_t utcMs) const;
  // "YYYY-MM-DD HH:MM:SS" in local time.
  std::string localDateTime(int64_t utcMs) const;
};

// The machine's clock and time zone.
class SystemWallClock : public WallClock {
 public:
  int64_t nowMs() const override;
  int utcOffsetMinutes(int64_t utcMs) const override;
};

// A clock that tests set by hand, with a time-zone rule they choose.
class FakeWallClock : public WallClock {
 public:
  explicit FakeWallClock(int64_t nowMs = 1767225600000 /* 2026-01-01 UTC */) : now_(nowMs) {}
  int64_t nowMs() const override { return now_; }
  int utcOffsetMinutes(int64_t utcMs) const override { return offset_ ? offset_(utcMs) : 0; }
  void set(int64_t nowMs) { now_ = nowMs; }
  void advance(int64_t ms) { now_ += ms; }
  void setOffsetRule(std::function<int(int64_t)> rule) { offset_ = std::move(rule); }

 private:
  int64_t now_;
  std::function<int(int64_t)> offset_;
};

}  // namespace eng
