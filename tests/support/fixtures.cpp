/*
 * Makes the small images, sounds and fonts that tests use, mostly by handing the work to the demo
 * drawing code, and reads pixels back from PNGs for checks. Slow content goes through
 * cachedFolder, which has it written once under a folder named after the running program's build,
 * with a file lock between processes; copyComponentArt then copies from there into the test's own
 * folders.
 */
#include "support/fixtures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/componentArt.h"

namespace fixtures {

bool writePng(const std::string& path, int w, int h, unsigned rgba) {
  // The colour is packed as 0xRRGGBBAA: 0xff0000ff gives r 255, g 0, b 0, a 255, an opaque red.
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
  const std::string cache = cachedFolder("componentArt", [](const std::string& dir) {
    bool ok = demo::writeComponentArt(dir + "/res");
    demo::writePackArt(dir + "/docs", ok);
    return ok;
  });
  return !cache.empty() && copyFolder(cache + "/res", res) && copyFolder(cache + "/docs", docs);
}

namespace {

namespace fs = std::filesystem;

// This build of the test program, by the size and time of its file: a new
// build draws its content anew.
std::string programStamp() {
  std::error_code ec;
  const auto size = fs::file_size("/proc/self/exe", ec);
  const auto when = fs::last_write_time("/proc/self/exe", ec).time_since_epoch().count();
  // Two 64-bit values take at most 16 hex digits each, so with the dash and the closing zero 34
  // bytes are enough.
  char s[40];
  std::snprintf(s, sizeof s, "%llx-%llx", static_cast<unsigned long long>(ec ? 0 : size),
                static_cast<unsigned long long>(ec ? 0 : when));
  return s;
}

// The cache of this build: WOBBET_TEST_CACHE/<program>-<stamp>. Caches of
// earlier builds of the same program go when it is first made.
const std::string& cacheRoot() {
  // A static local is initialised once per process, so the stamp is taken and old caches are
  // looked for only on the first call.
  static const std::string root = [] {
    const fs::path base = WOBBET_TEST_CACHE;
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    const fs::path mine = base / (program + "-" + programStamp());
    std::error_code ec;
    if (!fs::is_directory(mine, ec)) {
      for (const auto& e : fs::directory_iterator(base, ec))
        if (e.path() != mine && e.path().filename().string().rfind(program + "-", 0) == 0)
          fs::remove_all(e.path(), ec);
      fs::create_directories(mine, ec);
    }
    return mine.string();
  }();
  return root;
}

}  // namespace

std::string cachedFolder(const std::string& key, const std::function<bool(const std::string& dir)>& write) {
  const std::string dir = cacheRoot() + "/" + key;
  std::error_code ec;
  // Needs no lock: the rename below makes the name appear in one step, so a folder found here is
  // already complete.
  if (fs::is_directory(dir, ec)) return dir;
  // One writer at a time; the folder gets its name only once it is whole.
  const int lock = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return {};
  }
  // Looked up again under the lock, because another process may have finished the folder while
  // this one waited in flock.
  bool ok = fs::is_directory(dir, ec);
  if (!ok) {
    const std::string part = dir + ".part";
    // A writer that was killed halfway leaves its part folder behind; it has to go so that `write`
    // starts with an empty one.
    fs::remove_all(part, ec);
    ok = fs::create_directories(part, ec) && write(part);
    if (ok) fs::rename(part, dir, ec);
    ok = ok && !ec;
    if (!ok) fs::remove_all(part, ec);
  }
  ::close(lock);
  return ok ? dir : std::string();
}

bool copyFolder(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

int Pixel::distance(const Pixel& o) const {
  return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
}

Picture::Picture(const std::string& png) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return;
  // RGBA32 means the bytes lie in the order r, g, b, a on any machine, which at() relies on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return;
  w_ = s->w;
  h_ = s->h;
  rgba_.resize(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
  // Copied row by row because a surface's pitch may be larger than w * 4; rgba_ holds the rows
  // without that padding.
  for (int y = 0; y < h_; ++y)
    std::copy_n(static_cast<const unsigned char*>(s->pixels) + y * s->pitch, w_ * 4,
                rgba_.begin() + static_cast<std::ptrdiff_t>(y) * w_ * 4);
  SDL_FreeSurface(s);
}

Pixel Picture::at(float px, float py) const {
  // Fractions are cut off: in a picture 4 wide, (2.9, 1.2) reads column 2 of row 1, pixel 6, bytes
  // 24 to 27.
  const int x = static_cast<int>(px), y = static_cast<int>(py);
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  const unsigned char* p = rgba_.data() + (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Pixel pixelAt(const std::string& png, float px, float py) { return Picture(png).at(px, py); }

}  // namespace fixtures
