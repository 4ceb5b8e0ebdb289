#pragma once
// A bar of equal segments between two end blips, for steps done of a tour.
#include <vector>

#include "engine/Display.h"

class SlickProgressBar : public eng::Group {
 public:
  explicit SlickProgressBar(int segments);
  // Clamped to 0..n; segments 1..k show.
  void setProgress(int k);
  const std::vector<eng::Image*>& segments() const { return segments_; }
  eng::Image* leftBlip() const { return left_; }
  eng::Image* rightBlip() const { return right_; }

 private:
  std::vector<eng::Image*> segments_;
  eng::Image* left_ = nullptr;
  eng::Image* right_ = nullptr;
};
