#pragma once
// Two copies of one picture side by side that take turns, so a background
// moved to the left never runs out. The owner calls update every frame.
#include <string>

#include "components/ScrollingImage.h"

class RepeatingImage : public ScrollingImage {
 public:
  // Each copy is 1.2 views wide: uniformly scaled with `scaleByWidth`, else
  // stretched to the view's height. `baseFolder` (absolute) defaults to the
  // resource folder.
  RepeatingImage(const std::string& imagePath, Constants::ViewRect view, bool scaleByWidth,
                 const std::string& baseFolder = {});
  void update(float distance);

  eng::Image* first() const { return a_; }
  eng::Image* second() const { return b_; }

 private:
  eng::Image* a_ = nullptr;
  eng::Image* b_ = nullptr;
};
