#include "engine/Transitions.h"

#include <cmath>
#include <vector>

#include "engine/Engine.h"

namespace eng {

namespace {
int64_t toUs(double ms) {
  if (!std::isfinite(ms) || ms < 0) return 0;
  return static_cast<int64_t>(std::llround(ms * 1000.0));
}
void call(const char* where, const std::function<void()>& fn) {
  if (!fn) return;
  if (Engine::exists())
    Engine::current().safeCall(where, fn);
  else
    fn();
}
}  // namespace

TransitionId Transitions::to(DisplayObject* obj, TransitionParams params) {
  if (!obj || obj->isRemoved()) return 0;
  for (auto& [p, v] : params.to)
    if (!std::isfinite(v)) return 0;  // a NaN target would poison the object for good
  const TransitionId id = nextId_++;
  const int64_t startUs = nowUs_ + toUs(params.delay);
  items_.emplace(id, Item{obj, obj->token(), std::move(params), startUs, false, {}});
  return id;
}

TransitionId Transitions::from(DisplayObject* obj, TransitionParams params) {
  if (!obj || obj->isRemoved()) return 0;
  TransitionParams back = params;
  back.delta = false;
  for (auto& [p, v] : back.to) {
    const float current = obj->getProp(p);
    const float start = params.delta ? current + v : v;
    v = current;
    obj->setProp(p, start);
  }
  return to(obj, std::move(back));
}

bool Transitions::cancel(TransitionId id) { return items_.erase(id) != 0; }

void Transitions::cancel(const DisplayObject* obj) {
  for (auto it = items_.begin(); it != items_.end();)
    it = (it->second.obj == obj) ? items_.erase(it) : std::next(it);
}

void Transitions::cancelTag(const std::string& tag) {
  for (auto it = items_.begin(); it != items_.end();)
    it = (it->second.params.tag == tag) ? items_.erase(it) : std::next(it);
}

void Transitions::cancelAll() { items_.clear(); }

void Transitions::update(int64_t nowUs) {
  nowUs_ = nowUs;
  std::vector<TransitionId> ids;
  ids.reserve(items_.size());
  for (const auto& [id, it] : items_) ids.push_back(id);
  for (TransitionId id : ids) {
    auto found = items_.find(id);
    if (found == items_.end()) continue;
    Item& it = found->second;
    if (it.token.expired()) {
      items_.erase(found);
      continue;
    }
    if (nowUs < it.startUs) continue;
    if (!it.started) {
      it.started = true;
      it.from.clear();
      for (auto& [p, v] : it.params.to) it.from.push_back(it.obj->getProp(p));
      call("transition start", it.params.onStart);
      found = items_.find(id);
      if (found == items_.end() || found->second.token.expired()) continue;
    }
    Item& cur = found->second;
    const int64_t dur = toUs(cur.params.time);
    const bool done = nowUs - cur.startUs >= dur;
    const float t = done ? 1.f : static_cast<float>(nowUs - cur.startUs) / static_cast<float>(dur);
    for (size_t i = 0; i < cur.params.to.size(); ++i) {
      const auto [p, v] = cur.params.to[i];
      const float start = cur.from[i];
      const float target = cur.params.delta ? start + v : v;
      // A finished transition lands exactly on its target, whatever the easing.
      const float value = done ? target : start + (target - start) * cur.params.easing(t);
      cur.obj->setProp(p, value);
    }
    if (done) {
      auto onComplete = std::move(cur.params.onComplete);
      items_.erase(found);
      call("transition onComplete", onComplete);
    }
  }
}

}  // namespace eng
