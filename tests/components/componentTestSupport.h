#pragma once
// The built-in pictures and fonts the components load, as small stand-ins.
#include <string>

#include "app/constants.h"
#include "support/fixtures.h"

inline void writeComponentAssets(const std::string& res, const std::string& docs) {
  const Constants& c = constants();
  fixtures::copyFont(res, c.fonts.BPReplayBold, true);
  fixtures::copyFont(res, c.fonts.VAGRounded);
  fixtures::copyFont(res, c.fonts.VAGRoundedBold, true);
  auto png = [&](const std::string& path, int w, int h, unsigned rgba) {
    fixtures::writePng(path, w, h, rgba);
  };
  png(res + "/" + c.assetsDir.general + "close_btn-2.png", 60, 60, 0xdd3333ffu);
  png(res + "/" + c.assetsDir.general + "submit-btn.png", 200, 70, 0x33aa44ffu);
  png(res + "/" + c.assetsDir.menu + "BG.png", 64, 64, 0x3366ccffu);
  png(res + "/" + c.assetsDir.menu + "BG-Chars.png", 300, 100, 0xffcc00ffu);
  png(res + "/" + c.assetsDir.game + "countdown.png", 900, 315, 0xff8800ffu);
  png(res + "/" + c.assetsDir.game + "countdown_go.png", 300, 200, 0x22cc22ffu);
  png(res + "/" + c.assetsDir.learningSettings + "Bar.png", 600, 40, 0x444444ffu);
  png(res + "/" + c.assetsDir.learningSettings + "Bar-Progress.png", 37, 24, 0x33cc66ffu);
  png(res + "/" + c.assetsDir.challenges + "Blip0.png", 30, 30, 0xffffffffu);
  png(res + "/" + c.assetsDir.challenges + "Blip5.png", 40, 40, 0xffff00ffu);
  png(res + "/" + c.assetsDir.particles + "dot.png", 16, 16, 0xffffffffu);
  png(docs + "/assets/sprites/tap_tap.png", 226, 120, 0xffeeddffu);
}
