#pragma once
// The push-button control: a picture (with an optional pressed picture) or a
// filled shape with a label. A press reports "began"; a finger that slides
// off or a touch the system cancels reports "cancelled"; lifting the finger
// on the button reports "ended". Each button follows its own finger, so two
// buttons can be held by two fingers at once.
#include <functional>
#include <string>

#include "engine/Display.h"

namespace eng {

class Button;

struct ButtonEvent {
  std::string phase;  // "began", "moved", "cancelled", "ended"
  Button* target = nullptr;
  float x = 0, y = 0;  // content coordinates
};

struct ButtonOptions {
  std::string id;
  // A picture button (absolute paths); `overFile` shows while pressed.
  std::string defaultFile, overFile;
  // Otherwise a shape: "rect" or "roundedRect".
  std::string shape = "roundedRect";
  Color fillDefault{1, 1, 1, 1}, fillOver{0.8f, 0.8f, 0.8f, 1};
  Color strokeDefault{0, 0, 0, 0}, strokeOver{0, 0, 0, 0};
  float strokeWidth = 0, cornerRadius = 0;
  float width = 0, height = 0;  // 0: the picture's size (a shape needs both)
  std::string label, font;      // font: absolute path
  float fontSize = 24;
  Color labelDefault{0, 0, 0, 1}, labelOver{0, 0, 0, 1};
  float anchorX = 0.5f, anchorY = 0.5f;
  std::function<void(const ButtonEvent&)> onEvent;
};

class Button : public Group {
 public:
  explicit Button(ButtonOptions opts);

  const std::string& id() const { return opts_.id; }
  bool isPressed() const { return pressed_; }
  void setLabel(const std::string& text);
  const std::string& label() const { return opts_.label; }
  // Stretches the picture or resizes the shape; the label stays centred.
  void setSize(float w, float h);
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }
  void setOnEvent(std::function<void(const ButtonEvent&)> fn) { opts_.onEvent = std::move(fn); }
  DisplayObject* face() const { return face_; }

 private:
  bool onTouch(TouchEvent& e);
  void showPressed(bool on);
  void emit(const char* phase, const TouchEvent& e);
  void layout();
  ButtonOptions opts_;
  DisplayObject* face_ = nullptr;  // default picture or shape (takes the touches)
  Image* over_ = nullptr;
  Text* labelText_ = nullptr;
  bool pressed_ = false;
  bool enabled_ = true;
  int64_t touchId_ = -1;
  bool tracking_ = false;
};

}  // namespace eng
