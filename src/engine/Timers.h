#pragma once
// Timers on the frame clock. Due timers fire in the timer phase of a frame,
// by due time and then by creation; a repeating timer fires at most once a frame.
#include <cstdint>
#include <functional>
#include <map>

#include "engine/Lifetime.h"

namespace eng {

using TimerId = uint64_t;  // 0 is never a timer

class Timers {
 public:
  static constexpr int forever = -1;

  // Calls `fn` after `ms`, `iterations` times (forever: -1 or 0). A timer
  // bound to an owner's token stops when the owner dies.
  TimerId performWithDelay(double ms, std::function<void()> fn, int iterations = 1,
                           LifeToken owner = {});
  // True when the timer was pending and is now cancelled.
  bool cancel(TimerId id);
  bool pending(TimerId id) const { return timers_.count(id) != 0; }
  void cancelAll() { timers_.clear(); }
  size_t count() const { return timers_.size(); }
  // How many times the timer that is firing now has fired, this call included.
  int currentCount() const { return currentCount_; }

  // Frame phase: fires what is due at `nowUs`.
  void update(int64_t nowUs);
  void setNow(int64_t nowUs) { nowUs_ = nowUs; }

 private:
  struct Timer {
    int64_t dueUs;
    int64_t periodUs;
    int remaining;  // <0: forever
    int fired = 0;
    std::function<void()> fn;
    LifeToken owner;
  };
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 1;
  int64_t nowUs_ = 0;
  int currentCount_ = 0;
};

}  // namespace eng
