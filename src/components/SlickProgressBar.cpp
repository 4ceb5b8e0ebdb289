/*
 * Lays equal segments over a bar picture, between a left and a right blip. The segments start
 * hidden, and setProgress just switches their visibility. Positions count from the bar's centre
 * and follow from the widths of the loaded pictures, so the bar and blips must exist before the
 * gap is measured.
 */
#include "components/SlickProgressBar.h"

#include <algorithm>

#include "base/constants.h"
#include "engine/Engine.h"

namespace {
eng::Image* picture(eng::Group& g, const std::string& rel) {
  const std::string full = eng::engine().resourcePath(rel);
  auto img = eng::Image::load(full);
  if (!img) img = std::make_unique<eng::Image>(full, 1.f, 1.f);
  return g.insert(std::move(img));
}
}  // namespace

SlickProgressBar::SlickProgressBar(int n) {
  const Constants& c = constants();
  eng::Image* bar = picture(*this, c.assetsDir.learningSettings + "Bar.png");
  const float half = bar->width() / 2;
  left_ = picture(*this, c.assetsDir.challenges + "Blip0.png");
  left_->anchorX = 0;
  left_->x = -half + 3;
  right_ = picture(*this, c.assetsDir.challenges + "Blip5.png");
  right_->anchorX = 1;
  right_->x = half - 3;
  const float from = left_->x + left_->width(), to = right_->x - right_->width();
  // A negative count becomes 0, which leaves the bar and its blips without segments.
  n = std::max(n, 0);
  // Side by side at their own width, then stretched together to the gap.
  for (int i = 0; i < n; ++i) {
    eng::Image* s = picture(*this, c.assetsDir.learningSettings + "Bar-Progress.png");
    s->anchorX = 0;
    s->isVisible = false;
    segments_.push_back(s);
  }
  if (n > 0) {
    // A gap from -90 to 90 with 6 segments gives a width of 30 and left edges from -90 to 60.
    const float w = (to - from) / n;
    for (int i = 0; i < n; ++i) {
      segments_[i]->setWidth(w);
      segments_[i]->x = from + i * w;
    }
  }
}

void SlickProgressBar::setProgress(int k) {
  k = std::clamp(k, 0, static_cast<int>(segments_.size()));
  for (int i = 0; i < static_cast<int>(segments_.size()); ++i) segments_[i]->isVisible = i < k;
}
