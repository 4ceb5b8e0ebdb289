#include "components/RepeatingImage.h"

#include "engine/Engine.h"

namespace {
std::unique_ptr<eng::Image> loadFrom(const std::string& base, const std::string& path) {
  const std::string full = (base.empty() ? eng::engine().resourceDir() : base) + "/" + path;
  auto img = eng::Image::load(full);
  if (!img) img = std::make_unique<eng::Image>(full, 1.f, 1.f);
  return img;
}
}  // namespace

RepeatingImage::RepeatingImage(const std::string& imagePath, Constants::ViewRect v, bool scaleByWidth,
                               const std::string& baseFolder)
    : view(v) {
  const float w = static_cast<float>(view.width * 1.2);
  for (eng::Image** slot : {&a_, &b_}) {
    auto img = loadFrom(baseFolder, imagePath);
    img->anchorX = 0;
    img->anchorY = 0;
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
  if (a_->x < edge) a_->x = (b_->x - distance) + W;
  b_->x -= distance;
  if (b_->x < edge) b_->x = a_->x + W;
}
