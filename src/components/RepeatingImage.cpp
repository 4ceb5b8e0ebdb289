/*
 * Scrolls two equal copies of a picture leftwards, moving each that passes the left edge behind
 * the other.
 */
#include "components/RepeatingImage.h"

RepeatingImage::RepeatingImage(const std::string& imagePath, Constants::ViewRect v, bool scaleByWidth,
                               const std::string& baseFolder)
    : ScrollingImage(v) {
  const float w = static_cast<float>(view.width * 1.2);
  for (eng::Image** slot : {&a_, &b_}) {
    auto img = loadPicture(baseFolder, imagePath);
    // Avoids dividing by zero for a picture without a width.
    const float natW = img->naturalWidth() > 0 ? img->naturalWidth() : 1;
    const float h = scaleByWidth ? img->naturalHeight() * (w / natW) : static_cast<float>(view.height);
    img->setWidth(w);
    img->setHeight(h);
    scaledSize = {w, h};
    *slot = insert(std::move(img));
  }
  a_->x = static_cast<float>(view.originX);
  b_->x = a_->x + scaledSize.width;
}

void RepeatingImage::update(float distance) {
  const float W = scaledSize.width;
  const float edge = static_cast<float>(view.originX) - W;
  // Each copy wraps at most once a call, to just behind the other one.
  a_->x -= distance;
  // b_ has not moved yet, hence the subtraction. With W 1200 and b_ at 0, a distance of 10 puts a_
  // at 1190 and b_ at -10, with no gap.
  if (a_->x < edge) a_->x = (b_->x - distance) + W;
  b_->x -= distance;
  if (b_->x < edge) b_->x = a_->x + W;
}
