/*
 * Loads the picture of a scrolling background, never returning null, with its position at the top
 * left corner whether the file was found or not.
 */
#include "components/ScrollingImage.h"

#include "engine/Engine.h"

std::unique_ptr<eng::Image> ScrollingImage::loadPicture(const std::string& baseFolder,
                                                        const std::string& path) {
  const std::string full = (baseFolder.empty() ? eng::engine().resourceDir() : baseFolder) + "/" + path;
  auto img = eng::Image::load(full);
  if (!img) img = std::make_unique<eng::Image>(full, 1.f, 1.f);
  img->anchorX = 0;
  img->anchorY = 0;
  return img;
}
