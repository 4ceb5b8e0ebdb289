#pragma once
// What the scrolling backgrounds share: the view they move across, their
// drawn size, and how they load their picture.
#include <memory>
#include <string>

#include "base/constants.h"
#include "engine/Display.h"

class ScrollingImage : public eng::Group {
 public:
  Constants::ViewRect view;
  struct Size {
    float width = 0, height = 0;
  } scaledSize;

 protected:
  explicit ScrollingImage(Constants::ViewRect v) : view(v) {}
  // The picture at `path` below `baseFolder` (absolute; the resource folder
  // when empty), anchored at its top left; a 1 x 1 stand-in when it is
  // missing, so the scene still runs.
  static std::unique_ptr<eng::Image> loadPicture(const std::string& baseFolder, const std::string& path);
};
