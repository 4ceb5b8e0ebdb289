#pragma once
// What the data services read of the platform, with no engine: a fake wall
// clock, a seeded random source, two temporary folders, an event queue for
// what other threads (unpacking) hand back, and timers on an app clock that
// the test moves on by hand.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "base/AppContext.h"
#include "engine/EventQueue.h"
#include "engine/Random.h"
#include "engine/Timers.h"
#include "engine/WallClock.h"
#include "support/TempDir.h"

namespace testsupport {

struct DataPlatform {
  DataPlatform() = default;
  DataPlatform(const DataPlatform&) = delete;
  DataPlatform& operator=(const DataPlatform&) = delete;
  // No thread may post into a queue that is gone.
  ~DataPlatform() { events.drain(30000); }

  void link(AppContext& c) {
    c.clock = &clock;
    c.random = &random;
    c.documentsDir = docs.path();
    c.resourcesDir = res.path();
    c.events = &events;
    c.timers = &timers;
  }

  // App time (the timers' clock), which starts at 0.
  double nowMs() const { return nowUs_ / 1000.0; }
  // Moves app time on by whole frames of 1/60 s, as the engine's frames do:
  // each runs what other threads handed back, then the timers due.
  void advance(double ms) {
    const int64_t end = nowUs_ + static_cast<int64_t>(ms * 1000);
    while (nowUs_ < end) {
      ++frame_;
      nowUs_ = frame_ * 1000000 / 60;
      timers.setNow(nowUs_);
      events.runPosted();
      timers.update(nowUs_);
    }
  }
  // Runs what other threads hand back until `done` answers true, or false
  // once `timeoutMs` of real time has passed.
  bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      events.runPosted();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= giveUpAt) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  TempDir docs, res;
  eng::FakeWallClock clock;  // 2026-01-01 00:00 UTC
  eng::Random random{42};
  eng::EventQueue events;
  eng::Timers timers;

 private:
  int64_t frame_ = 0;
  int64_t nowUs_ = 0;
};

}  // namespace testsupport
