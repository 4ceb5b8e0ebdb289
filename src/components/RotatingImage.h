#pragma once
// One picture that leaves on the left and comes back on the right. The owner
// calls update every frame.
#include <string>

#include "base/constants.h"
#include "engine/Display.h"

class RotatingImage : public eng::Group {
 public:
  // The flag is taken and ignored, as the callers pass one.
  RotatingImage(const std::string& imagePath, Constants::ViewRect view, bool ignored = false,
                const std::string& baseFolder = {});
  void update(float distance);

  Constants::ViewRect view;
  struct Size {
    float width = 0, height = 0;
  } scaledSize;
  eng::Image* image() const { return img_; }

 private:
  eng::Image* img_ = nullptr;
};
