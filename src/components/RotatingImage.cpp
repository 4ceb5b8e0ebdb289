#include "components/RotatingImage.h"

#include "engine/Engine.h"

RotatingImage::RotatingImage(const std::string& imagePath, Constants::ViewRect v, bool, const std::string& baseFolder)
    : view(v) {
  const std::string full = (baseFolder.empty() ? eng::engine().resourceDir() : baseFolder) + "/" + imagePath;
  auto img = eng::Image::load(full);
  if (!img) img = std::make_unique<eng::Image>(full, 1.f, 1.f);
  img->anchorX = 0;
  img->anchorY = 0;
  scaledSize = {img->width(), img->height()};
  img_ = insert(std::move(img));
}

void RotatingImage::update(float distance) {
  img_->x -= distance;
  if (img_->x < static_cast<float>(view.originX) - img_->width()) img_->x = static_cast<float>(view.width);
}
