/*
 * Checks the template filler, then the constants that initConstants works out from the settings
 * and the screen's geometry. The geometry comes either as two origin offsets or from an engine.
 * The result is shared state read through constants(), so a test that reads it first calls
 * initConstants or starts the app, and does not lean on an earlier test.
 */
#include "base/constants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Settings.h"
#include "engine/Engine.h"
#include "support/AppFixture.h"
#include "support/HeadlessApp.h"

namespace {
// The servers have different host names, so an address built from the wrong setting fails its
// comparison. Their trailing slashes matter, because paths are appended directly.
Settings demoSettings() {
  Settings s;
  s.assetServer = "https://assets.test/";
  s.spriteServer = "https://sprites.test/";
  s.videoServer = "https://video.test/";
  s.bookStorageServer = "https://books.test/";
  s.apiURL = "https://api.test/api/v2/";
  s.storeLinks = {"https://play.test/pro", "https://apple.test/pro", "https://play.test/pro"};
  return s;
}
}  // namespace

TEST(FillTemplate, ReplacesValuesAndPercentPairsOnly) {
  EXPECT_EQ(fillTemplate("a/%s.jpg", "Q1"), "a/Q1.jpg");
  // A doubled percent sign becomes a single one, which is how an encoded space gets through the
  // filler.
  EXPECT_EQ(fillTemplate("a%%20b/%s", "x"), "a%20b/x");
  // Several values are used up from left to right.
  EXPECT_EQ(fillTemplate("b%s/images/%s", {"1810", "p1.png"}), "b1810/images/p1.png");
  // A value is inserted as it is: its percent signs are not read as a template.
  EXPECT_EQ(fillTemplate("q/%s", "%s%%%d"), "q/%s%%%d");
  // A placeholder with no value left becomes empty text.
  EXPECT_EQ(fillTemplate("%s and %s", "one"), "one and ");
  // A percent sign that starts neither a placeholder nor a pair stays as it is, at the end or
  // before another letter.
  EXPECT_EQ(fillTemplate("100%", "x"), "100%");
  EXPECT_EQ(fillTemplate("%d%", "x"), "%d%");
}

TEST(Constants, TallScreenHasBandsAboveAndBelowTheViewPort) {
  // An origin of -40 means a band of 40 above and another below: 640 + 2 * 40 = 720 high. The view
  // port keeps its own size and origin.
  initConstants(demoSettings(), 0, -40);
  const auto& v = constants().viewDefs;
  EXPECT_EQ(v.viewPort.width, 960);
  EXPECT_EQ(v.viewPort.height, 640);
  EXPECT_EQ(v.viewPort.originX, 0);
  EXPECT_EQ(v.viewPort.originY, 0);
  EXPECT_EQ(v.screen.width, 960);
  EXPECT_EQ(v.screen.height, 720);
  EXPECT_EQ(v.screen.originY, -40);
  EXPECT_GT(v.screen.height, v.viewPort.height);

  const auto& race = constants().gameDefs.racingGame;
  EXPECT_DOUBLE_EQ(race.spriteXPerRank, 960 * 0.2);
  EXPECT_DOUBLE_EQ(race.bottomPanelMaxHeight, 720 * 0.35);
  EXPECT_DOUBLE_EQ(race.trackHeight, 720 * 0.2);
  EXPECT_DOUBLE_EQ(race.maxQuestionWidthBtmPanel, 960 * 0.3);
  // The track sits on top of the bottom panel: the screen ends at -40 + 720 = 680, and taking off
  // 144 for the track and 252 for the panel gives 284.
  EXPECT_DOUBLE_EQ(race.trackYPos, -40 + 720 - 720 * 0.2 - 720 * 0.35);
  EXPECT_EQ(race.scrollingSpeed, 4);
}

TEST(Constants, GeometryComesFromTheEngine) {
  testsupport::HeadlessOptions opts;
  opts.pixelWidth = 2400;  // wider than 3:2: bands left and right
  opts.pixelHeight = 1080;
  testsupport::HeadlessApp app(opts);
  initConstants(demoSettings(), app.engine());
  const auto& s = constants().viewDefs.screen;
  EXPECT_LT(s.originX, 0);
  EXPECT_FLOAT_EQ(s.width, app.engine().actualContentWidth());
  // The height fills the window, so the extra width goes to the sides and the height stays that of
  // the view port.
  EXPECT_FLOAT_EQ(s.height, 640);
  // The left band is added to the 288 units taken from the view port; on the tall screen above the
  // band is 0 and the 288 stand alone.
  EXPECT_DOUBLE_EQ(constants().gameDefs.racingGame.maxQuestionWidthBtmPanel, -s.originX + 960 * 0.3);
}

TEST(Constants, SpriteAddressesHoldAnEncodedSpace) {
  initConstants(demoSettings(), 0, 0);
  const auto& r = constants().remotePaths;
  // The stored path is still a template, so its percent sign stays doubled until fill is called.
  EXPECT_EQ(r.avatarSprites.racingGame.path,
            "spritesheets/Frimble_PlatformGame2/Recorder%%20Camera/%s/spritesheet_256.png");
  const std::string url = r.wobbetSprites.idle.fill("WOBBET29");
  EXPECT_EQ(url,
            "https://sprites.test/spritesheets/Super_Wobbets/SuperWobby_Idle/Recorder%20Camera/WOBBET29/"
            "spritesheet_256.png");
  // A pair left over would mean that part of the address never went through the filler.
  EXPECT_EQ(url.find("%%"), std::string::npos);
  EXPECT_EQ(r.turvelSprites.idle.fill("WOBBET30"),
            "https://sprites.test/spritesheets/Turvel_Idle2/Recorder%20Camera/WOBBET30/spritesheet_256.png");
}

TEST(Constants, AddressesAndPathsFromTheSettings) {
  initConstants(demoSettings(), 0, 0);
  const auto& c = constants();
  EXPECT_EQ(c.apiURL, "https://api.test/api/v2/");
  EXPECT_EQ(c.remotePaths.questionImg.fill("Q7"), "https://assets.test/bimbly/img/questions/Q7.jpg");
  EXPECT_EQ(c.remotePaths.staticFilesPath.fill("a.db"), "https://assets.test/app/rarovavozadoz1/a.db");
  // address() gives the address without filling in a value, unlike fill.
  EXPECT_EQ(c.remotePaths.connTestUrl.address(), "https://assets.test/");
  EXPECT_EQ(c.remotePaths.bookThumbnailHD.fill("b1"), "https://books.test/diduvereziruzo/images/b1_hd.jpg");
  EXPECT_EQ(c.remotePaths.video.address() + "v1.mp4", "http://video.test/videos/v1.mp4");
  EXPECT_EQ(c.remotePaths.storlux.lipsync.fill("p1"), "https://video.test/diduvereziruzo/lipsync/p1.sil");
  EXPECT_EQ(c.storeLink.proApp.forStore("none"), "https://play.test/pro");
  EXPECT_EQ(c.storeLink.proApp.forStore("apple"), "https://apple.test/pro");
  EXPECT_FALSE(c.isProVersion);  // the free edition's tests

  // Document paths are plain template strings and go through fillTemplate, while the remote paths
  // fill themselves.
  EXPECT_EQ(fillTemplate(c.docPath.wobbetSprites.idle, "WOBBET29"), "assets/sprites/WOBBET29/idle.png");
  EXPECT_EQ(fillTemplate(c.docPath.storlux.audio, {"1810", "p2"}),
            "assets/books/downloads/b1810/audio/p2.mp3");
  EXPECT_EQ(fillTemplate(c.docPath.pending.path, "static.db.zip"), "pending/static.db.zip");
}

// What the tables are used for: every scene the game table sends a template
// to is part of the app, and no avatar or pet is listed twice (a pick by
// index would favour it).
TEST(Constants, Tables) {
  // Scenes are registered during start-up, so this test needs the running app and not just
  // initConstants.
  testsupport::StartedApp app;
  const auto& c = constants();
  for (const auto& [code, scene] : c.gameDefs.specialGameScenes)
    EXPECT_TRUE(app.engine().composer().isRegistered(scene)) << code << " -> " << scene;
  for (const auto* list : {&c.avatars, &c.wobbetList, &c.musicFiles.racing_tracks, &c.wobbetSnackImgs}) {
    // A set drops repeats, so a list with a double entry comes out longer than its set.
    std::set<std::string> distinct(list->begin(), list->end());
    EXPECT_EQ(distinct.size(), list->size());
  }
  for (const auto& id : c.wobbetList) EXPECT_TRUE(id.starts_with("WOBBET")) << id;
  EXPECT_GT(c.offlineDownloader.totalSize.everything, c.offlineDownloader.totalSize.basic);
}
