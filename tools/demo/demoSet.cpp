/*
 * Builds the demo's resource folder, server tree, certificate and settings file by calling
 * separate art, sound and database writers, and checks that files on disk decode. The writers
 * report by bool, and in the two folder builds a failure skips the writers chained after it. The
 * server's version is derived from the revision passed in, so both folders need the same revision
 * for the server to be one ahead. firstScreenFiles gives relative paths that unreadableFiles joins
 * to a root and hands to decodes. The sound check shares the process-wide mixer, the font check
 * shares the text lock.
 */
#include "demoSet.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/constants.h"
#include "engine/Files.h"
#include "music.h"

namespace demo {

// The &= runs every copy even after one fails, so a missing face does not keep the others from
// being written.
static bool writeDemoFonts(const std::string& res) {
  bool ok = true;
  for (const FontStandIn& f : fontStandIns()) ok &= copyInto(f.face, res + "/" + f.appFile);
  return ok;
}

// A note is a pitch and a length in ms, and pitch 0 is a pause. The countdown therefore lasts 3 x
// (200 + 800) + 500 = 3500 ms. As with the fonts, a failed sound does not stop the next one.
static bool writeDemoSounds(const std::string& res) {
  using N = Note;
  const std::string game = res + "/assets/audio/game/";
  bool ok = true;
  ok &= writeTonesMp3(game + "correct.mp3", {N{660, 120}, N{880, 200}});
  ok &= writeTonesMp3(game + "incorrect.mp3", {N{300, 150}, N{220, 250}});
  // Three beeps a second apart and a high "go": play starts when it ends.
  ok &= writeTonesMp3(game + "go321.mp3",
                   {N{520, 200}, N{0, 800}, N{520, 200}, N{0, 800}, N{520, 200}, N{0, 800}, N{1040, 500}});
  // The music writer takes the resource root and a shorter path, unlike the tone writers, which
  // take the full path. firstScreenFiles expects the result at assets/audio/game/bgloop.mp3.
  ok &= writeMusicPiece(res, "game/bgloop.mp3");
  ok &= writeWav(res + "/assets/audio/test/tone-500ms.wav", {N{440, 500}});
  return ok;
}

// Returns true when every step succeeded. The files written before a failure stay on disk, so a
// false result can leave a partly filled folder.
bool writeDemoResourceFolder(const std::string& res, int revision) {
  bool ok = eng::files::createFolders(res);
  SDL_Surface* tile = drawBgTile(128);
  // The screens' titles are white on the tiled ground.
  if (tile &&
      contrastRatio({255, 255, 255, 255}, averageColour(tile, {0, 0, tile->w, tile->h})) < minimumContrast) {
    std::fprintf(stderr, "white titles do not read on the background tile\n");
    ok = false;
  }
  // The save stands before ok, so the tile is still written when the contrast check has failed and
  // can be looked at.
  ok = savePng(tile, res + "/assets/img/general/bg-tile.png") && ok;
  if (tile) SDL_FreeSurface(tile);
  // From here ok stands first, so after a failure none of the remaining writers run.
  ok = ok && writeComponentArt(res);
  ok = ok && writeBasicGamePictures(res);
  ok = ok && writeMenuArt(res);
  ok = ok && writeSnackCrunchArt(res);
  ok = ok && writePuzzleArt(res);
  ok = ok && room::writeRoomContent(res);
  ok = ok && writeChooserArt(res);
  ok = ok && rewardContentA::writeResourceFiles(res);
  ok = ok && rewardContentB::writeResourceFiles(res);
  ok = ok && tracing::writeTracingContent(res);
  ok = ok && parentArt::writeParentArt(res);
  ok = ok && profileArt::writeResourceFiles(res);
  ok = ok && writeDemoFonts(res);
  ok = ok && writeDemoSounds(res);
  ok = ok && tourContent::writeResourceFiles(res) && writeTonesMp3(res + "/assets/audio/tap-fx.mp3", {Note{880, 60}});
  // The databases and the asset pack must get the same revision, since the server tree is numbered
  // relative to it.
  ok = ok && writeResourceDatabases(res, revision);
  ok = ok && writeShippedAssetPack(res, revision);
  return ok;
}

bool writeDemoServerFolder(const std::string& server, bool distinctCharacters, int revision) {
  ServerTreeOptions o;
  o.distinctCharacters = distinctCharacters;
  // Both server versions move together: with revision 1 the resource folder carries 1 and the
  // server offers 2.
  o.exportVersion = o.staticDbVersion = revision + 1;
  bool ok = eng::files::createFolders(server);
  // This writer gets the assets subfolder, while the ones below get the server root and add their
  // own paths.
  ok = ok && writeBasicGameServerFiles(server + "/assets");
  ok = ok && writeServerTree(server, o);
  ok = ok && writeBooksAndVideos(server);
  // The speech folder is read from the shared constants, so a change of the remote path there
  // moves these files too.
  ok = ok && writePuzzleSpeech(server, constants().remotePaths.speechAudio.path);
  return ok;
}

// An existing pair is kept as it is, so repeated runs leave the certificate unchanged. When just
// one of the two files is there, both are made again.
bool writeDemoCertificate(const std::string& dir) {
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  if (eng::files::isFile(cert) && eng::files::isFile(key)) return true;
  if (!eng::files::createFolders(dir)) return false;
  // The key is written without a passphrase (-nodes), so a server can load it unattended. The IP
  // address goes into subjectAltName because TLS clients match an address against that field, not
  // against the common name. The output is discarded, so a failure shows only in the return value.
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                          "' >/dev/null 2>&1";
  // The paths sit between single quotes in the shell command, so a folder name with a quote in it
  // is refused before the command runs. The order of these tests matters.
  return dir.find('\'') == std::string::npos && std::system(cmd.c_str()) == 0 && eng::files::isFile(cert);
}

bool writeDemoSettings(const std::string& out, int port) {
  // The base ends in a slash, so the suffixes below start without one.
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  // The library turns a braced list into an object only when each element is a pair that starts
  // with a string. One element of another shape would make the whole block an array.
  nlohmann::json settings = {
      {"apiURL", base + "api/v2/"},
      {"assetServer", base + "assets/"},
      {"spriteServer", base + "sprites/"},
      {"videoServer", base + "videos/"},
      {"bookStorageServer", base + "books/"},
      {"bookService", base + "book-service/"},
      // The demo server's own certificate (its HTTPS port serves the video stills).
      {"trustedCertificates", "tls/cert.pem"},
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

// The paths are relative, with no leading slash, because unreadableFiles puts the root and a slash
// before them.
std::vector<std::string> firstScreenFiles() {
  std::vector<std::string> f = {"VAGRounded.ttf",
                                "VAGRoundedBold.ttf",
                                "BPReplayBold.ttf",
                                "static.db.zip",
                                "user_data.db.zip",
                                "exports.zip",
                                "assets/img/general/bg-tile.png",
                                "assets/img/general/logo.png",
                                "assets/img/general/parents.png",
                                "assets/img/general/back.png",
                                "assets/img/general/close_btn-2.png",
                                "assets/img/menu/BG.png",
                                "assets/img/menu/BG-Chars.png",
                                "assets/img/menu/bg-bar.png",
                                "assets/img/menu/banner.png",
                                "assets/img/menu/banner-bg.png",
                                "assets/img/challenges/Start.png",
                                "assets/img/challenges/Next.png",
                                "assets/img/challenges/progress-bg.png",
                                "assets/img/challenges/Star.png",
                                "assets/img/challenges/Star-Empty.png",
                                "assets/img/challenges/Star-BG.png",
                                "assets/img/challenges/Nice-Try.png",
                                "assets/img/challenges/Well-Done.png",
                                "assets/img/challenges/Fantastic.png",
                                "assets/img/challenges/Home.png",
                                "assets/img/challenges/Replay.png",
                                "assets/img/challenges/Rainbow.png",
                                "assets/img/game/button.png",
                                "assets/img/game/answer_check.png",
                                "assets/img/game/answer_cross.png",
                                "assets/img/game/notice_win.png",
                                "assets/img/game/notice_gt.png",
                                "assets/img/game/countdown.png",
                                "assets/img/game/countdown_go.png",
                                "assets/audio/game/correct.mp3",
                                "assets/audio/game/incorrect.mp3",
                                "assets/audio/game/go321.mp3",
                                "assets/audio/game/bgloop.mp3"};
  // These names repeat the icon table in writeMenuArt, so a renamed icon has to change in both
  // places.
  for (const char* icon : {"reading", "numbers", "my-world", "story", "songs", "lessons", "quill-and-poppo",
                           "puzzles", "eggmenu"})
    f.push_back(std::string("assets/img/menu/") + icon + ".png");
  for (int i = 1; i <= 5; ++i) f.push_back("assets/img/menu/platform" + std::to_string(i) + ".png");
  // Thirteen pictures: Blip0 is the plain grey one, 1 to 12 are the places on the board.
  for (int i = 0; i <= 12; ++i) f.push_back("assets/img/challenges/Blip" + std::to_string(i) + ".png");
  // Taken from the constants, so an added avatar is checked without a change here.
  for (const auto& a : constants().avatars) f.push_back("assets/img/general/avatar_stills/" + a + ".png");
  for (const char* id : {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20", "WOBBET17", "WOBBET58", "WOBBET42",
                         "WOBBET30", "Dovri", "Pimzy", "Zamble", "Bimbly"})
    f.push_back(std::string("assets/img/wobbet-stills/") + id + ".png");
  return f;
}

// The length of a sound in ms as the mixer decodes it (MP3 or WAV), or a
// negative number when it does not decode. Opens a silent decoder when no
// one has opened the mixer yet.
static double decodedSoundMs(const std::string& path) {
  // Runs once per process and keeps its answer, so a failed start is not tried again. A mixer that
  // is already open is used with its own format.
  static const bool ready = [] {
    int f = 0, ch = 0;
    Uint16 fmt = 0;
    if (Mix_QuerySpec(&f, &fmt, &ch)) return true;
    // Override priority makes the silent driver win over one set in the environment, so this works
    // on a machine without a sound card.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool sub = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint is reset so that it covers this start of the audio subsystem and not later ones.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    Mix_Init(MIX_INIT_MP3);
    return sub && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
  }();
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!ready || !Mix_QuerySpec(&freq, &format, &channels)) return -1;
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) return -1;
  // The mixer converts a sound to its own output format on loading, so the byte count is divided
  // by the mixer's bytes per ms, not the file's. At 44100 Hz, stereo, 16 bits that is 176.4, and
  // 88200 bytes give 500 ms.
  const double ms = c->alen / (freq * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0);
  Mix_FreeChunk(c);
  return ms;
}

// The kind of check follows from the lower-case file ending. A file with any other ending, such as
// static.db.zip, passes once it exists and is not empty.
bool decodes(const std::string& path) {
  // The order matters: file_size throws for a path that is not there.
  if (!std::filesystem::is_regular_file(path) || std::filesystem::file_size(path) == 0) return false;
  auto ends = [&](const char* ext) {
    const std::string e(ext);
    // The length test comes first because the unsigned subtraction would wrap round for a path
    // shorter than the ending.
    return path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".png") || ends(".jpg")) {
    SDL_Surface* s = IMG_Load(path.c_str());
    const bool ok = s && s->w > 0 && s->h > 0;
    if (s) SDL_FreeSurface(s);
    return ok;
  }
  // Above zero rejects both the -1 of a failed load and a sound with no samples.
  if (ends(".mp3") || ends(".wav")) return decodedSoundMs(path) > 0;
  if (ends(".ttf")) {
    // SDL_ttf is also used by painters on other threads, so the lock is held from the start of the
    // library to the close of the font.
    std::lock_guard lock(textLock());
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    TTF_Font* f = TTF_OpenFont(path.c_str(), 12);
    if (f) TTF_CloseFont(f);
    return f != nullptr;
  }
  return true;
}

// Returns the names as given, without the root and in the same order. An empty result means that
// everything passed.
std::vector<std::string> unreadableFiles(const std::string& root, const std::vector<std::string>& files) {
  std::vector<std::string> bad;
  for (const auto& f : files)
    if (!decodes(root + "/" + f)) bad.push_back(f);
  return bad;
}

}  // namespace demo
