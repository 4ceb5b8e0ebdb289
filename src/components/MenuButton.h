#pragma once
// The app's push button: half transparent while pressed, one click callback.
#include <functional>
#include <memory>

#include "engine/Button.h"

namespace MenuButton {

struct Options {
  std::function<void()> clickCB;
  // The control's options; an onEvent given here replaces the component's.
  eng::ButtonOptions btnOptions;
  float width = 0, height = 0;  // when given, the size is set after it is made
};

// At 0, 0 with its top-left corner as anchor.
std::unique_ptr<eng::Button> create(Options options);

}  // namespace MenuButton
