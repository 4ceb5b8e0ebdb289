/*
 * Fills the shared configuration table from the settings, the edition flag and the screen
 * geometry. initConstants copies the settings in, pairs server addresses with path templates, then
 * hands the origin to setScreenOrigin, which can also run by itself when only the geometry
 * changes. The templates stay unfilled in the table; fillTemplate puts the values in when a caller
 * asks for an address.
 */
#include "base/constants.h"

#include <cmath>

#include "base/Settings.h"
#include "base/appSettings.h"
#include "engine/Engine.h"

// Makes one pass over the template, so a "%s" inside an inserted value is not expanded again. A
// "%" as the last character fails the length check and is copied as it is. The template
// "b%s/%s.mp3" with the values "7" and "x" gives "b7/x.mp3"; values left over are ignored.
std::string fillTemplate(std::string_view tmpl, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(tmpl.size() + 16);
  auto next = values.begin();
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    if (c == '%' && i + 1 < tmpl.size()) {
      if (tmpl[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (tmpl[i + 1] == 's') {
        if (next != values.end()) out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string fillTemplate(std::string_view tmpl, std::string_view value) {
  return fillTemplate(tmpl, {value});
}

Constants& constants() {
  static Constants table;
  return table;
}

namespace {

// The result is itself a template, so the "%" of the escaped space is doubled to survive filling:
// folder "F" and value "cat" give "spritesheets/F/Recorder%20Camera/cat/spritesheet_256.png".
std::string spriteSheet(const std::string& setFolder) {
  return "spritesheets/" + setFolder + "/Recorder%%20Camera/%s/spritesheet_256.png";
}

// Video files come over plain HTTP from the video server; its book files over HTTPS.
std::string plainHttp(const std::string& address) {
  constexpr std::string_view https = "https://";
  if (address.starts_with(https)) return "http://" + address.substr(https.size());
  return address;
}

}  // namespace

void setScreenOrigin(double screenOriginX, double screenOriginY) {
  Constants& c = constants();
  auto& v = c.viewDefs;
  v.viewPort = {eng::Engine::contentWidth, eng::Engine::contentHeight, 0, 0};
  // The size of the origin is the band on one side, so it counts twice: an origin of -40 makes the
  // screen 80 wider than the content.
  v.screen = {v.viewPort.width + 2 * std::fabs(screenOriginX),
              v.viewPort.height + 2 * std::fabs(screenOriginY), screenOriginX, screenOriginY};

  auto& race = c.gameDefs.racingGame;
  race.spriteXPerRank = v.viewPort.width * 0.2;
  race.scrollingSpeed = 4;
  race.bottomPanelMaxHeight = v.screen.height * 0.35;
  race.trackHeight = v.screen.height * 0.2;
  // The left band's width plus 30 % of the content width, as the panel is measured from the
  // screen's edge.
  race.maxQuestionWidthBtmPanel = -v.screen.originX + v.viewPort.width * 0.3;
  // Needs both heights from above. The track sits directly on the bottom panel at its full height:
  // a screen 1000 high with origin -100 ends at 900, and 900 - 200 - 350 gives 350.
  race.trackYPos = v.screen.originY + v.screen.height - race.trackHeight - race.bottomPanelMaxHeight;
}

void initConstants(const Settings& settings, double screenOriginX, double screenOriginY) {
  Constants& c = constants();
  c.isProVersion = appSettings::isProVersion;
  c.apiURL = settings.apiURL;
  c.DEV_MODE = settings.devMode;
  c.tchar = settings.tracingMakerKey;
  c.limits = settings.downloadLimits;

  auto& r = c.remotePaths;
  const std::string& asset = settings.assetServer;
  const std::string& sprite = settings.spriteServer;
  const std::string& video = settings.videoServer;
  const std::string& book = settings.bookStorageServer;
  r.staticFilesPath = {asset, "app/rarovavozadoz1/%s"};
  // With an empty path, address() is the bare server address.
  r.connTestUrl = {asset, ""};
  r.questionImg = {asset, "bimbly/img/questions/%s.jpg"};
  r.audio = {asset, "bimbly/audio/questions/%s.mp3"};
  r.speechAudio = {asset, "bimbly/audio/speech-audio/%s.mp3"};
  r.bookThumbnail = {book, "diduvereziruzo/images/%s.jpg"};
  r.bookThumbnailHD = {book, "diduvereziruzo/images/%s_hd.jpg"};
  r.video = {plainHttp(video), "videos/"};
  r.videoViewerPage = {asset, "bimbly/static/video_viewer.html"};
  r.storlux.image = {video, "diduvereziruzo/images/%s"};
  r.storlux.audio = {video, "diduvereziruzo/audio/%s.mp3"};
  r.storlux.highlight = {video, "diduvereziruzo/highlight/%s.hi"};
  r.storlux.lipsync = {video, "diduvereziruzo/lipsync/%s.sil"};
  r.storlux.pages = {settings.bookService, "api/v1/books/%s/versions/3/pages"};
  r.avatarSprites.racingGame = {sprite, spriteSheet("Frimble_PlatformGame2")};
  r.avatarSprites.lobbyScreen = {sprite, spriteSheet("Frimble_LobbyScreen")};
  r.avatarSprites.sprintingGame = {sprite, spriteSheet("Frimble_PlatformGame")};
  r.wobbetSprites.racingGame = {sprite, spriteSheet("Super_Wobbets/SuperWobby_PlatformGame")};
  r.wobbetSprites.lobbyScreen = {sprite, spriteSheet("Super_Wobbets/SuperWobby_LobbyScreen")};
  r.wobbetSprites.speaking = {sprite, spriteSheet("Super_Wobbets/SuperWobby_IdleSpeaking")};
  r.wobbetSprites.idle = {sprite, spriteSheet("Super_Wobbets/SuperWobby_Idle")};
  r.wobbetSprites.snackGame = {sprite, spriteSheet("SuperWobby_SnackGame")};
  r.wobbetSprites.giggleLeft = {sprite, spriteSheet("SuperWobby_GiggleLeft")};
  r.turvelSprites.idle = {sprite, spriteSheet("Turvel_Idle2")};
  r.turvelSprites.sleeping = {sprite, spriteSheet("Turvel_Sleep")};
  r.turvelSprites.squiggle = {sprite, spriteSheet("Turvel_Squiggle")};

  c.storeLink.proApp = {settings.storeLinks.google, settings.storeLinks.apple, settings.storeLinks.none};

  setScreenOrigin(screenOriginX, screenOriginY);
}

void initConstants(const Settings& settings, const eng::Engine& engine) {
  initConstants(settings, engine.screenOriginX(), engine.screenOriginY());
}
