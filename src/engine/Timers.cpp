/*
 * Keeps timers in a map by id and fires the due ones from update, which also moves the clock that
 * new delays, pauses and resumes are measured from. Callbacks may arm, cancel or pause timers
 * while update runs, so it works from a list of ids and looks each one up again. TimerOwner passes
 * its life token to the engine's Timers, which find an owner's timers by that token and, where
 * given, a key.
 */
#include "engine/Timers.h"

#include <algorithm>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/TimeInput.h"

namespace eng {

TimerId Timers::performWithDelay(double ms, std::function<void()> fn, int iterations, LifeToken owner) {
  Timer t;
  if (!checkedTimeUs(ms, "timer delay", t.periodUs)) return 0;
  const TimerId id = nextId_++;
  // Counts from the clock's last setting, by update or setNow, so timers armed between two updates
  // share one starting time.
  t.dueUs = nowUs_ + t.periodUs;
  t.remaining = iterations <= 0 ? -1 : iterations;
  t.fn = std::move(fn);
  t.owner = std::move(owner);
  timers_.emplace(id, std::move(t));
  return id;
}

std::map<TimerId, Timers::Timer>::iterator Timers::find(const LifeToken& owner, std::string_view key) {
  // Timers without a key store an empty one, so an empty search would otherwise hit one of them.
  if (key.empty()) return timers_.end();
  return std::find_if(timers_.begin(), timers_.end(),
                      [&](const auto& e) { return e.second.key == key && sameOwner(e.second.owner, owner); });
}

TimerId Timers::arm(const LifeToken& owner, std::string_view key, double ms, std::function<void()> fn,
                    int iterations) {
  if (!ownerAlive(owner)) return 0;
  const TimerId id = performWithDelay(ms, std::move(fn), iterations, owner);
  if (!id || key.empty()) return id;
  // The new timer already exists but gets its key only on the next line, so this can match just
  // the one being replaced.
  cancel(owner, key);
  timers_.at(id).key = key;
  return id;
}

bool Timers::cancel(const LifeToken& owner, std::string_view key) {
  auto it = find(owner, key);
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

bool Timers::pending(const LifeToken& owner, std::string_view key) const {
  return !key.empty() && std::any_of(timers_.begin(), timers_.end(), [&](const auto& e) {
    return e.second.key == key && sameOwner(e.second.owner, owner);
  });
}

bool Timers::cancel(TimerId id) { return timers_.erase(id) != 0; }

size_t Timers::cancel(const LifeToken& owner) {
  if (isUnbound(owner)) return 0;
  return std::erase_if(timers_, [&](const auto& e) { return sameOwner(e.second.owner, owner); });
}

void Timers::pauseTimer(Timer& t) {
  // A second pause keeps the first pause time; overwriting it would lose part of the wait.
  if (t.pausedAtUs < 0) t.pausedAtUs = nowUs_;
}

void Timers::resumeTimer(Timer& t) {
  if (t.pausedAtUs < 0) return;
  // Moves the due time by the length of the pause: due at 500, paused at 300 and resumed at 900
  // gives 1100, still 200 away.
  t.dueUs += nowUs_ - t.pausedAtUs;
  t.pausedAtUs = -1;
}

void Timers::pause(TimerId id) {
  if (auto it = timers_.find(id); it != timers_.end()) pauseTimer(it->second);
}

void Timers::resume(TimerId id) {
  if (auto it = timers_.find(id); it != timers_.end()) resumeTimer(it->second);
}

void Timers::pause(const LifeToken& owner) {
  if (isUnbound(owner)) return;
  for (auto& [id, t] : timers_)
    if (sameOwner(t.owner, owner)) pauseTimer(t);
}

void Timers::resume(const LifeToken& owner) {
  if (isUnbound(owner)) return;
  for (auto& [id, t] : timers_)
    if (sameOwner(t.owner, owner)) resumeTimer(t);
}

bool Timers::paused(TimerId id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second.pausedAtUs >= 0;
}

size_t Timers::count(const LifeToken& owner) const {
  if (isUnbound(owner)) return 0;
  return std::count_if(timers_.begin(), timers_.end(),
                       [&](const auto& e) { return sameOwner(e.second.owner, owner); });
}

int64_t Timers::nextDueUs() const {
  int64_t next = INT64_MAX;
  // Paused timers are left out, as their due time moves on when they resume.
  for (const auto& [id, t] : timers_)
    if (t.pausedAtUs < 0) next = std::min(next, t.dueUs);
  return next;
}

// Periods missed in a late frame are dropped, not caught up: with a period of 10, due at 100 and
// now 135, the next due time is max(110, 136) = 136.
void Timers::update(int64_t nowUs) {
  nowUs_ = nowUs;
  // Only timers that exist now and are due take part; ids grow with creation,
  // so sorting by (due, id) gives due time first, then creation.
  due_.clear();
  for (const auto& [id, t] : timers_)
    if (t.pausedAtUs < 0 && t.dueUs <= nowUs) due_.emplace_back(t.dueUs, id);
  if (due_.empty()) return;
  std::sort(due_.begin(), due_.end());
  for (const auto& [when, id] : due_) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier timer this frame
    Timer& t = it->second;
    if (t.pausedAtUs >= 0) continue;  // paused by an earlier timer this frame
    // A dead owner's timer is erased here, when it comes due; until then it stays in the map and
    // in count().
    if (!ownerAlive(t.owner)) {
      timers_.erase(it);
      continue;
    }
    t.fired++;
    bool last = false;
    // An endless timer holds -1, so it skips the countdown and is never the last.
    if (t.remaining > 0) last = --t.remaining == 0;
    // A repeating timer is due again one period after it was due, but it fires at most once a frame.
    t.dueUs = std::max(t.dueUs + std::max<int64_t>(t.periodUs, 1), nowUs + 1);
    // Function and count are taken out before the call, because the callback may cancel this very
    // timer. After the erase below, `t` must not be used.
    auto fn = last ? std::move(t.fn) : t.fn;
    const int count = t.fired;
    if (last) timers_.erase(it);
    currentCount_ = count;
    if (fn && call_)
      call_(fn);
    else if (fn)
      fn();
  }
}

void TimerOwner::after(std::string_view key, double ms, std::function<void()> fn) {
  every(key, ms, std::move(fn), 1);
}

void TimerOwner::every(std::string_view key, double ms, std::function<void()> fn, int times) {
  // An owner's life token is unbound only once its life has ended.
  const LifeToken owner = token();
  // Arming with an unbound token would make a timer that no owner's end could stop.
  if (isUnbound(owner)) return;
  Engine::current().timers().arm(owner, key, ms, std::move(fn), times <= 0 ? Timers::forever : times);
}

bool TimerOwner::cancelTimer(std::string_view key) { return Engine::current().timers().cancel(token(), key); }

// Also takes the timers without a key, which cancelTimer cannot reach.
void TimerOwner::cancelTimers() { Engine::current().timers().cancel(token()); }

// An empty key answers false even while timers without a key are pending.
bool TimerOwner::hasTimer(std::string_view key) const { return Engine::current().timers().pending(token(), key); }

void TimerOwner::pauseTimers() { Engine::current().timers().pause(token()); }
void TimerOwner::resumeTimers() { Engine::current().timers().resume(token()); }

}  // namespace eng
