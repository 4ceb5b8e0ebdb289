/*
 * Moves one picture left by the distance given to update and sends it back to the right once it is
 * a full width past the view's left edge.
 */
#include "components/RotatingImage.h"

RotatingImage::RotatingImage(const std::string& imagePath, Constants::ViewRect v, bool,
                             const std::string& baseFolder)
    : ScrollingImage(v) {
  auto img = loadPicture(baseFolder, imagePath);
  scaledSize = {img->width(), img->height()};
  img_ = insert(std::move(img));
}

void RotatingImage::update(float distance) {
  img_->x -= distance;
  if (img_->x < static_cast<float>(view.originX) - img_->width()) img_->x = static_cast<float>(view.width);
}
