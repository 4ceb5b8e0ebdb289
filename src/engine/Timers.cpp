#include "engine/Timers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"

namespace eng {

namespace {
int64_t toUs(double ms) {
  if (!std::isfinite(ms) || ms < 0) return 0;
  return static_cast<int64_t>(std::llround(ms * 1000.0));
}
}  // namespace

TimerId Timers::performWithDelay(double ms, std::function<void()> fn, int iterations, LifeToken owner) {
  const TimerId id = nextId_++;
  Timer t;
  t.periodUs = toUs(ms);
  t.dueUs = nowUs_ + t.periodUs;
  t.remaining = iterations <= 0 ? -1 : iterations;
  t.fn = std::move(fn);
  t.owner = std::move(owner);
  timers_.emplace(id, std::move(t));
  return id;
}

bool Timers::cancel(TimerId id) { return timers_.erase(id) != 0; }

void Timers::update(int64_t nowUs) {
  nowUs_ = nowUs;
  // Only timers that exist now and are due take part; ids grow with creation,
  // so sorting by (due, id) gives due time first, then creation.
  std::vector<std::pair<int64_t, TimerId>> due;
  for (const auto& [id, t] : timers_)
    if (t.dueUs <= nowUs) due.emplace_back(t.dueUs, id);
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier timer this frame
    Timer& t = it->second;
    if (!ownerAlive(t.owner)) {
      timers_.erase(it);
      continue;
    }
    t.fired++;
    bool last = false;
    if (t.remaining > 0) last = --t.remaining == 0;
    // A repeating timer is due again one period after it was due, but it fires at most once a frame.
    t.dueUs = std::max(t.dueUs + std::max<int64_t>(t.periodUs, 1), nowUs + 1);
    auto fn = last ? std::move(t.fn) : t.fn;
    const int count = t.fired;
    if (last) timers_.erase(it);
    currentCount_ = count;
    if (fn) {
      if (Engine::exists())
        Engine::current().safeCall("timer", fn);
      else
        fn();
    }
  }
}

}  // namespace eng
