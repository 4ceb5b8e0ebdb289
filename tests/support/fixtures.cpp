#include "support/fixtures.h"

#include "../../tools/demo/DemoContent.h"

namespace fixtures {

bool writePng(const std::string& path, int w, int h, unsigned rgba) {
  demo::Rgba c{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
               static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
  return demo::writeSolidPng(path, w, h, c);
}

bool writeWav(const std::string& path, double ms, double hz) {
  return demo::writeWav(path, {demo::Note{hz, ms}});
}

std::string copyFont(const std::string& folder, const std::string& name, bool bold) {
  std::string to = folder + "/" + name;
  return demo::copyInto(bold ? demo::dejaVuSansBold : demo::dejaVuSans, to) ? to : std::string();
}

}  // namespace fixtures
