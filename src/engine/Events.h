#pragma once
#include <cstdint>
#include <string>

namespace eng {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* toString(TouchPhase p);

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  int64_t id = 0;  // one id per finger for the life of the touch
  float x = 0, y = 0;            // content coordinates
  float xStart = 0, yStart = 0;  // where the touch began
  double time = 0;               // ms of app time
  DisplayObject* target = nullptr;  // the object receiving the event
};

struct TapEvent {
  float x = 0, y = 0;
  int numTaps = 1;
  double time = 0;
  DisplayObject* target = nullptr;
};

struct KeyEvent {
  std::string keyName;  // "back", "a", "enter", ...
  std::string phase;    // "down" or "up"
};

struct SystemEvent {
  std::string type;  // "applicationSuspend", "applicationResume", "applicationExit", ...
};

}  // namespace eng
