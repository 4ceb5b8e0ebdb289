#pragma once
// The built-in pictures, particle files and fonts the components load, drawn
// by the demo content's own painters.
#include <string>

#include "../../tools/demo/componentArt.h"
#include "base/constants.h"
#include "support/fixtures.h"

inline void writeComponentAssets(const std::string& res, const std::string& docs) {
  const Constants& c = constants();
  fixtures::copyFont(res, c.fonts.BPReplayBold, true);
  fixtures::copyFont(res, c.fonts.VAGRounded);
  fixtures::copyFont(res, c.fonts.VAGRoundedBold, true);
  fixtures::copyComponentArt(res, docs);
}
