// Writes the demo content: make_demo [--force] OUTDIR gives OUTDIR/resources
// (the resource folder), OUTDIR/server (the demo server's tree) and
// OUTDIR/settings.json (every base address on the demo server, a desktop
// device, demo ad settings). A stamp of the generator and its inputs skips
// the work when nothing changed since the last complete run.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/clipArt.h"
#include "demo/demoSet.h"
#include "demo/fonts.h"
#include "demo/racingDemo.h"
#include "demo/speech.h"
#include "engine/Files.h"

namespace {

// A fingerprint of what the content is made from: this program itself, every
// picked drawing and every font (by size and time of change).
std::string inputStamp() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  };
  auto mixFile = [&](const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto when = std::filesystem::last_write_time(path, ec);
    mix(path + ":" + std::to_string(ec ? 0 : size) + ":" +
        std::to_string(ec ? 0 : when.time_since_epoch().count()));
  };
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::ostringstream bytes;
  bytes << self.rdbuf();
  mix(bytes.str());
  for (const auto& p : demo::clipArtPicks()) mixFile(demo::clipArtPath(p));
  for (const auto& f : demo::fontStandIns()) mixFile(f.face);
  for (const char* f : {demo::andika, demo::andikaBold}) mixFile(f);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// The number the content database and the asset pack carry. A documents
// folder keeps the content it installed until a higher number comes, so
// content made again (an updated generator) must outnumber every earlier
// run's, also that of another checkout: the seconds since 2026 at the run
// (the server's copies are one higher; a run takes far longer than that).
int contentRevision() {
  using namespace std::chrono;
  const auto since = system_clock::now() - sys_days{year{2026} / January / 1};
  return static_cast<int>(std::clamp<int64_t>(duration_cast<seconds>(since).count(), 3, INT32_MAX - 1));
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--force")
      force = true;
    else if (out.empty())
      out = a;
    else
      out.clear(), i = argc;
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: make_demo [--force] OUTDIR\n");
    return 2;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  const auto started = std::chrono::steady_clock::now();
  const std::string res = out + "/resources", server = out + "/server", stampFile = out + "/.make_demo-stamp";
  const std::string stamp = inputStamp();
  if (!force && std::filesystem::exists(out + "/settings.json") &&
      eng::files::readFile(stampFile) == stamp + "\n") {
    std::printf("demo content in %s is up to date\n", out.c_str());
    return 0;
  }
  // A run that stops half way must not leave a stamp that says it is done.
  eng::files::remove(stampFile);

  auto phase = [&, last = started](const char* what) mutable {
    const auto now = std::chrono::steady_clock::now();
    std::printf("  %s: %.1f s\n", what, std::chrono::duration<double>(now - last).count());
    last = now;
  };
  demo::media().real = true;
  const int revision = contentRevision();
  bool ok = eng::files::createFolders(res) && eng::files::createFolders(server);
  if (ok && !demo::writeDemoResourceFolder(res, revision)) {
    std::fprintf(stderr, "make_demo: could not write the resource folder %s\n", res.c_str());
    ok = false;
  }
  phase("resource folder");
  if (ok && !demo::writeDemoServerFolder(server, /*distinctCharacters=*/true, revision)) {
    std::fprintf(stderr, "make_demo: could not write the server tree %s\n", server.c_str());
    ok = false;
  }
  if (ok && !demo::writeRacingDemo(res)) {
    std::fprintf(stderr, "make_demo: could not write the racing game's pictures and music\n");
    ok = false;
  }
  if (ok && !demo::writeDemoSettings(out)) {
    std::fprintf(stderr, "make_demo: could not write %s/settings.json\n", out.c_str());
    ok = false;
  }
  if (ok && !demo::writeDemoCertificate(out + "/tls")) {
    std::fprintf(stderr, "make_demo: could not make the demo server's certificate with openssl in %s/tls\n",
                 out.c_str());
    ok = false;
  }
  phase("server tree");
  // Speech, sounds and videos, several at a time.
  if (ok && !demo::runQueuedMedia()) {
    std::fprintf(stderr, "make_demo: some speech, sounds or videos were not written (see above)\n");
    ok = false;
  }
  phase("speech, sounds and videos");
  if (!demo::unreadableTexts().empty()) {
    std::fprintf(stderr, "make_demo: %zu texts do not read on their pictures (see above)\n",
                 demo::unreadableTexts().size());
    ok = false;
  }
  if (ok)
    for (const auto& f : demo::unreadableFiles(res, demo::firstScreenFiles())) {
      std::fprintf(stderr, "make_demo: not written or not readable: %s/%s\n", res.c_str(), f.c_str());
      ok = false;
    }
  if (!ok) {
    std::fprintf(stderr, "make_demo: the demo content in %s is incomplete\n", out.c_str());
    return 1;
  }
  eng::files::writeFile(stampFile, stamp + "\n");
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("demo content written to %s in %.1f s\n", out.c_str(), secs);
  return 0;
}
