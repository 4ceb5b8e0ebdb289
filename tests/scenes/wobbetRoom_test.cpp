// The pet room played headless on the virtual clock: the real start-up, the
// demo content database's catalogue, a child whose earned room items are
// stored as the result screen stores them, small pictures and short tones in
// place of the room's art and speech, and the sprite sets already on the
// device.
#include "scenes/wobbetRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/menuArt.h"
#include "../../tools/demo/roomContent.h"
#include "../../tools/demo/serverTree.h"
#include "base/constants.h"
#include "app/AppServices.h"
#include "classes/InventoryService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/JokesAudioPlayer.h"
#include "components/RoomWobbet.h"
#include "components/WobbetRoomIconsDialog.h"
#include "components/WobbetRoomIntroducer.h"
#include "components/WobbetRoomItem.h"
#include "components/roomKinds.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "gameFixture.h"

namespace {

constexpr const char* room = "scenes.wobbetRoom";

struct RoomOptions {
  std::string pet = "WOBBET29";
  std::vector<std::string> kinds;             // owned room kinds of the pet (besides the pet itself)
  std::map<std::string, std::string> chosen;  // stored variants by kind
  int pixelWidth = 960, pixelHeight = 640;
  bool introClips = true;  // the intro's speech on the device
  bool art = false;        // the demo's own pictures (for screenshots)
  bool sprites = true;     // the pet's and the Turvel's sprite sets on the device
  bool lowEnd = false;
  uint64_t seed = 3;
  bool music = true;  // the child's music setting
};

gametest::GameOptions roomOptions(const RoomOptions& o) {
  gametest::GameOptions g;
  g.scene = room;
  g.seed = o.seed;
  g.pixelWidth = o.pixelWidth;
  g.pixelHeight = o.pixelHeight;
  g.draw = o.art;
  g.music = o.music;
  g.files = [o](const std::string& res, const std::string& docs, const std::string&) {
    const Constants& c = constants();
    const std::string dir = res + "/" + c.assetsDir.wobbet_room;
    if (o.art) {
      EXPECT_TRUE(demo::room::writeRoomPictures(res));
    } else {
      // Plain pictures of the demo's sizes, so the pieces lie where they would.
      for (const auto& k : roomKinds::items())
        for (const auto& f : roomKinds::variantFiles(k.folder)) {
          const auto [pw, ph] = demo::room::variantSize(k.folder);
          fixtures::writePng(dir + k.folder + "/" + f, pw, ph);
        }
      for (const char* f : {"curtain_overlay.png", "wobbetchair_overlay.png", "couch_overlay.png",
                            "couch2_overlay.png", "turvel_pod_overlay.png", "bg_overlay.png"})
        fixtures::writePng(dir + "overlays/" + f, 100, 80, 0x10184080u);
      for (const char* f : {"gift_closed.png", "gift_opened.png", "joke_icon.png", "joke_icon-dis.png",
                            "turvel_pod_mask.png"})
        fixtures::writePng(dir + f, 100, 100);
      for (const auto& pattern : WobbetRoomIconsDialog::iconNames())
        for (const char* look : {"", "-dis"})
          fixtures::writePng(dir + "icons/" + fillTemplate(pattern, look), 100, 100);
      fixtures::writePng(dir + "wobbet_sleeping/" + o.pet + ".png", 100, 80);
    }
    EXPECT_TRUE(demo::room::writeRoomSounds(res, false));
    // Tracks long enough to be playing through a test.
    for (const auto& t : c.musicFiles.racing_tracks)
      fixtures::writeWav(res + "/assets/audio/racing-tracks/" + t, 20000, 330);
    fixtures::writePng(res + "/" + c.assetsDir.general + "back.png", 80, 80);
    const std::string roomCode = "ROOM" + o.pet.substr(6);
    if (o.introClips)
      for (const std::string& code : {roomCode, std::string("SAP54"), std::string("SAP62")})
        fixtures::writeWav(docs + "/" + fillTemplate(c.docPath.speechAudio, code), 300);

    // The sprite sets, as a download would have left them.
    const auto& ws = c.docPath.wobbetSprites;
    const std::string turvel = "TURVEL" + o.pet.substr(6);
    const auto& tv = c.docPath.turvelSprites;
    if (o.sprites) {
      for (const auto* t : {&ws.racingGame, &ws.lobbyScreen, &ws.speaking, &ws.idle, &ws.snackGame, &ws.giggleLeft})
        fixtures::writePng(docs + "/" + fillTemplate(*t, o.pet), 258, 258);
      for (const auto* t : {&tv.idle, &tv.sleeping, &tv.squiggle})
        fixtures::writePng(docs + "/" + fillTemplate(*t, turvel), 258, 258);
    }
    if (o.art) {
      // The sheets the room plays, drawn as the demo server's are.
      const demo::Rgba body{200, 140, 220, 255};
      struct Sheet {
        const std::string* tmpl;
        std::string id;
        int frames;
        const char* label;
        std::string art;
      };
      for (const Sheet& sh : {Sheet{&ws.idle, o.pet, 37, "idle", "pet." + o.pet},
                              Sheet{&ws.giggleLeft, o.pet, 60, "giggleLeft", "pet." + o.pet},
                              Sheet{&ws.speaking, o.pet, 37, "speaking", "pet." + o.pet},
                              Sheet{&tv.idle, turvel, 40, "idle", "turvel"},
                              Sheet{&tv.sleeping, turvel, 60, "sleeping", "turvel"}})
        EXPECT_TRUE(demo::writeSpriteSheet(docs + "/" + fillTemplate(*sh.tmpl, sh.id), sh.frames, 258, 12,
                                           body, sh.label, sh.art));
      EXPECT_TRUE(demo::menuArt::tile(res + "/" + c.assetsDir.general + "back.png", 100, 100,
                                      {240, 90, 90, 255}, "<", 64));
    }
  };
  g.beforeOpen = [o](gametest::GameWorld& w) {
    const std::string turvel = "TURVEL" + o.pet.substr(6);
    appServices().ctx.manifestService->add(o.pet, ManifestService::Types::wobbet, 100);
    appServices().ctx.manifestService->add(turvel, ManifestService::Types::turvel, 100);
    // Owned as the result screen stores a pet reward: one row per item, with
    // the pet as the slot; the starter items are left out, so each test owns
    // exactly what it names.
    EXPECT_TRUE(appServices().ctx.userDataService->exec("DELETE FROM UserInventory", {}));
    InventoryService& inv = *appServices().ctx.inventoryService;
    inv.addUserInventory(o.pet, o.pet);
    for (const auto& k : o.kinds) inv.addUserInventory(o.pet, o.pet + "_" + k);
    for (const auto& [kind, variant] : o.chosen) inv.updateUserInventory(o.pet, o.pet + "_" + kind, variant);
    w.app().engine().audio().keepPlayLog = true;
    appServices().ctx.isLowEndDevice = o.lowEnd;
    appServices().ctx.persistentData->sub(state::wobbetRoom).set("selectedWobbet", o.pet);
  };
  return g;
}

class RoomWorld : public gametest::GameWorld {
 public:
  explicit RoomWorld(const RoomOptions& o) : GameWorld(roomOptions(o)), o_(o) {}

  eng::Audio& audio() { return app().engine().audio(); }
  WobbetRoomItem* item(const std::string& folder) {
    return dynamic_cast<WobbetRoomItem*>(find("wobbetRoom.item." + folder));
  }
  // Until the intro has ended and the gift and joke icon show.
  bool untilControls() {
    return app().runUntil([&] { return shown(find("wobbetRoom.layer.controls")); }, 20000);
  }
  static bool shown(const eng::DisplayObject* o) {
    for (; o; o = o->parent())
      if (!o->isVisible || o->alpha <= 0) return false;
    return true;
  }
  std::optional<std::string> stored(const std::string& kind) {
    for (const auto& r : appServices().ctx.inventoryService->getUserInventories(o_.pet, o_.pet + "_" + kind))
      return r.description;
    return std::nullopt;
  }
  bool hasRow(const std::string& kind) {
    return !appServices().ctx.inventoryService->getUserInventories(o_.pet, o_.pet + "_" + kind).empty();
  }
  // A touch that begins and ends at the point, a frame apart.
  void tapAt(eng::Vec2 p) { app().tapAt(p.x, p.y); }
  // A point of an item's hit area, in content units: the middle of its upper
  // part, clear of the gift and the joke icon at the bottom.
  eng::Vec2 hitPoint(const std::string& folder) {
    if (folder == "wall") return {40, 250};  // left of the window, under the lights
    const eng::Bounds b = item(folder)->hitAreaObj->child(0)->contentBounds();
    return {(b.xMin + b.xMax) / 2, b.yMin + 0.3f * (b.yMax - b.yMin)};
  }
  // File names of the sounds started since `from`, without folders.
  std::vector<std::string> heard(size_t from = 0) {
    std::vector<std::string> out;
    const auto& log = audio().playLog;
    for (size_t i = from; i < log.size(); ++i)
      out.push_back(std::filesystem::path(log[i].path).filename().string());
    return out;
  }

 private:
  RoomOptions o_;
};

const std::vector<std::string> allKinds = {"wall",  "daysetting",  "curtain",    "lamp",
                                           "tv",    "rug",         "turvelpod",  "bookshelf",
                                           "couch", "wobbetchair", "partylight", "turvel"};

}  // namespace

// Every tap steps to the next variant in the text order of the file names,
// stores it at once and, after the last, comes back to the first; the wall
// switches at once, the others fade.
TEST(WobbetRoom, TapsCycleVariantsInTextOrderAndStoreEachChoice) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "tv", "wobbetchair", "bookshelf"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  struct Case {
    std::string kind, folder;
    std::vector<std::string> expected;  // the stored name after each tap
  };
  const std::vector<Case> cases = {
      // From the catalogue's "walls20.jpg" once round all twenty, back where it began.
      {"wall", "wall", {"walls3.jpg",  "walls4.jpg",  "walls5.jpg",  "walls6.jpg",  "walls7.jpg",
                        "walls8.jpg",  "walls9.jpg",  "walls1.jpg",  "walls10.jpg", "walls11.jpg",
                        "walls12.jpg", "walls13.jpg", "walls14.jpg", "walls15.jpg", "walls16.jpg",
                        "walls17.jpg", "walls18.jpg", "walls19.jpg", "walls2.jpg",  "walls20.jpg"}},
      {"tv", "tv", {"tv_blank.png", "tv1.png", "tv_blank.png"}},
      {"wobbetchair", "wobbetchair", {"wobbetchair10.png", "wobbetchair2.png", "wobbetchair3.png"}},
      {"bookshelf",
       "bookshelf",
       {"bookshelf2.png", "bookshelf3.png", "bookshelf4.png", "bookshelf5.png", "bookshelf1.png"}},
  };
  for (const Case& c : cases) {
    WobbetRoomItem* it = w.item(c.folder);
    ASSERT_NE(it, nullptr) << c.folder;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      w.tapAt(w.hitPoint(c.folder));
      EXPECT_EQ(w.stored(c.kind).value_or("<none>"), c.expected[i]) << c.kind << " tap " << i + 1;
      const WobbetRoomItem::Variant* cur = it->getCurrentItem();
      ASSERT_NE(cur, nullptr);
      EXPECT_EQ(cur->fileName, c.expected[i]);
      // The wall shows its new variant at once; the others fade it in.
      EXPECT_EQ(cur->entry->alpha < 1, c.kind != "wall") << c.kind;
      w.app().advance(400);
    }
  }
}

// Without the kind, the wall and the window stay as they are (and take the
// touch), every other piece is hidden, and nothing is stored.
TEST(WobbetRoom, PiecesNotOwnedTakeNoChange) {
  RoomOptions o;
  o.pet = "WOBBET30";  // the first pet comes with its wall and window
  o.kinds = {};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  const std::string wallBefore = w.item("wall")->getCurrentItem()->fileName;
  w.tapAt(w.hitPoint("wall"));
  w.tapAt(w.hitPoint("wall_window"));
  w.app().advance(1200);  // the intro's pieces have faded away
  EXPECT_EQ(w.item("wall")->getCurrentItem()->fileName, wallBefore);
  EXPECT_EQ(w.item("wall_window")->getCurrentItem()->fileName, "wall_window2.jpg");
  EXPECT_FALSE(w.hasRow("wall"));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.wobbet")));  // still day
  for (const char* folder :
       {"curtain", "lamp", "tv", "rug", "turvelpod", "bookshelf", "couch", "wobbetchair", "partylight"})
    EXPECT_FALSE(RoomWorld::shown(w.item(folder))) << folder;
  EXPECT_FALSE(RoomWorld::shown(w.find("wobbetRoom.turvel")));
}

// The window switches day and night: at night the shade, veil and overlays
// show, the awake pet and the flying Turvel hide, the sleeping pet shows and
// the party lights swing; by day all of it goes back, the lights upright.
// The couch's overlay follows its variant.
TEST(WobbetRoom, NightShowsOverlaysAndTheCouchOverlayFollowsItsVariant) {
  RoomOptions o;
  o.kinds = allKinds;
  o.chosen = {{"couch", "couch10.png"}};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  WobbetRoomItem* couch = w.item("couch");
  EXPECT_FLOAT_EQ(couch->overlay->alpha, 0.7f);
  auto night = [&] { return RoomWorld::shown(w.find("wobbetRoom.nightShade")); };
  EXPECT_FALSE(night());
  EXPECT_FALSE(RoomWorld::shown(couch->overlay1));
  EXPECT_FALSE(RoomWorld::shown(couch->overlay2));

  w.tapAt(w.hitPoint("wall_window"));
  EXPECT_TRUE(night());
  EXPECT_EQ(w.stored("daysetting"), "night");
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.nightVeil")));
  EXPECT_FALSE(RoomWorld::shown(w.find("wobbetRoom.wobbet")));
  EXPECT_FALSE(RoomWorld::shown(w.find("wobbetRoom.turvel")));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.sleepingWobbet")));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.sleepingTurvel")));
  EXPECT_TRUE(dynamic_cast<eng::Emitter*>(w.find("wobbetRoom.zees"))->isEmitting());
  for (const char* folder : {"curtain", "wobbetchair", "turvelpod"})
    EXPECT_TRUE(RoomWorld::shown(w.item(folder)->overlay)) << folder;
  EXPECT_TRUE(RoomWorld::shown(couch->overlay1));
  w.app().advance(350);
  EXPECT_NE(w.item("partylight")->rotation, 0.f);

  w.tapAt(w.hitPoint("couch"));
  EXPECT_EQ(w.stored("couch"), "couch11.png");
  EXPECT_FALSE(RoomWorld::shown(couch->overlay1));
  EXPECT_TRUE(RoomWorld::shown(couch->overlay2));
  EXPECT_FLOAT_EQ(couch->overlay2->alpha, 0.8f);

  w.tapAt(w.hitPoint("wall_window"));
  EXPECT_FALSE(night());
  EXPECT_EQ(w.stored("daysetting"), "day");
  EXPECT_FALSE(RoomWorld::shown(couch->overlay2));
  EXPECT_FALSE(RoomWorld::shown(w.find("wobbetRoom.sleepingWobbet")));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.wobbet")));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.turvel")));
  EXPECT_FALSE(dynamic_cast<eng::Emitter*>(w.find("wobbetRoom.zees"))->isEmitting());
  w.app().advance(500);
  EXPECT_EQ(w.item("partylight")->rotation, 0.f);
}

// The room's art is drawn for 1029 x 581: up to 1.98:1 it scales by the
// screen's width, beyond by its height.
TEST(WobbetRoom, StageRuleScalesByWidthOrHeight) {
  struct Case {
    double w, h;
    float expected;
  };
  for (const Case& c : {Case{960, 720, 960.f / 1029}, Case{1389, 640, 640.f / 581},
                        Case{1267, 640, 1267.f / 1029}, Case{1268, 640, 640.f / 581}})
    EXPECT_NEAR(wobbetRoom::stageScale(c.w, c.h), c.expected, 1e-4) << c.w << " x " << c.h;

  // The couch goes through the rule with 0.9, the wall fills the screen.
  for (auto [pw, ph, byWidth] : {std::tuple{960, 720, true}, std::tuple{1389, 640, false}}) {
    RoomOptions o;
    o.kinds = {"couch"};
    o.pixelWidth = pw;
    o.pixelHeight = ph;
    RoomWorld w(o);
    const auto& sc = constants().viewDefs.screen;
    const float rule = byWidth ? static_cast<float>(sc.width / 1029) : static_cast<float>(sc.height / 581);
    EXPECT_NEAR(w.item("couch")->xScale, 0.9f * rule, 1e-3) << pw << " x " << ph;
    EXPECT_NEAR(w.item("rug")->xScale, rule, 1e-3);
    const eng::Bounds wall = w.item("wall")->contentBounds();
    EXPECT_NEAR(wall.width(), sc.width, 1);
    EXPECT_NEAR(wall.height(), sc.height, 1);
  }
}

// WOBBET29's room opens with the intro while the child owns at most five of
// its rows (the pet's own included), any other pet's at most four; the
// intro reveals the pieces still to earn and hides them again.
TEST(WobbetRoom, IntroRunsOnlyForTheFirstItems) {
  struct Case {
    std::string pet;
    int rows;
    bool runs;
  };
  for (const Case& c : {Case{"WOBBET29", 5, true}, Case{"WOBBET29", 6, false}, Case{"WOBBET30", 4, true},
                        Case{"WOBBET30", 5, false}})
    EXPECT_EQ(WobbetRoomIntroducer::runsFor(c.pet, c.rows), c.runs) << c.pet << " " << c.rows;

  {
    RoomOptions o;
    o.kinds = {"wall", "daysetting", "rug", "tv"};  // five rows
    RoomWorld w(o);
    const size_t start = w.audio().playLog.size();
    bool revealed = false;
    ASSERT_TRUE(w.app().runUntil(
        [&] {
          revealed |= RoomWorld::shown(w.item("curtain"));
          return RoomWorld::shown(w.find("wobbetRoom.layer.controls"));
        },
        20000));
    EXPECT_TRUE(revealed) << "the curtain to earn never popped in";
    const auto h = w.heard(start);
    for (const char* clip : {"ROOM29.mp3", "SAP54.mp3", "SAP62.mp3", "magic-bell-sfx.mp3"})
      EXPECT_NE(std::find(h.begin(), h.end(), clip), h.end()) << clip;
    w.app().advance(1200);
    EXPECT_FALSE(RoomWorld::shown(w.item("curtain")));
    EXPECT_FLOAT_EQ(w.item("curtain")->alpha, 1.f);
    EXPECT_TRUE(RoomWorld::shown(w.item("rug")));
    EXPECT_TRUE(w.audio().isPlaying(5)) << "the music starts when the intro ends";
  }
  {
    RoomOptions o;
    o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};  // six rows: no intro
    RoomWorld w(o);
    const size_t start = w.audio().playLog.size();
    ASSERT_TRUE(w.untilControls());
    const auto h = w.heard(start);
    EXPECT_EQ(std::find(h.begin(), h.end(), "SAP54.mp3"), h.end());
    EXPECT_TRUE(w.audio().isPlaying(5));
  }
}

// Without its speech on the device the intro still ends, so the controls and
// the music come; the owned flying Turvel, revealed at night, shows again
// when the room turns to day.
TEST(WobbetRoom, IntroWithoutItsClipsStillEndsAndGivesTheTurvelBack) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "turvel"};
  o.chosen = {{"daysetting", "night"}};
  o.introClips = false;
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  w.app().advance(1200);
  EXPECT_TRUE(w.audio().isPlaying(5));
  EXPECT_FALSE(RoomWorld::shown(w.find("wobbetRoom.turvel")));
  w.tapAt(w.hitPoint("wall_window"));
  EXPECT_TRUE(RoomWorld::shown(w.find("wobbetRoom.turvel")));
  EXPECT_FLOAT_EQ(w.find("wobbetRoom.turvel")->alpha, 1.f);
}

// Jokes as the child hears them: the first opens with SAP70, the second with
// SAP71, the third with no opening line; each is the pet's own joke in two
// parts and ends with a giggle. The joke icon is disabled meanwhile, and the
// music is turned down to half and back.
TEST(WobbetRoom, JokesPlayInTheirSequence) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto* icon = w.find("wobbetRoom.jokeIcon");
  std::vector<std::string> jokesHeard;
  for (int joke = 1; joke <= 3; ++joke) {
    ASSERT_TRUE(w.app().runUntil(
        [&] {
          return w.find("wobbetRoom.wobbet") &&
                 dynamic_cast<eng::Sprite*>(w.find("wobbetRoom.wobbet"))->sequence() == "idle";
        },
        5000));
    const size_t start = w.audio().playLog.size();
    w.app().tap(*icon);
    EXPECT_FALSE(RoomWorld::shown(icon));
    w.app().advance(1100);
    EXPECT_NEAR(w.audio().volume(5), 0.5f, 1e-3);
    ASSERT_TRUE(w.app().runUntil([&] { return RoomWorld::shown(icon); }, 20000)) << "joke " << joke;
    std::vector<std::string> h;
    for (const auto& f : w.heard(start))
      if (f.rfind("SAP6", 0) != 0 && f.find("music") == std::string::npos)
        h.push_back(f);  // no tickles, no music
    h.erase(
        std::remove_if(h.begin(), h.end(), [](const std::string& f) { return f.rfind("Between", 0) == 0; }),
        h.end());
    ASSERT_GE(h.size(), 3u) << joke;
    size_t i = 0;
    if (joke < 3) {
      EXPECT_EQ(h[i++], joke == 1 ? "SAP70.mp3" : "SAP71.mp3");
    }
    ASSERT_EQ(h.size(), i + 3) << joke;
    const std::string first = h[i], second = h[i + 1];
    ASSERT_EQ(first.substr(0, 4), "Joke");
    const int n = std::stoi(first.substr(4));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 9) << "WOBBET29 tells jokes 1 to 9";
    EXPECT_EQ(first, "Joke" + std::to_string(n) + "_1.mp3");
    EXPECT_EQ(second, "Joke" + std::to_string(n) + "_2.mp3");
    EXPECT_EQ(h[i + 2].substr(0, 6), "Giggle");
    jokesHeard.push_back(first);
    w.app().advance(1100);
    EXPECT_NEAR(w.audio().volume(5), 1.f, 1e-3);
  }
  std::sort(jokesHeard.begin(), jokesHeard.end());
  EXPECT_EQ(std::unique(jokesHeard.begin(), jokesHeard.end()), jokesHeard.end()) << "a joke came twice";
}

namespace {

// Taps the joke icon once the pet idles and waits until the joke is over;
// the joke's first part as heard ("Joke4_1.mp3"), or "" when none was.
std::string tellJoke(RoomWorld& w) {
  auto* icon = w.find("wobbetRoom.jokeIcon");
  auto* pet = dynamic_cast<eng::Sprite*>(w.find("wobbetRoom.wobbet"));
  if (!icon || !pet || !w.app().runUntil([&] { return pet->sequence() == "idle"; }, 5000)) return "";
  const size_t start = w.audio().playLog.size();
  w.app().tap(*icon);
  if (!w.app().runUntil([&] { return RoomWorld::shown(icon); }, 20000)) return "";
  for (const auto& f : w.heard(start))
    if (f.rfind("Joke", 0) == 0 && f.ends_with("_1.mp3")) return f;
  return "";
}

}  // namespace

// The nine jokes of the pet come in a shuffled order, and the tenth is the first again.
TEST(WobbetRoom, TheTenthJokeIsTheFirstAgain) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  std::vector<std::string> jokes;
  for (int i = 0; i < 10; ++i) {
    jokes.push_back(tellJoke(w));
    ASSERT_FALSE(jokes.back().empty()) << "joke " << i + 1;
  }
  EXPECT_EQ(jokes[9], jokes[0]);
  std::vector<std::string> nine(jokes.begin(), jokes.begin() + 9);
  std::sort(nine.begin(), nine.end());
  EXPECT_EQ(std::unique(nine.begin(), nine.end()), nine.end()) << "each of the nine once";
  for (const auto& j : nine) {
    const int n = std::stoi(j.substr(4));
    EXPECT_TRUE(n >= 1 && n <= 9) << j;
  }
}

// The back key while a joke plays ends it: nothing more of it is heard, the
// music stops at its full volume and the main menu shows.
TEST(WobbetRoom, LeavingDuringAJokeStopsIt) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto* pet = dynamic_cast<eng::Sprite*>(w.find("wobbetRoom.wobbet"));
  ASSERT_TRUE(w.app().runUntil([&] { return pet->sequence() == "idle"; }, 5000));
  w.app().tap(*w.find("wobbetRoom.jokeIcon"));
  w.app().advance(600);
  ASSERT_TRUE(w.audio().volume(5) < 1);
  w.app().key("back");
  ASSERT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.mainMenu"; }, 5000));
  const size_t left = w.audio().playLog.size();
  w.app().advance(8000);
  EXPECT_EQ(w.heard(left), std::vector<std::string>{});
  EXPECT_EQ(w.playingChannels(), 0);
  EXPECT_FLOAT_EQ(w.audio().volume(5), 1.f);
  EXPECT_EQ(w.app().engine().errorCount(), 0u);
}

// The room is no game: its music plays with the child's music setting off.
TEST(WobbetRoom, MusicPlaysWithTheMusicSettingOff) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  o.music = false;
  RoomWorld w(o);
  ASSERT_FALSE(appServices().ctx.userDataService->isMusicAllowed());
  ASSERT_TRUE(w.untilControls());
  w.app().advance(200);
  EXPECT_TRUE(w.audio().isPlaying(5));
  const auto h = w.heard();
  EXPECT_TRUE(std::any_of(h.begin(), h.end(), [](const std::string& f) {
    const auto& tracks = constants().musicFiles.racing_tracks;
    return std::find(tracks.begin(), tracks.end(), f) != tracks.end();
  })) << "the day track";
}

// The owned Turvel flies about by day: every 1 to 3 s it flies for 1000 ms
// to a new place on the screen, then idles again.
TEST(WobbetRoom, TheFlyingTurvelWanders) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp", "turvel"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto* turvel = dynamic_cast<eng::Sprite*>(w.find("wobbetRoom.turvel"));
  ASSERT_TRUE(turvel);
  EXPECT_TRUE(RoomWorld::shown(turvel));
  const auto& sc = constants().viewDefs.screen;
  std::set<std::pair<int, int>> places;
  for (int flight = 0; flight < 3; ++flight) {
    ASSERT_TRUE(w.app().runUntil([&] { return turvel->sequence() == "fly"; }, 3200)) << "flight " << flight;
    const double from = w.app().engine().nowMs();
    ASSERT_TRUE(w.app().runUntil([&] { return turvel->sequence() == "idle"; }, 1500));
    EXPECT_NEAR(w.app().engine().nowMs() - from, 1000, 40);
    places.insert({static_cast<int>(turvel->x), static_cast<int>(turvel->y)});
    EXPECT_GE(turvel->x, sc.originX);
    EXPECT_LE(turvel->x, sc.originX + sc.width);
    EXPECT_GE(turvel->y, sc.originY);
    EXPECT_LE(turvel->y, sc.originY + 0.9 * sc.height);
  }
  EXPECT_GE(places.size(), 2u) << "it goes somewhere";
}

// The fast giggle's clip runs on into the joke's second part; stopping the
// joke player stops it with the rest of the joke.
TEST(WobbetRoom, StoppingAJokeStopsItsBetweenClip) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting"};
  RoomWorld w(o);
  const std::string clips = w.app().resources() + "/assets/audio/jokes-split/";
  for (const char* f : {"Between1.mp3", "Between2.mp3"}) ASSERT_TRUE(fixtures::writeWav(clips + f, 6000));
  ASSERT_TRUE(w.untilControls());
  auto* pet = dynamic_cast<RoomWobbet*>(w.find("wobbetRoom.wobbet"));
  ASSERT_TRUE(pet);
  JokesAudioPlayer player(appServices().ctx, pet);
  int channel = 0;
  // The fast giggle comes in some jokes only: tell jokes until one has it.
  for (int joke = 0; joke < 12 && !channel; ++joke) {
    bool over = false;
    const size_t start = w.audio().playLog.size();
    player.play(1, {[&] { over = true; }, [&] { over = true; }});
    w.app().runUntil(
        [&] {
          const auto& log = w.audio().playLog;
          for (size_t i = start; i < log.size(); ++i)
            if (log[i].path.find("/Between") != std::string::npos) channel = log[i].channel;
          return channel != 0 || over;
        },
        20000);
  }
  ASSERT_NE(channel, 0) << "no joke had the fast giggle";
  w.app().advance(1500);  // into the second part
  ASSERT_TRUE(w.audio().isPlaying(channel));
  player.destroy();
  EXPECT_FALSE(w.audio().isPlaying(channel));
}

// A day and night switch in the middle of a joke does not stall it; a tickle
// while a joke plays does nothing; a tickle while idle giggles.
TEST(WobbetRoom, ModeSwitchDuringAJokeAndTickles) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto* pet = dynamic_cast<eng::Sprite*>(w.find("wobbetRoom.wobbet"));
  auto* tickle = w.find("wobbetRoom.tickleArea");
  w.app().tap(*tickle);
  EXPECT_EQ(pet->sequence(), "giggle_left");
  const size_t afterGiggle = w.audio().playLog.size();
  w.app().tap(*tickle);  // giggling: nothing
  EXPECT_EQ(w.audio().playLog.size(), afterGiggle);
  ASSERT_TRUE(w.app().runUntil([&] { return pet->sequence() == "idle"; }, 10000));

  auto* icon = w.find("wobbetRoom.jokeIcon");
  w.app().tap(*icon);
  const size_t joking = w.audio().playLog.size();
  w.app().tap(*tickle);
  EXPECT_EQ(pet->sequence(), "speaking");
  for (int i = 0; i < 6; ++i) {
    w.app().advance(250);
    w.tapAt(w.hitPoint("wall_window"));
  }
  EXPECT_GT(w.audio().playLog.size(), joking);
  ASSERT_TRUE(w.app().runUntil([&] { return RoomWorld::shown(icon); }, 20000)) << "the joke stalled";
  w.app().advance(1100);
  EXPECT_NEAR(w.audio().volume(5), 1.f, 1e-3);
}

// The gift opens and closes the rewards dialog; a second tap during its hop
// is ignored, so gift and dialog stay in step; the dialog's own close button
// closes both. The dialog shows the disabled look for kinds not owned.
TEST(WobbetRoom, GiftAndRewardsDialogStayInStep) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto* dialog = dynamic_cast<WobbetRoomIconsDialog*>(w.find("wobbetRoom.rewardsDialog"));
  auto* closed = w.find("wobbetRoom.giftClosed");
  auto* opened = w.find("wobbetRoom.giftOpened");
  ASSERT_TRUE(dialog && closed && opened);
  EXPECT_NE(w.find("wobbetRoom.icon.rug"), nullptr);
  EXPECT_NE(w.find("wobbetRoom.icon.tv-dis"), nullptr);
  EXPECT_EQ(w.find("wobbetRoom.icon.tv"), nullptr);
  // The close button lies clear of every icon's cell.
  const eng::Bounds x = w.find("wobbetRoom.rewardsDialog.close")->contentBounds();
  for (const auto& cell : dialog->icons) {
    const eng::Bounds b = cell.cell->contentBounds();
    EXPECT_FALSE(x.xMin < b.xMax && b.xMin < x.xMax && x.yMin < b.yMax && b.yMin < x.yMax)
        << "column " << cell.column << " row " << cell.row;
  }

  w.app().tap(*closed);
  w.app().tap(*closed);  // during the hop
  w.app().advance(1200);
  EXPECT_NEAR(dialog->alpha, 1.f, 1e-3);
  EXPECT_TRUE(RoomWorld::shown(opened));
  EXPECT_FALSE(RoomWorld::shown(closed));
  // The open dialog swallows taps: the rug beneath does not change.
  const auto rugBefore = w.stored("rug");
  w.app().tap(*w.find("wobbetRoom.rewardsDialog.bg"));
  EXPECT_EQ(w.stored("rug"), rugBefore);

  w.app().tap(*w.find("wobbetRoom.rewardsDialog.close"));
  w.app().advance(600);
  EXPECT_FLOAT_EQ(dialog->alpha, 0.f);
  EXPECT_TRUE(RoomWorld::shown(closed));
  EXPECT_FALSE(RoomWorld::shown(opened));
  w.app().tap(*closed);
  w.app().advance(1200);
  EXPECT_NEAR(dialog->alpha, 1.f, 1e-3);
  EXPECT_NEAR(dialog->icons.front().cell->xScale, 1.f, 1e-3) << "icons at their full size again";
  w.app().tap(*opened);
  w.app().advance(600);
  EXPECT_FLOAT_EQ(dialog->alpha, 0.f);
  EXPECT_TRUE(RoomWorld::shown(closed));
}

// Leaving within the first second cancels the intro and its music; the run-
// time key is cleared; a later item change stores nothing for another pet.
TEST(WobbetRoom, LeavingEarlyStopsTheIntroAndTheMusic) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting"};
  RoomWorld w(o);
  w.app().advance(500);
  w.app().key("back");
  ASSERT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.mainMenu"; }, 5000));
  const size_t left = w.audio().playLog.size();
  w.app().advance(3000);
  EXPECT_EQ(w.heard(left), std::vector<std::string>{});
  EXPECT_FALSE(w.audio().isPlaying(5));
  EXPECT_FLOAT_EQ(w.audio().volume(5), 1.f);
  EXPECT_FALSE(appServices().ctx.persistentData->contains(state::wobbetRoom));
}

// A track that starts after the music's fade-out plays at full volume.
TEST(WobbetRoom, ATrackStartedAfterTheFadeOutIsHeard) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "rug", "tv", "lamp"};
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  w.app().advance(56000);
  w.tapAt(w.hitPoint("wall_window"));
  w.app().advance(100);
  EXPECT_TRUE(w.audio().isPlaying(5));
  EXPECT_FLOAT_EQ(w.audio().volume(5), 1.f);
  EXPECT_EQ(w.heard().back(), "wobbet-room-night.mp3");
}

// The room on the demo's own pictures, by day and by night (pictures for a
// person to look at in build-test/screens).
TEST(WobbetRoom, ScreenshotsByDayAndByNight) {
  RoomOptions o;
  o.kinds = allKinds;
  o.chosen = {{"couch", "couch3.png"}, {"rug", "rug5.png"}, {"wall", "walls4.jpg"}};
  o.art = true;
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  w.app().advance(500);
  ASSERT_TRUE(w.screenshot("wobbetRoom-day.png"));
  const eng::Vec2 wall = w.hitPoint("wall");
  const eng::Bounds window = w.item("wall_window")->contentBounds();
  const eng::Vec2 pane{(window.xMin + window.xMax) / 2, window.yMin + 0.3f * window.height()};
  const eng::Bounds pet = w.find("wobbetRoom.wobbet")->contentBounds();
  const eng::Vec2 petAt{(pet.xMin + pet.xMax) / 2, (pet.yMin + pet.yMax) / 2};
  w.tapAt(w.hitPoint("wall_window"));
  w.app().advance(1500);
  ASSERT_TRUE(w.screenshot("wobbetRoom-night.png"));
  w.app().tap(*w.find("wobbetRoom.giftClosed"));
  w.app().advance(1500);
  ASSERT_TRUE(w.screenshot("wobbetRoom-rewards.png"));
  const eng::Bounds dialog = w.find("wobbetRoom.rewardsDialog.bg")->contentBounds();
  const eng::Vec2 inDialog{dialog.xMin + 0.5f * dialog.width(), dialog.yMin + 0.15f * dialog.height()};

  const fixtures::Picture day("screens/wobbetRoom-day.png"), night("screens/wobbetRoom-night.png"),
      rewards("screens/wobbetRoom-rewards.png");
  ASSERT_TRUE(day.valid() && night.valid() && rewards.valid());
  // The night shade darkens the wall, the window shows the night sky, and the
  // awake pet has gone to sleep.
  EXPECT_LT(night.at(wall.x, wall.y).luma(), 0.7 * day.at(wall.x, wall.y).luma());
  EXPECT_GT(night.at(pane.x, pane.y).distance(day.at(pane.x, pane.y)), 40);
  EXPECT_GT(night.at(petAt.x, petAt.y).distance(day.at(petAt.x, petAt.y)), 40);
  // The open dialog covers the room.
  EXPECT_GT(rewards.at(inDialog.x, inDialog.y).distance(night.at(inDialog.x, inDialog.y)), 40);
  EXPECT_EQ(rewards.at(wall.x, wall.y).distance(night.at(wall.x, wall.y)), 0) << "beside the dialog nothing changed";
}

// Without the pet's sprite set (not on the device, not on the server) the
// room is not built: the download error is recorded and the main menu shows.
TEST(WobbetRoom, AFailedSpriteDownloadLeadsToTheMainMenu) {
  RoomOptions o;
  o.sprites = false;
  RoomWorld w(o);
  EXPECT_EQ(w.sceneNow(), "scenes.mainMenu");
  const Loader::CriticalDownloadError e = appServices().ctx.loader->hasCriticalDownloadError();
  EXPECT_TRUE(e.hasError);
  EXPECT_EQ(e.errorType, "download");
  EXPECT_FALSE(e.heading);
}

// On a low-end device an item holds at most the picture it shows and the one
// fading out; the window builds its night picture when it is asked for.
TEST(WobbetRoom, LowEndDevicesKeepFewPictures) {
  RoomOptions o;
  o.kinds = {"wall", "daysetting", "couch", "rug", "tv", "lamp"};
  o.lowEnd = true;
  RoomWorld w(o);
  ASSERT_TRUE(w.untilControls());
  auto built = [&](const std::string& folder) {
    int n = 0;
    for (const auto& v : w.item(folder)->allItems) n += v.itemObj != nullptr;
    return n;
  };
  EXPECT_EQ(built("couch"), 1);
  EXPECT_EQ(built("wall_window"), 1);
  for (int i = 0; i < 4; ++i) {
    w.tapAt(w.hitPoint("couch"));
    EXPECT_LE(built("couch"), 2);
    w.app().advance(100);  // taps faster than the fades
  }
  EXPECT_EQ(w.stored("couch"), "couch13.png");  // 1, 10, 11, 12, 13
  w.tapAt(w.hitPoint("wall_window"));
  ASSERT_NE(w.item("wall_window")->getCurrentItem(), nullptr);
  EXPECT_EQ(w.item("wall_window")->getCurrentItem()->fileName, "wall_window3.jpg");
  EXPECT_NE(w.item("wall_window")->getCurrentItem()->itemObj, nullptr);
}
