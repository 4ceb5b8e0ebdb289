#pragma once
// Letter files for the tracing tests: a stroke file and plain pictures in the
// resource folder, and finger paths along strokes in content coordinates.
#include <string>
#include <vector>

#include "base/constants.h"
#include "components/TraceLetter.h"
#include "engine/Files.h"
#include "support/fixtures.h"

namespace tracingFixture {

// Two strokes: down the middle, then across the top from left to right.
inline const char* const twoStrokes =
    R"([[{"x":0,"y":-100},{"x":0,"y":-50},{"x":0,"y":0},{"x":0,"y":50},{"x":0,"y":100}],)"
    R"([{"x":-100,"y":-100},{"x":-50,"y":-100},{"x":0,"y":-100},{"x":50,"y":-100},{"x":100,"y":-100}]])";

// The key's stroke file (`strokes` as written), its art, and the shared eraser and hand.
inline bool writeLetter(const std::string& res, const std::string& key, const std::string& strokes) {
  const Constants& c = constants();
  const std::string dir = res + "/" + c.assetsDir.letter_tracing;
  bool ok = eng::files::createFolders(dir + "data") &&
            eng::files::writeFile(dir + "data/" + key + "-e.json", strokes);
  ok = ok && fixtures::writePng(dir + key + "-f.png", 451, 392, 0xe04040ffu);
  ok = ok && fixtures::writePng(dir + key + "-e.png", 451, 392, 0xffffffffu);
  ok = ok && fixtures::writePng(dir + "eraser.png", 74, 74, 0xffffffffu);
  ok = ok && fixtures::writePng(res + "/" + c.assetsDir.game + "tap.png", 40, 40, 0xf0c090ffu);
  return ok;
}

// A stroke point on the screen, for a component drawn at `scale` around the content centre.
inline eng::Vec2 onScreen(eng::Vec2 p, float scale = TraceLetter::scaleFactor) {
  return {480 + p.x * scale, 320 + p.y * scale};
}

// A finger from the first point of the stroke to its last, `step` content units a frame.
inline std::vector<eng::Vec2> along(const TraceLetter::Stroke& s, float scale = TraceLetter::scaleFactor,
                                    float step = 10) {
  std::vector<eng::Vec2> out;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const eng::Vec2 a = onScreen(s[i], scale), b = onScreen(s[i + 1], scale);
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const int n = std::max(1, static_cast<int>(len / step));
    for (int k = 0; k < n; ++k) out.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
  }
  out.push_back(onScreen(s.back(), scale));
  return out;
}

inline std::vector<TraceLetter::Stroke> strokesOf(const std::string& json) {
  return TraceLetter::parseStrokes(json).value_or(std::vector<TraceLetter::Stroke>{});
}

}  // namespace tracingFixture
