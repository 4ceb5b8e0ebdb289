#pragma once
// The standard easing set; each maps progress t in 0..1 to an eased fraction
// that is 0 at t = 0 and 1 at t = 1 (back and elastic overshoot between).
#include <string>

namespace eng {

using Easing = float (*)(float);

namespace easing {
float linear(float t);
#define WOB_EASING_FAMILY(n) float in##n(float); float out##n(float); float inOut##n(float); float outIn##n(float);
WOB_EASING_FAMILY(Quad)
WOB_EASING_FAMILY(Cubic)
WOB_EASING_FAMILY(Quart)
WOB_EASING_FAMILY(Quint)
WOB_EASING_FAMILY(Sine)
WOB_EASING_FAMILY(Expo)
WOB_EASING_FAMILY(Circ)
WOB_EASING_FAMILY(Back)
WOB_EASING_FAMILY(Elastic)
WOB_EASING_FAMILY(Bounce)
#undef WOB_EASING_FAMILY
// By name ("linear", "inOutQuad", "outBounce", ...); nullptr for an unknown name.
Easing byName(const std::string& name);
}  // namespace easing

}  // namespace eng
