#pragma once
// Small content files for tests, written into a folder the test owns.
#include <functional>
#include <string>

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

// The folder that `write` fills (it gets an empty one), made once for every
// test process of this build of the test program: ctest runs each test in a
// process of its own, and drawing the demo content under the sanitizers takes
// long. The first process to ask writes it while the others wait; it is
// shared, so read it or copy it, never change it. Empty when `write` failed.
std::string cachedFolder(const std::string& key, const std::function<bool(const std::string& dir)>& write);
// Copies a folder's files into `to` (made as needed), replacing what is there.
bool copyFolder(const std::string& from, const std::string& to);

}  // namespace fixtures
