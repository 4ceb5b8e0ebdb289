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

class Engine;

class Transitions {
 public:
  static constexpr int forever = -1;

  // Callbacks run through the engine, which reports what they throw.
  explicit Transitions(Engine& engine) : engine_(engine) {}

  // Refused (0, with a console message) when the object is gone, a target is
  // not finite or a time is not a finite time.
  TransitionId to(DisplayObject* obj, TransitionParams params);
  // Sets the properties at once at the start and runs towards the object's current values.
  TransitionId from(DisplayObject* obj, TransitionParams params);
  // The steps one after another, `iterations` times (forever: -1 or 0). Each
  // step starts where the one before ended in time, so loops do not drift,
  // and lands exactly on its targets even when a long frame skips over it.
  // A step's onComplete runs when it lands; a step without targets is a
  // wait. The whole is one transition: cancelling it drops every later step.
  // Tag and onComplete of the whole are the first step's tag and the last
  // step's onComplete (which, forever, never comes).
  TransitionId sequence(DisplayObject* obj, std::vector<TransitionParams> steps, int iterations = 1);
  TransitionId repeatForever(DisplayObject* obj, std::vector<TransitionParams> steps) {
    return sequence(obj, std::move(steps), forever);
  }
  bool cancel(TransitionId id);
  void cancel(const DisplayObject* obj);  // every transition of the object
  void cancelTag(const std::string& tag);
  void cancelAll();
  // A paused transition holds still and goes on from there after its resume.
  void pause(TransitionId id);
  void resume(TransitionId id);
  void pause(const DisplayObject* obj);
  void resume(const DisplayObject* obj);
  bool running(TransitionId id) const { return items_.count(id) != 0; }
  size_t count() const { return items_.size(); }
  // Whether any transition runs (is not paused): frames are needed on time.
  bool active() const;
  size_t count(const DisplayObject* obj) const;

  // Frame phase.
  void update(int64_t nowUs);
  void setNow(int64_t nowUs) { nowUs_ = nowUs; }

 private:
  struct Step {
    TransitionParams params;
    int64_t delayUs = 0, timeUs = 0;
  };
  struct Item {
    DisplayObject* obj = nullptr;
    LifeToken token;
    std::vector<Step> steps;
    size_t index = 0;
    int remaining = 1;  // iterations left, this one included; <0: forever
    int64_t startUs = 0;  // of the current step, after its delay
    bool started = false;
    int64_t pausedAtUs = -1;
    std::vector<float> from;
  };
  TransitionId add(DisplayObject* obj, std::vector<TransitionParams> steps, int iterations);
  // Drives one item as far as `nowUs`; false when it is gone.
  bool advanceItem(TransitionId id, int64_t nowUs);
  void pauseItem(Item& it);
  void resumeItem(Item& it);
  void call(const char* where, const std::function<void()>& fn);
  Engine& engine_;
  std::map<TransitionId, Item> items_;
  std::vector<TransitionId> ids_;  // reused, so a frame without transitions allocates nothing
  TransitionId nextId_ = 1;
  int64_t nowUs_ = 0;
};

}  // namespace eng
