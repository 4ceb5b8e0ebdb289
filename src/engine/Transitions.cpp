/*
 * Moves properties of display objects to target values over time. Single transitions and sequences
 * both become an item with a list of steps, built by add. On each frame update sets the clock and
 * hands every item's id to advanceItem, which may land several steps in one call. A step reads its
 * start values when it begins, not when it is added, so it goes on from wherever the object is by
 * then. Callbacks can cancel items, which is why items are found by id again after a call.
 */
#include "engine/Transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/TimeInput.h"

namespace eng {

namespace {
bool finiteTargets(const TransitionParams& p) {
  for (auto& [prop, v] : p.to)
    if (!std::isfinite(v)) {
      std::fprintf(stderr, "[transitions] refused a target that is not a finite number\n");
      return false;
    }
  return true;
}

// Steps landed in one frame at most: a guard against a sequence of zero-length steps.
constexpr int maxStepsPerFrame = 1000;
}  // namespace

void Transitions::call(const char* where, const std::function<void()>& fn) {
  if (fn) engine_.safeCall(where, fn);
}

// All or nothing: steps are checked into a local list, and a single bad one returns 0 before an
// item is stored.
TransitionId Transitions::add(DisplayObject* obj, std::vector<TransitionParams> params, int iterations) {
  if (!obj || obj->isRemoved() || params.empty()) return 0;
  std::vector<Step> steps;
  steps.reserve(params.size());
  int64_t total = 0;
  for (auto& p : params) {
    Step s;
    // A NaN target would poison the object for good.
    if (!finiteTargets(p) || !checkedTimeUs(p.delay, "transition delay", s.delayUs) ||
        !checkedTimeUs(p.time, "transition time", s.timeUs))
      return 0;
    total += s.delayUs + s.timeUs;
    s.params = std::move(p);
    steps.push_back(std::move(s));
  }
  // One delay anywhere in the sequence is enough to pass. With no time at all, each frame would
  // run steps up to the limit.
  if (iterations <= 0 && total == 0) {
    std::fprintf(stderr, "[transitions] refused an endless sequence that takes no time\n");
    return 0;
  }
  const TransitionId id = nextId_++;
  Item it;
  it.obj = obj;
  it.token = obj->token();
  it.steps = std::move(steps);
  it.remaining = iterations <= 0 ? -1 : iterations;
  it.startUs = nowUs_ + it.steps[0].delayUs;
  items_.emplace(id, std::move(it));
  return id;
}

TransitionId Transitions::to(DisplayObject* obj, TransitionParams params) {
  std::vector<TransitionParams> one;
  one.push_back(std::move(params));
  return add(obj, std::move(one), 1);
}

TransitionId Transitions::sequence(DisplayObject* obj, std::vector<TransitionParams> steps, int iterations) {
  return add(obj, std::move(steps), iterations);
}

// Puts the object at the given values and animates it back to those it had. With x at 100, a value
// of 20 goes from 20 to 100; as a delta, -30 goes from 70 to 100.
TransitionId Transitions::from(DisplayObject* obj, TransitionParams params) {
  if (!obj || obj->isRemoved()) return 0;
  int64_t us = 0;
  // Checked before anything is set: a refused transition leaves the object as it was.
  if (!finiteTargets(params) || !checkedTimeUs(params.delay, "transition delay", us) ||
      !checkedTimeUs(params.time, "transition time", us))
    return 0;
  TransitionParams back = params;
  // The targets become the object's present values, which are absolute even when the caller gave
  // deltas.
  back.delta = false;
  // A first pass that only checks, since the sum of two finite floats can still overflow. Setting
  // values here could leave the object half changed.
  for (auto& [p, v] : back.to) {
    const float current = obj->getProp(p);
    const float start = params.delta ? current + v : v;
    if (!std::isfinite(start) || !std::isfinite(current)) {
      std::fprintf(stderr, "[transitions] refused a start value that is not a finite number\n");
      return 0;
    }
  }
  for (auto& [p, v] : back.to) {
    const float current = obj->getProp(p);
    const float start = params.delta ? current + v : v;
    v = current;
    obj->setProp(p, start);
  }
  // The start values are already on the object, so they show during the delay too.
  return to(obj, std::move(back));
}

bool Transitions::cancel(TransitionId id) { return items_.erase(id) != 0; }

void Transitions::cancel(const DisplayObject* obj) {
  std::erase_if(items_, [obj](const auto& e) { return e.second.obj == obj; });
}

void Transitions::cancelTag(const std::string& tag) {
  // The first step's tag stands for the whole sequence; tags on later steps are not looked at.
  std::erase_if(items_, [&tag](const auto& e) { return e.second.steps.front().params.tag == tag; });
}

void Transitions::cancelAll() { items_.clear(); }

void Transitions::pauseItem(Item& it) {
  if (it.pausedAtUs < 0) it.pausedAtUs = nowUs_;
}

void Transitions::resumeItem(Item& it) {
  if (it.pausedAtUs < 0) return;
  // Shifts the start by the length of the pause: started at 1000, paused at 1300 and resumed at
  // 2000 gives 1700, so 300 have passed as before.
  it.startUs += nowUs_ - it.pausedAtUs;
  it.pausedAtUs = -1;
}

void Transitions::pause(TransitionId id) {
  if (auto f = items_.find(id); f != items_.end()) pauseItem(f->second);
}

void Transitions::resume(TransitionId id) {
  if (auto f = items_.find(id); f != items_.end()) resumeItem(f->second);
}

void Transitions::pause(const DisplayObject* obj) {
  for (auto& [id, it] : items_)
    if (it.obj == obj) pauseItem(it);
}

void Transitions::resume(const DisplayObject* obj) {
  for (auto& [id, it] : items_)
    if (it.obj == obj) resumeItem(it);
}

size_t Transitions::count(const DisplayObject* obj) const {
  return std::count_if(items_.begin(), items_.end(), [obj](const auto& e) { return e.second.obj == obj; });
}

// Answers whether the item is still there. Each turn of the loop handles one step, and time left
// over flows into the next.
bool Transitions::advanceItem(TransitionId id, int64_t nowUs) {
  for (int guard = 0; guard < maxStepsPerFrame; ++guard) {
    auto found = items_.find(id);
    if (found == items_.end()) return false;
    Item* it = &found->second;
    // The object is held by a plain pointer, so the token must be checked before any use of it.
    if (it->token.expired()) {
      items_.erase(found);
      return false;
    }
    if (it->pausedAtUs >= 0 || nowUs < it->startUs) return true;
    if (!it->started) {
      it->started = true;
      it->from.clear();
      // Kept in the order of `to`, so from[i] belongs to to[i]. Read before onStart, so a value
      // that onStart sets does not change the starting point.
      for (auto& [p, v] : it->steps[it->index].params.to) it->from.push_back(it->obj->getProp(p));
      call("transition start", it->steps[it->index].params.onStart);
      found = items_.find(id);
      if (found == items_.end() || found->second.token.expired()) return false;
      it = &found->second;
    }
    Step& step = it->steps[it->index];
    const TransitionParams& sp = step.params;
    // A step of zero length is done at once, which also keeps timeUs out of the division below
    // when it is 0.
    const bool done = nowUs - it->startUs >= step.timeUs;
    const float t = done ? 1.f : static_cast<float>(nowUs - it->startUs) / static_cast<float>(step.timeUs);
    for (size_t i = 0; i < sp.to.size(); ++i) {
      const auto [p, v] = sp.to[i];
      const float start = it->from[i];
      const float target = sp.delta ? start + v : v;
      // A finished step lands exactly on its target, whatever the easing.
      const float value = done ? target : start + (target - start) * sp.easing(t);
      it->obj->setProp(p, value);
    }
    if (!done) return true;
    // The next step starts when this one ended, not at this frame: no drift.
    const int64_t endUs = it->startUs + step.timeUs;
    const bool lastStep = it->index + 1 == it->steps.size();
    // An endless item holds -1 here, so it never finishes.
    const bool finished = lastStep && it->remaining == 1;
    if (finished) {
      // Moved out first, because erasing the item destroys the step that holds it.
      auto onComplete = std::move(step.params.onComplete);
      items_.erase(found);
      call("transition onComplete", onComplete);
      return false;
    }
    if (lastStep && it->remaining > 0) --it->remaining;
    it->index = lastStep ? 0 : it->index + 1;
    it->started = false;
    // For a step of 100 started at 0 and a frame at 130, a next step with a delay of 20 starts at
    // 120 and is already 10 in.
    it->startUs = endUs + it->steps[it->index].delayUs;
    const auto onComplete = sp.onComplete;  // a copy: the callback may cancel the item
    // The item is already set up for its next step, so a callback that pauses or cancels it acts
    // on a consistent state.
    call("transition onComplete", onComplete);
  }
  // Reached when the step limit is used up; the item carries on from here in the next update.
  return items_.count(id) != 0;
}

bool Transitions::active() const {
  // An item still waiting out its delay counts as active; a paused one does not.
  for (const auto& [id, it] : items_)
    if (it.pausedAtUs < 0) return true;
  return false;
}

void Transitions::update(int64_t nowUs) {
  nowUs_ = nowUs;
  if (items_.empty()) return;
  // Works on a list of ids, so callbacks can add or erase items freely. Those added now wait for
  // the next update.
  ids_.clear();
  for (const auto& [id, it] : items_) ids_.push_back(id);
  // Ids are walked from a member, so nothing here may run a nested update.
  const size_t n = ids_.size();
  for (size_t i = 0; i < n; ++i) advanceItem(ids_[i], nowUs);
}

}  // namespace eng
