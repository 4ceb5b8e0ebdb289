/*
 * Turns linear progress from 0 to 1 into eased progress. Each curve is written once, in its in
 * form; templates derive the out, inOut and outIn forms from it, and macros define the functions
 * and enter them in the table that byName searches.
 */
#include "engine/Easing.h"

#include <cmath>
#include <map>

namespace eng::easing {

namespace {
constexpr float pi = 3.14159265358979f;
// Four parabola arcs. As n equals d squared, the first reaches 1 at t = 1 / d; each later one is
// shifted to its own low point and raised so that the arcs meet at 1.
float bounceOut(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
// Builds the in-out and out-in forms from an in form.
template <float (*In)(float)>
float inOutOf(float t) { return t < 0.5f ? In(t * 2) / 2 : 1 - In((1 - t) * 2) / 2; }
template <float (*In)(float)>
float outOf(float t) { return 1 - In(1 - t); }
template <float (*In)(float)>
float outInOf(float t) { return t < 0.5f ? outOf<In>(t * 2) / 2 : 0.5f + In(t * 2 - 1) / 2; }

float quadIn(float t) { return t * t; }
float cubicIn(float t) { return t * t * t; }
float quartIn(float t) { return t * t * t * t; }
float quintIn(float t) { return t * t * t * t * t; }
float sineIn(float t) { return 1 - std::cos(t * pi / 2); }
// The power alone would start at about 0.001 instead of 0.
float expoIn(float t) { return t <= 0 ? 0 : std::pow(2.f, 10 * (t - 1)); }
// The max keeps the root real when t lies outside 0 to 1.
float circIn(float t) { return 1 - std::sqrt(std::max(0.f, 1 - t * t)); }
// Dips below zero on the way, to about -0.088 at t = 0.5, so callers must accept values outside 0
// to 1.
float backIn(float t) { const float s = 1.70158f; return t * t * ((s + 1) * t - s); }
float elasticIn(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const float p = 0.3f, s = p / 4;
  t -= 1;
  return -(std::pow(2.f, 10 * t) * std::sin((t - s) * (2 * pi) / p));
}
float bounceIn(float t) { return 1 - bounceOut(1 - t); }
}  // namespace

float linear(float t) { return t; }

#define WOB_EASING_DEFINE(N, base)                     \
  float in##N(float t) { return base(t); }             \
  float out##N(float t) { return outOf<base>(t); }     \
  float inOut##N(float t) { return inOutOf<base>(t); } \
  float outIn##N(float t) { return outInOf<base>(t); }
WOB_EASING_DEFINE(Quad, quadIn)
WOB_EASING_DEFINE(Cubic, cubicIn)
WOB_EASING_DEFINE(Quart, quartIn)
WOB_EASING_DEFINE(Quint, quintIn)
WOB_EASING_DEFINE(Sine, sineIn)
WOB_EASING_DEFINE(Expo, expoIn)
WOB_EASING_DEFINE(Circ, circIn)
WOB_EASING_DEFINE(Back, backIn)
WOB_EASING_DEFINE(Elastic, elasticIn)
WOB_EASING_DEFINE(Bounce, bounceIn)
#undef WOB_EASING_DEFINE

Easing byName(const std::string& name) {
  // Built on the first call and kept. A new curve needs a line in both macro lists to be found by
  // name.
  static const std::map<std::string, Easing> table = [] {
    std::map<std::string, Easing> m{{"linear", linear}};
#define WOB_EASING_NAME(N) \
  m["in" #N] = in##N; m["out" #N] = out##N; m["inOut" #N] = inOut##N; m["outIn" #N] = outIn##N;
    WOB_EASING_NAME(Quad) WOB_EASING_NAME(Cubic) WOB_EASING_NAME(Quart) WOB_EASING_NAME(Quint)
    WOB_EASING_NAME(Sine) WOB_EASING_NAME(Expo) WOB_EASING_NAME(Circ) WOB_EASING_NAME(Back)
    WOB_EASING_NAME(Elastic) WOB_EASING_NAME(Bounce)
#undef WOB_EASING_NAME
    return m;
  }();
  auto it = table.find(name);
  // An unknown name gives null, so test the result before calling it. Case matters: "inOutQuad" is
  // found, "inoutquad" is not.
  return it == table.end() ? nullptr : it->second;
}

}  // namespace eng::easing
