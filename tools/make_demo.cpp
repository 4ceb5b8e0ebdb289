// Writes the demo content: make_demo OUTDIR gives OUTDIR/resources (the
// resource folder), OUTDIR/server (the demo server's tree) and
// OUTDIR/settings.json (every base address on the demo server, a desktop
// device, demo ad settings).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "demo/DemoContent.h"
#include "demo/basicGameArt.h"
#include "demo/componentArt.h"
#include "demo/contentDb.h"
#include "demo/bookMedia.h"
#include "demo/serverTree.h"
#include "demo/snackCrunchArt.h"
#include "demo/menuArt.h"
#include "demo/parentArt.h"
#include "demo/puzzleArt.h"
#include "engine/Files.h"

namespace {

bool makeImages(const std::string& res) {
  SDL_Surface* tile = demo::drawBgTile(128);
  bool ok = demo::savePng(tile, res + "/assets/img/general/bg-tile.png");
  if (tile) SDL_FreeSurface(tile);
  // The built-in pictures and particle files of the shared components.
  return demo::writeComponentArt(res) && ok;
}

bool makeFonts(const std::string& res) {
  bool ok = true;
  ok &= demo::copyInto(demo::dejaVuSansBold, res + "/BPReplayBold.ttf");
  ok &= demo::copyInto(demo::dejaVuSans, res + "/VAGRounded.ttf");
  ok &= demo::copyInto(demo::dejaVuSansBold, res + "/VAGRoundedBold.ttf");
  return ok;
}

// Short tones in WAV form; the ".mp3" names are what the app asks for, and the
// player recognises the data by its content.
bool makeSounds(const std::string& res) {
  using N = demo::Note;
  const std::string game = res + "/assets/audio/game/";
  bool ok = true;
  ok &= demo::writeWav(game + "correct.mp3", {N{660, 120}, N{880, 200}});
  ok &= demo::writeWav(game + "incorrect.mp3", {N{300, 150}, N{220, 250}});
  // Three beeps a second apart and a high "go": play starts when it ends.
  ok &= demo::writeWav(game + "go321.mp3", {N{520, 200}, N{0, 800}, N{520, 200}, N{0, 800}, N{520, 200},
                                            N{0, 800}, N{1040, 500}});
  ok &= demo::writeWav(game + "bgloop.mp3", {N{392, 300}, N{440, 300}, N{494, 300}, N{440, 300}, N{0, 400}});
  ok &= demo::writeWav(res + "/assets/audio/test/tone-500ms.wav", {N{440, 500}});
  return ok;
}

bool makeSettings(const std::string& out) {
  const std::string base = "http://127.0.0.1:8089/";
  nlohmann::json settings = {
      {"apiURL", base + "api/v2/"},
      {"assetServer", base + "assets/"},
      {"spriteServer", base + "sprites/"},
      {"videoServer", base + "videos/"},
      {"bookStorageServer", base + "books/"},
      {"bookService", base + "book-service/"},
      {"device",
       {{"targetStore", "none"},
        {"appVersion", "1.0.0"},
        {"architecture", "x86_64"},
        {"pixelWidth", 960},
        {"pixelHeight", 640},
        {"displayInches", 0},
        {"apiLevel", 0},
        {"timeZone", "UTC"}}},
      // Demo values only; the simulated networks never show or print them.
      {"ads",
       {{"admobAppId", {{"android", "demo-android-app"}, {"apple", "demo-apple-app"}}},
        {"admobIds",
         {{"android", {{"banner", "demo-android-banner"}, {"interstitial", "demo-android-interstitial"}}},
          {"apple", {{"banner", "demo-apple-banner"}, {"interstitial", "demo-apple-interstitial"}}}}},
        {"kidozPublisherId", "demo-publisher"},
        {"kidozSecurityToken", "demo0token0000000000000000000000"},
        {"simulation", {{"initMs", 300}, {"loadMs", 400}, {"interstitialMs", 1500}}}}},
  };
  return eng::files::writeFile(out + "/settings.json", settings.dump(2) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo OUTDIR\n");
    return 2;
  }
  std::string out = argv[1];
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  const std::string res = out + "/resources";
  bool ok = eng::files::createFolders(res) && eng::files::createFolders(out + "/server");
  ok = ok && makeImages(res);
  ok = ok && demo::writeBasicGamePictures(res);
  ok = ok && demo::writePuzzleArt(res);
  ok = ok && demo::writeBasicGameServerFiles(out + "/server/assets");
  ok = ok && demo::writeMenuArt(res);
  ok = ok && demo::writeSnackCrunchArt(res);
  ok = ok && demo::parentArt::writeParentArt(res);
  ok = ok && makeFonts(res);
  ok = ok && makeSounds(res);
  // The content database (version 1) and the empty user database.
  ok = ok && demo::writeResourceDatabases(res, 1);
  ok = ok && demo::writeShippedAssetPack(res);
  // What the demo server serves: downloads and newer versions of both archives.
  ok = ok && demo::writeServerTree(out + "/server");
  ok = ok && demo::writePuzzleSpeech(out + "/server", constants().remotePaths.speechAudio.path);
  ok = ok && demo::writeBooksAndVideos(out + "/server");
  ok = ok && makeSettings(out);
  if (!ok) {
    std::fprintf(stderr, "make_demo: could not write the demo content into %s\n", out.c_str());
    return 1;
  }
  std::printf("demo content written to %s\n", out.c_str());
  return 0;
}
