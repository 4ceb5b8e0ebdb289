#pragma once
// Small content files for tests, written into a folder the test owns.
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// A PNG of one colour (RGBA), `w` by `h` pixels.
bool writePng(const std::string& path, int w = 4, int h = 4, unsigned rgba = 0xff0000ffu);
// A 44.1 kHz mono WAV holding a tone of `ms` milliseconds.
bool writeWav(const std::string& path, double ms, double hz = 440);
// Copies a font (DejaVu Sans, or the bold one) into `folder` as `name`;
// returns the path of the copy, empty on failure.
std::string copyFont(const std::string& folder, const std::string& name = "DejaVuSans.ttf",
                     bool bold = false);

// The shared components' built-in pictures and particle files into the
// resource folder `res`, and the asset pack's hand sheet into the documents
// folder `docs`, as the demo content draws them. Drawn once per build of the
// tests (see cachedFolder) and copied after that; false when drawing or
// copying failed.
bool copyComponentArt(const std::string& res, const std::string& docs);

// The colour of a PNG's pixel (alpha 0 everywhere outside the picture or
// when it cannot be read).
struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  // The largest difference of the three colour channels.
  int distance(const Pixel& o) const;
  // Light as the eye weighs it, 0 to 255.
  double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};
Pixel pixelAt(const std::string& png, float x, float y);

// A PNG read once, for many samples.
class Picture {
 public:
  explicit Picture(const std::string& png);
  bool valid() const { return w_ > 0; }
  Pixel at(float x, float y) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<unsigned char> rgba_;
};
// The folder that `write` fills (it gets an empty one), made once for every
// test process of this build of the test program: ctest runs each test in a
// process of its own, and drawing the demo content under the sanitizers takes
// long. The first process to ask writes it while the others wait; it is
// shared, so read it or copy it, never change it. Empty when `write` failed.
std::string cachedFolder(const std::string& key, const std::function<bool(const std::string& dir)>& write);
// Copies a folder's files into `to` (made as needed), replacing what is there.
bool copyFolder(const std::string& from, const std::string& to);

}  // namespace fixtures
