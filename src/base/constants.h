#pragma once
// The one table of configuration, read by every subsystem. It is set up once
// at start-up (initConstants); only `isProVersion` (by the edition settings)
// and `lettersPool` (by the developer menu) change after that.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/DownloadLimits.h"

struct Settings;
namespace eng {
class Engine;
}

// Fills a path template: each "%s" takes the next value, "%%" becomes one "%",
// any other character (a lone "%" included) stays. Values are inserted as
// they are and never read as templates; a "%s" without a value becomes "".
std::string fillTemplate(std::string_view tmpl, std::string_view value);
std::string fillTemplate(std::string_view tmpl, std::initializer_list<std::string_view> values);

// A server address: the base address of the server (a setting, ending in "/")
// and the path template on it. The base is never read as a template.
struct RemoteTemplate {
  std::string server;
  std::string path;
  std::string fill(std::string_view value) const { return server + fillTemplate(path, value); }
  // The address without a value (for paths that have none, or take a file
  // name appended).
  std::string address() const {
    return server + fillTemplate(path, std::initializer_list<std::string_view>{});
  }
};

struct Constants {
  bool DEV_MODE = false;
  std::string lettersPool = "numbers";
  // The key the stroke maker records ("a", "Au", "7"): the settings file's "tracingMakerKey".
  std::string tchar;
  int fps = 60;
  std::string apiURL;  // ends in "api/v2/"
  bool isProVersion = false;

  struct Fonts {
    std::string BPReplayBold = "BPReplayBold.ttf";
    std::string VAGRounded = "VAGRounded.ttf";
    std::string VAGRoundedBold = "VAGRoundedBold.ttf";
  } fonts;

  struct RemotePaths {
    RemoteTemplate staticFilesPath;
    RemoteTemplate connTestUrl;
    RemoteTemplate questionImg;
    RemoteTemplate audio;
    RemoteTemplate speechAudio;
    RemoteTemplate bookThumbnail;
    RemoteTemplate bookThumbnailHD;
    RemoteTemplate video;  // plain HTTP; the file name is appended to address()
    RemoteTemplate videoViewerPage;  // the online video page
    struct Storlux {
      RemoteTemplate image, audio, highlight, lipsync;
      RemoteTemplate pages;  // the book service's page list of book "%s"
    } storlux;
    struct AvatarSprites {
      RemoteTemplate racingGame, lobbyScreen, sprintingGame;
    } avatarSprites;
    struct WobbetSprites {
      RemoteTemplate racingGame, lobbyScreen, speaking, idle, snackGame, giggleLeft;
    } wobbetSprites;
    struct TurvelSprites {
      RemoteTemplate idle, sleeping, squiggle;
    } turvelSprites;
  } remotePaths;

  // Relative to the documents folder.
  struct DocPath {
    std::string exportVersionFile = "export-version.txt";
    std::string staticDBVersionFile = "staticdb-version.txt";
    struct Pending {
      std::string path = "pending/%s";
      std::string exportVersionFile = "pending/export-version.txt";
      std::string staticDBVersionFile = "pending/staticdb-version.txt";
      std::string adConfigFile = "pending/adConfig.json";
    } pending;
    std::string questionImg = "assets/img/questions/%s.jpg";
    std::string audio = "assets/audio/questions/%s.mp3";
    std::string video = "assets/videos/";
    std::string videoThumbnail = "assets/img/videos/%s.jpg";
    std::string bookThumbnail = "assets/img/books/%s.jpg";
    std::string bookThumbnailHD = "assets/img/books/%s_hd.jpg";
    std::string sprites = "assets/sprites/";
    struct AvatarSprites {
      std::string racingGame = "assets/sprites/avatarSprites/%s/racingGame.png";
      std::string lobbyScreen = "assets/sprites/avatarSprites/%s/lobbyScreen.png";
      std::string sprintingGame = "assets/sprites/avatarSprites/%s/sprintingGame.png";
    } avatarSprites;
    struct WobbetSprites {
      std::string racingGame = "assets/sprites/%s/racingGame.png";
      std::string lobbyScreen = "assets/sprites/%s/lobbyScreen.png";
      std::string speaking = "assets/sprites/%s/speaking.png";
      std::string idle = "assets/sprites/%s/idle.png";
      std::string snackGame = "assets/sprites/%s/snackGame.png";
      std::string giggleLeft = "assets/sprites/%s/giggleLeft.png";
    } wobbetSprites;
    struct TurvelSprites {
      std::string idle = "assets/sprites/%s/idle.png";
      std::string sleeping = "assets/sprites/%s/sleeping.png";
      std::string squiggle = "assets/sprites/%s/squiggle.png";
    } turvelSprites;
    std::string speechAudio = "assets/audio/speech-audio/%s.mp3";
    // First "%s" the book number, second the file name.
    struct Storlux {
      std::string image = "assets/books/downloads/b%s/images/%s";
      std::string audio = "assets/books/downloads/b%s/audio/%s.mp3";
      std::string highlight = "assets/books/downloads/b%s/highlight/%s.hi";
      std::string lipsync = "assets/books/downloads/b%s/lipsync/%s.sil";
    } storlux;
    std::string adConfigFile = "adConfig.json";
    std::string readerPage = "assets/books/storlux/index.html";
    std::string offlineVideoPage = "assets/html/video/offline_viewer.html";
  } docPath;

  // Relative to the resource folder.
  struct ResPath {
    std::string exportVersionFile = "assets/export-version.txt";
    std::string staticDBVersionFile = "assets/staticdb-version.txt";
  } resPath;

  struct AssetsDir {
    std::string menu = "assets/img/menu/";
    std::string general = "assets/img/general/";
    std::string game = "assets/img/game/";
    std::string tutorial = "assets/img/tutorial/";
    std::string learningSettings = "assets/img/tutorial/learning-settings/";
    std::string hof = "assets/img/hof/";
    std::string parent = "assets/img/parent/";
    std::string sprites = "assets/sprites/";
    std::string challenges = "assets/img/challenges/";
    std::string wobbet_room = "assets/img/wobbet-room/";
    std::string wobbet_snack = "assets/img/wobbet-snack/";
    std::string wobbet_stills = "assets/img/wobbet-stills/";
    std::string fruity_sprint = "assets/img/fruity-sprint/";
    std::string memory_cards = "assets/img/memory-cards/";
    std::string turvel_crunch = "assets/img/turvel-crunch/";
    std::string dragon_balloons = "assets/img/dragon-balloons/";
    std::string rps = "assets/img/rps/";
    std::string letter_tracing = "assets/img/letter-tracing/";
    std::string particles = "assets/img/particles/";
  } assetsDir;

  struct ViewRect {
    double width = 0, height = 0, originX = 0, originY = 0;
  };
  struct ViewDefs {
    ViewRect viewPort;  // the letterboxed design area
    ViewRect screen;    // the whole screen, bands included
  } viewDefs;

  // Size caps by kind, from the settings file.
  DownloadLimits limits;

  struct ErrorTypes {
    std::string download = "download";
    std::string onlineRequired = "onlineRequired";
    std::string downloadOffline = "downloadOffline";
  } errorTypes;

  struct TemplateTypes {
    int bottom = 1;
    int basic = 3;
  } templateTypes;

  // How an activity was started; stored with every result and sent to the server.
  struct GameOverride {
    int Autopilot = 0;
    int Assignment = 1;
    int Custom = 2;
    int Test = 3;
    int Replay = 4;
    // 5 is reserved.
    int TriplePlay = 6;
    int Quest = 7;
    int ParentHelp = 8;
    int Demo = 9;
    int Multiplayer = 10;
    int Incomplete = 444;
  } gameOverride;

  std::map<std::string, std::string> courseToName = {
      {"en_math", "Numeracy Game"}, {"en_read", "Literacy Game"},   {"en_book", "Book Activity"},
      {"en_brn", "Puzzle Game"},    {"en_video", "Video Activity"}, {"en_rew", "Reward Game"},
  };

  struct GameDefs {
    struct RacingGame {
      double spriteXPerRank = 0;
      double scrollingSpeed = 4;
      double bottomPanelMaxHeight = 0;
      double trackHeight = 0;
      double maxQuestionWidthBtmPanel = 0;
      double trackYPos = 0;
    } racingGame;
    // A puzzle's scene by its Template, a reward game's by its CategoryCode.
    std::map<std::string, std::string> specialGameScenes = {
        {"M1", "scenes.puzzles.memoryCardsGame"},           {"M2", "scenes.puzzles.memoryCardsGame"},
        {"M3", "scenes.puzzles.memoryCardsGame"},           {"P11", "scenes.puzzles.patternBlitzGame"},
        {"R10", "scenes.puzzles.missingEmojiGame"},         {"R6", "scenes.puzzles.wheresBimblyGame"},
        {"B18", "scenes.puzzles.gobbleBerryGame"},          {"R7", "scenes.puzzles.arrowMoveGame"},
        {"REWARD01", "scenes.rewardGames.hideAndSeekGame"}, {"REWARD02", "scenes.rewardGames.jumpAndSlide"},
        {"REWARD03", "scenes.rewardGames.dragonChase"},     {"REWARD04", "scenes.rewardGames.dragonBalloons"},
    };
  } gameDefs;

  std::vector<std::string> wobbetList = {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20",
                                         "WOBBET17", "WOBBET58", "WOBBET42", "WOBBET30"};

  struct MusicFiles {
    std::vector<std::string> racing_tracks = {"music2.mp3",  "music4.mp3",  "music5.mp3",
                                              "music12.mp3", "music13.mp3", "GLOWWORM.mp3"};
  } musicFiles;

  struct Rewards {
    int maxRewards = 100;
    int rewardsPerWobbet = 13;
  } rewards;

  struct Challenges {
    int count = 6;
    struct Audios {
      std::vector<std::string> rewardGameCountdowns = {"SAP13", "SAP14", "SAP15"};
      std::vector<std::string> wobbetRewardCountdowns = {"SAP16", "SAP17", "SAP18"};
      std::vector<std::string> roomRewardCountdowns = {"SAP19", "SAP20", "SAP21"};
      std::string reminder = "SAP12";
      std::vector<std::string> greatJob = {"SE14", "SE31", "SE32", "SE33", "SE34", "SE35", "SE44"};
      std::string leftRightAnswerGamesIntro = "SAP92";
    } audios;
    std::vector<std::string> songsOfTheDay = {"VEGG3", "VEGG5",   "VEGG6",  "VEGG4",
                                              "VEGG2", "VEGG536", "VEGG540"};
  } challenges;

  struct StoreLink {
    struct ProApp {
      std::string google, apple, none;
      // The page for a target store ("google", "apple" or "none").
      const std::string& forStore(const std::string& targetStore) const {
        return targetStore == "apple" ? apple : targetStore == "google" ? google : none;
      }
    } proApp;
  } storeLink;

  std::vector<std::string> wobbetSnackImgs = {"blue", "circle",   "green",     "heart", "orange",
                                              "pink", "purple",   "rectangle", "red",   "square",
                                              "star", "triangle", "yellow"};

  struct OfflineDownloader {
    struct TotalSize {
      int64_t basic = 381600573;
      int64_t everything = 2931436868;
    } totalSize;
  } offlineDownloader;

  std::vector<std::string> avatars = {
      "pig",       "butterfly", "chick",     "cow",     "horse", "cat",     "mouse", "sheep",
      "crocodile", "whale",     "dalmatian", "hippo",   "lion",  "cheetah", "ant",   "QF035",
      "elephant",  "gorilla",   "tiger",     "unicorn", "zebra", "QF052",   "QF053", "QF056",
      "QF058",     "QF068",     "QF081",     "QF089",   "QF099", "QF101",   "QF062", "QF064",
      "QF065",     "QF078",     "QF087",     "QF084",   "QF088", "QF090",   "QF093", "pony"};
};

// The global table. Before initConstants it holds the fixed members only
// (no addresses, no geometry).
Constants& constants();

// Sets up the table from the settings and the engine's screen geometry, and
// takes `isProVersion` from the edition settings.
void initConstants(const Settings& settings, const eng::Engine& engine);
// The same with the screen origin given (content units, zero or negative).
void initConstants(const Settings& settings, double screenOriginX, double screenOriginY);
// The screen's part (viewDefs and what is placed by it) again, after a resize.
void setScreenOrigin(double screenOriginX, double screenOriginY);
