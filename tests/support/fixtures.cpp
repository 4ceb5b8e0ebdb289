#include "support/fixtures.h"

#include <filesystem>

#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/componentArt.h"
#include "support/TempDir.h"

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

bool copyComponentArt(const std::string& res, const std::string& docs) {
  static const testsupport::TempDir cache;
  static const bool drawn = [] {
    bool ok = demo::writeComponentArt(cache.path() + "/res");
    demo::writePackArt(cache.path() + "/docs", ok);
    return ok;
  }();
  if (!drawn) return false;
  namespace fs = std::filesystem;
  const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  std::error_code resErr, docsErr;
  fs::copy(cache.path() + "/res", res, opts, resErr);
  fs::copy(cache.path() + "/docs", docs, opts, docsErr);
  return !resErr && !docsErr;
}

}  // namespace fixtures
