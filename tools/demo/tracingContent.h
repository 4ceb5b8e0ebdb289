#pragma once
// Letter tracing's demo content: the strokes of A-Z, a-z and 0-9 from the
// Hershey single-stroke "simplex" font, as stroke files and as the finished
// and cover pictures drawn from the same paths; the eraser, the tap hand and
// the spoken prompts. (The bell and the flying hosts are the reward games'.)

#include <map>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "speech.h"

namespace demo::tracing {

// The resource folder's letter files, prompts and bell.
bool writeTracingContent(const std::string& res);

}  // namespace demo::tracing
