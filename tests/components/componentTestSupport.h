#pragma once
// The built-in pictures, particle files and fonts the components load, drawn
// by the demo content's own painters.
#include <filesystem>
#include <string>

#include "../../tools/demo/componentArt.h"
#include "app/constants.h"
#include "support/TempDir.h"
#include "support/fixtures.h"

// The art is drawn once per test run and copied into each fixture's folders.
inline const testsupport::TempDir& componentArtCache() {
  static const testsupport::TempDir dir;
  static const bool written = [] {
    bool ok = demo::writeComponentArt(dir.path() + "/res");
    demo::writePackArt(dir.path() + "/docs", ok);
    return ok;
  }();
  (void)written;
  return dir;
}

inline void writeComponentAssets(const std::string& res, const std::string& docs) {
  const Constants& c = constants();
  fixtures::copyFont(res, c.fonts.BPReplayBold, true);
  fixtures::copyFont(res, c.fonts.VAGRounded);
  fixtures::copyFont(res, c.fonts.VAGRoundedBold, true);
  namespace fs = std::filesystem;
  const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  std::error_code ec;
  fs::copy(componentArtCache().path() + "/res", res, opts, ec);
  fs::copy(componentArtCache().path() + "/docs", docs, opts, ec);
}
