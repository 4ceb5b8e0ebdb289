#pragma once
// Transitions move animatable properties of a display object over time.
// A cancelled transition calls no onComplete; a finished one ends exactly on
// its target values. Removing the object cancels its transitions.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Display.h"
#include "engine/Easing.h"

namespace eng {

using TransitionId = uint64_t;  // 0 is never a transition

struct TransitionParams {
  std::vector<std::pair<Prop, float>> to;  // target values (or deltas)
  double time = 500;                       // ms
  double delay = 0;                        // ms before it starts
  Easing easing = easing::linear;
  bool delta = false;  // targets are offsets from the start values
  std::function<void()> onStart;
  std::function<void()> onComplete;
  std::string tag;

  TransitionParams& set(Prop p, float v) { to.emplace_back(p, v); return *this; }
  TransitionParams& x(float v) { return set(Prop::X, v); }
  TransitionParams& y(float v) { return set(Prop::Y, v); }
  TransitionParams& xScale(float v) { return set(Prop::XScale, v); }
  TransitionParams& yScale(float v) { return set(Prop::YScale, v); }
  TransitionParams& scale(float v) { return set(Prop::XScale, v).set(Prop::YScale, v); }
  TransitionParams& alpha(float v) { return set(Prop::Alpha, v); }
  TransitionParams& rotation(float v) { return set(Prop::Rotation, v); }
  TransitionParams& ms(double t) { time = t; return *this; }
  TransitionParams& after(double d) { delay = d; return *this; }
  TransitionParams& ease(Easing e) { easing = e; return *this; }
  TransitionParams& relative(bool d = true) { delta = d; return *this; }
  TransitionParams& then(std::function<void()> fn) { onComplete = std::move(fn); return *this; }
};

class Transitions {
 public:
  TransitionId to(DisplayObject* obj, TransitionParams params);
  // Sets the properties at once at the start and runs towards the object's current values.
  TransitionId from(DisplayObject* obj, TransitionParams params);
  bool cancel(TransitionId id);
  void cancel(const DisplayObject* obj);  // every transition of the object
  void cancelTag(const std::string& tag);
  void cancelAll();
  bool running(TransitionId id) const { return items_.count(id) != 0; }
  size_t count() const { return items_.size(); }

  // Frame phase.
  void update(int64_t nowUs);
  void setNow(int64_t nowUs) { nowUs_ = nowUs; }

 private:
  struct Item {
    DisplayObject* obj;
    LifeToken token;
    TransitionParams params;
    int64_t startUs;
    bool started = false;
    std::vector<float> from;
  };
  std::map<TransitionId, Item> items_;
  TransitionId nextId_ = 1;
  int64_t nowUs_ = 0;
};

}  // namespace eng
