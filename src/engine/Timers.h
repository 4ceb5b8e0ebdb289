#pragma once
// Timers on the frame clock. Due timers fire in the timer phase of a frame,
// by due time and then by creation; a repeating timer fires at most once a frame.
// A timer may belong to an owner (a scene or a display object, by its life
// token): it dies with the owner, and the owner's timers are cancelled,
// paused and resumed together. An owner's timers may carry a key: arming a
// key again replaces the timer it had, and the key cancels it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Lifetime.h"

namespace eng {

using TimerId = uint64_t;  // 0 is never a timer

class Timers {
 public:
  static constexpr int forever = -1;

  using Call = std::function<void(const std::function<void()>& fn)>;
  // Each callback runs through `call` (the engine's reports what throws);
  // without one it runs directly, and what it throws leaves `update`.
  explicit Timers(Call call = {}) : call_(std::move(call)) {}

  // Calls `fn` after `ms`, `iterations` times (forever: -1 or 0). A timer
  // bound to an owner's token stops when the owner dies. A delay that is not
  // a finite time is refused (0, with a console message); a negative one is 0.
  TimerId performWithDelay(double ms, std::function<void()> fn, int iterations = 1, LifeToken owner = {});
  // The owner's timer under `key` (empty: one more without a key), replacing
  // the one the key had. Nothing is armed for an owner that has died, and a
  // refused delay leaves the key's timer as it was.
  TimerId arm(const LifeToken& owner, std::string_view key, double ms, std::function<void()> fn,
              int iterations = 1);
  bool cancel(const LifeToken& owner, std::string_view key);
  bool pending(const LifeToken& owner, std::string_view key) const;
  // True when the timer was pending and is now cancelled.
  bool cancel(TimerId id);
  // Every timer of the owner; answers how many there were.
  size_t cancel(const LifeToken& owner);
  // A paused timer keeps the time it had left and fires that long after its resume.
  void pause(TimerId id);
  void resume(TimerId id);
  void pause(const LifeToken& owner);
  void resume(const LifeToken& owner);
  bool paused(TimerId id) const;
  bool pending(TimerId id) const { return timers_.count(id) != 0; }
  void cancelAll() { timers_.clear(); }
  size_t count() const { return timers_.size(); }
  size_t count(const LifeToken& owner) const;
  // How many times the timer that is firing now has fired, this call included.
  int currentCount() const { return currentCount_; }

  // When the next running timer is due (INT64_MAX: none), so a still
  // screen can sleep until then.
  int64_t nextDueUs() const;

  // Frame phase: fires what is due at `nowUs`.
  void update(int64_t nowUs);
  void setNow(int64_t nowUs) { nowUs_ = nowUs; }

 private:
  struct Timer {
    int64_t dueUs;
    int64_t periodUs;
    int remaining;  // <0: forever
    int fired = 0;
    int64_t pausedAtUs = -1;  // <0: running
    std::function<void()> fn;
    LifeToken owner;
    std::string key;
  };
  std::map<TimerId, Timer>::iterator find(const LifeToken& owner, std::string_view key);
  void pauseTimer(Timer& t);
  void resumeTimer(Timer& t);
  Call call_;
  std::map<TimerId, Timer> timers_;
  std::vector<std::pair<int64_t, TimerId>> due_;  // reused, so an idle frame allocates nothing
  TimerId nextId_ = 1;
  int64_t nowUs_ = 0;
  int currentCount_ = 0;
};

// The timers of a scene, a display object or another object with a life:
// they go when the owner goes, so a callback never outlives its owner.
class TimerOwner {
 public:
  virtual ~TimerOwner() = default;
  virtual LifeToken token() const = 0;

  // Calls `fn` once after `ms`. Arming a key again replaces its timer; an
  // empty key never replaces (the owner's end or cancelTimers stops it).
  void after(std::string_view key, double ms, std::function<void()> fn);
  void after(double ms, std::function<void()> fn) { after({}, ms, std::move(fn)); }
  // Calls `fn` every `ms`, `times` times (forever: Timers::forever).
  void every(std::string_view key, double ms, std::function<void()> fn, int times = Timers::forever);
  // True when the key had a pending timer.
  bool cancelTimer(std::string_view key);
  void cancelTimers();
  bool hasTimer(std::string_view key) const;
  void pauseTimers();
  void resumeTimers();
};

}  // namespace eng
