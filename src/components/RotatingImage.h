#pragma once
// One picture that leaves on the left and comes back on the right. The owner
// calls update every frame.
#include <string>

#include "components/ScrollingImage.h"

class RotatingImage : public ScrollingImage {
 public:
  // The flag is taken and ignored, as the callers pass one.
  RotatingImage(const std::string& imagePath, Constants::ViewRect view, bool ignored = false,
                const std::string& baseFolder = {});
  void update(float distance);

  eng::Image* image() const { return img_; }

 private:
  eng::Image* img_ = nullptr;
};
