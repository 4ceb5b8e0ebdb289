/*
 * Opens the category grid in a headless app filled with demo content and checks its tiles,
 * scrolling, stars, info windows and thumbnails. A test first calls select, which puts the chosen
 * course into the shared persistent data, and only then opens the scene. It then fetches the scene
 * through grid and reads its tiles, or sends taps, drags, keys and wheel steps through the app.
 * Work the grid puts off until after it is shown happens while the test advances the app, so such
 * a call must come before the check.
 */
#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "scenes/categorySelect.h"

#include <algorithm>

#include "../../tools/demo/demoSet.h"
#include "base/constants.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "components/PromptWindow.h"
#include "engine/Files.h"
#include "engine/ScrollView.h"
#include "lib/utils.h"
#include "scenes/menuFixture.h"
#include "support/TempDir.h"
#include "support/fixtures.h"

using menutest::MenuApp;
using menutest::MenuAppOptions;

namespace {
// Gives null while no such scene exists or if it has another type, so waiting code tests the
// result first. The scene belongs to the composer; the pointer must not be used after the scene is
// gone.
CategorySelectScene* grid(MenuApp& app) {
  return dynamic_cast<CategorySelectScene*>(app.engine().composer().getScene("scenes.categorySelect"));
}

// Needs a running MenuApp, since the data is reached through the app services. Clearing first
// removes a subject left by an earlier selection; with an empty subject the key then stays unset.
void select(const std::string& course, const std::string& title, const std::string& subject = {}) {
  appServices().ctx.persistentData->clear(state::selectedCategory);
  PersistentData& sel = appServices().ctx.persistentData->sub(state::selectedCategory);
  sel.set("course", course);
  sel.set("courseTitle", title);
  if (!subject.empty()) sel.set("subject", subject);
}
}  // namespace

// More than 24 literacy rows: 24 tiles at once, the rest 100 ms after the show.
TEST(CategoryGrid, BuildsInBatchesOf24) {
  MenuAppOptions o;
  o.content.extraCategories = 50;  // half of them literacy
  MenuApp app(o);
  select("en_read", "Literacy");
  // The scene is opened by hand and awaited only until it has loaded, so the first batch can be
  // counted before the delayed one arrives.
  appServices().ctx.sceneManager->gotoScene("scenes.categorySelect");
  ASSERT_TRUE(app.runUntil([&] { return grid(app) && grid(app)->loaded; }));
  CategorySelectScene* g = grid(app);
  const size_t rows = g->rows().size();
  ASSERT_GT(rows, 24u);
  // With 25 to 48 rows there are exactly two batches, which the count of 2 further down relies on.
  ASSERT_LE(rows, 48u);
  EXPECT_EQ(g->tiles().size(), 24u);
  EXPECT_EQ(g->batchesBuilt(), 1);
  ASSERT_TRUE(app.settle("scenes.categorySelect"));
  EXPECT_EQ(g->tiles().size(), 24u);
  // 120 ms takes the app just past the 100 ms delay of the second batch.
  app.advance(120);
  EXPECT_EQ(g->tiles().size(), rows);
  EXPECT_EQ(g->batchesBuilt(), 2);
  // Tiles stand three to a row in sorted order; the content holds every row.
  const auto& t = g->tiles();
  // Three to a row puts tiles 0 to 2 at one height and tile 3 at the start of the next row.
  EXPECT_FLOAT_EQ(t[0].group->y, t[2].group->y);
  EXPECT_LT(t[0].group->x, t[1].group->x);
  EXPECT_GT(t[3].group->y, t[0].group->y);
  EXPECT_GE(g->scrollView()->scrollHeight(), t.back().group->y);
  app.shot("categorySelect");
  // The grid scrolls up under the bar; the drag starts no game.
  app.drag({{480, 560}, {480, 400}, {480, 200}});
  // The content position is 0 at the top and turns negative as the grid scrolls up.
  EXPECT_LT(g->scrollView()->getContentPosition().y, 0);
  EXPECT_EQ(app.current(), "scenes.categorySelect");
  // So does the mouse wheel over the tiles.
  const float dragged = g->scrollView()->getContentPosition().y;
  eng::Input& in = app.engine().input();
  EXPECT_TRUE(in.wheel(480, 400, 0, -3));
  EXPECT_FLOAT_EQ(g->scrollView()->getContentPosition().y, dragged - 3 * eng::ScrollView::wheelStep);
  // A hundred steps the other way are far more than the distance scrolled, so the grid has to stop
  // at exactly 0.
  in.wheel(480, 400, 0, 100);
  EXPECT_FLOAT_EQ(g->scrollView()->getContentPosition().y, 0);
  EXPECT_EQ(app.current(), "scenes.categorySelect");
  // Back leaves once for the main menu.
  app.key("back");
  // The second press comes while the first is still being handled and must not start another
  // change of scene.
  app.key("back");
  EXPECT_TRUE(app.settle("scenes.mainMenu"));
}

// A long course fills within a second of app time, and only the batches
// near the shown part are drawn, wherever the grid is scrolled to.
TEST(CategoryGrid, OnlyTheBatchesNearTheShownPartAreDrawn) {
  MenuAppOptions o;
  o.content.extraCategories = 600;  // half of them literacy: some 13 batches
  MenuApp app(o);
  select("en_read", "Literacy");
  appServices().ctx.sceneManager->gotoScene("scenes.categorySelect");
  ASSERT_TRUE(app.settle("scenes.categorySelect"));
  CategorySelectScene* g = grid(app);
  ASSERT_NE(g, nullptr);
  app.advance(1000);
  // All tiles have been built by now. Batches out of sight are only made invisible, so the tile
  // count does not depend on the scroll position.
  ASSERT_EQ(g->tiles().size(), g->rows().size());
  const auto& batches = g->batchGroups();
  ASSERT_GT(batches.size(), 10u);
  // Writes one character per batch, + for visible and . for hidden, so a failed check prints the
  // whole pattern, such as "++...........".
  auto shown = [&] {
    std::string s;
    for (const auto& b : batches) s += b.group->isVisible ? '+' : '.';
    return s;
  };
  const std::string start = shown();
  EXPECT_EQ(start.front(), '+') << start;
  EXPECT_EQ(start.back(), '.') << start;
  EXPECT_LE(std::count(start.begin(), start.end(), '+'), 3) << start;
  eng::ScrollView* view = g->scrollView();
  view->scrollToPosition(std::nullopt, -view->scrollHeight(), 0);
  // Visibility is read after a little app time, so the grid can react to the jump first.
  app.advance(20);
  const std::string end = shown();
  EXPECT_EQ(end.back(), '+') << end;
  EXPECT_EQ(end.front(), '.') << end;
  EXPECT_LE(std::count(end.begin(), end.end(), '+'), 3) << end;
}

TEST(CategoryGrid, StarsFollowMastery) {
  MenuApp app;
  const int64_t user = appServices().ctx.userDataService->currentUser().userId;
  struct Case {
    const char* code;
    int mastery;
    int stars;
  };
  // Mastery 29 gives no star, 30 one, 60 two, 90 three; unplayed none.
  const std::vector<Case> cases = {{"10984", 29, 0}, {"CC101", 30, 1}, {"L201", 60, 2}, {"L202", 90, 3}};
  // The rows are stored for the current user before the scene opens, so the grid finds them when
  // it is built.
  for (const Case& c : cases)
    ASSERT_TRUE(appServices().ctx.userDataService->exec(
        "INSERT INTO StatisticCategory (UserId, Course, Category, MasteryLevel) VALUES (?, 'en_read', ?, ?)",
        {user, std::string(c.code), static_cast<int64_t>(c.mastery)}));
  select("en_read", "Literacy");
  ASSERT_TRUE(app.open("scenes.categorySelect"));
  std::map<std::string, int> want;  // unplayed categories have no star
  for (const Case& c : cases) want[c.code] = c.stars;
  for (const auto& tile : grid(app)->tiles()) {
    SCOPED_TRACE(tile.row.categoryCode);
    ASSERT_EQ(tile.stars.size(), 3u);
    const auto found = want.find(tile.row.categoryCode);
    const int k = found == want.end() ? 0 : found->second;
    // Every tile has three star objects, and the earned ones are told apart by alpha alone: with k
    // = 2 the values are 1, 1 and 0.4.
    for (int s = 0; s < 3; ++s) EXPECT_FLOAT_EQ(tile.stars[s]->alpha, s < k ? 1.f : 0.4f);
  }
  app.shot("categorySelect.stars");
}

TEST(CategoryGrid, UnreleasedTilesIgnoreTapsAndInfoWindowsHoldTheGrid) {
  MenuApp app;
  select("en_math", "Numeracy");
  ASSERT_TRUE(app.open("scenes.categorySelect"));
  CategorySelectScene* g = grid(app);
  const CategorySelectScene::Tile* soon = nullptr;
  const CategorySelectScene::Tile* info = nullptr;
  // An unset released value counts as not released. soon ends up as the last such tile, info as
  // the first with a window; both point into the scene's own tile list and are valid only while
  // that list stays unchanged.
  for (const auto& t : g->tiles()) {
    if (t.row.released.value_or(0) == 0) soon = &t;
    if (t.infoWindow && !info) info = &t;
  }
  ASSERT_NE(soon, nullptr);
  EXPECT_NE(app.find(soon->group->name + ".comingSoon"), nullptr);
  app.tap(*soon->picture);
  EXPECT_EQ(app.current(), "scenes.categorySelect");
  // The current scene alone would not prove that the tap was ignored, as it might still be the old
  // one while a change is under way.
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  ASSERT_NE(info, nullptr);
  app.tap(*info->info);
  EXPECT_TRUE(info->infoWindow->isVisible);
  EXPECT_FALSE(g->isInteractionEnabled);
  // The wheel over the window leaves the grid under it alone.
  const eng::Bounds box = info->infoWindow->contentBounds();
  // The wheel is turned over the middle of the window. False means that nothing took the event.
  EXPECT_FALSE(app.engine().input().wheel((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, 0, -3));
  EXPECT_FLOAT_EQ(g->scrollView()->getContentPosition().y, 0);
  app.shot("categorySelect.info");
  ASSERT_NE(info->infoWindow->closeButton(), nullptr);
  app.tap(*info->infoWindow->closeButton());
  EXPECT_FALSE(info->infoWindow->isVisible);
  // Interaction is checked a little later, so the grid need not accept taps at the very moment the
  // window closes.
  app.advance(120);
  EXPECT_TRUE(g->isInteractionEnabled);
}

TEST(CategoryGrid, BooksAndVideosQueueTheirThumbnails) {
  MenuApp app;
  select("en_book", "Story Time", "Story Time");
  ASSERT_TRUE(app.open("scenes.categorySelect"));
  CategorySelectScene* g = grid(app);
  EXPECT_EQ(g->tiles().size(), 3u);
  // The queue is counted before time moves on, and its start is checked only after the 120 ms
  // below.
  EXPECT_EQ(g->queuedThumbnails(), 3u) << "every book queues its thumbnail";
  app.advance(120);
  EXPECT_TRUE(g->thumbnailsStarted());
  // Books have no star objects at all, unlike an unplayed category, which shows three dim ones.
  for (const auto& t : g->tiles()) EXPECT_TRUE(t.stars.empty());
  EXPECT_GE(dynamic_cast<eng::FakeWebViews&>(app.engine().webViews()).prepared, 1)
      << "the web view for a book is not started ahead";
  app.shot("categorySelect.books");
}

// A video's still comes from its own HTTPS address and lies over the
// placeholder, stored under the category code.
TEST(CategoryGrid, AVideoStillComesFromItsOwnAddressOverHttps) {
  testsupport::TempDir tls;
  ASSERT_TRUE(demo::writeDemoCertificate(tls.path()));
  // The server must be up before the app is made, because its port becomes part of the demo
  // content. It uses the certificate that the app is told to trust further down.
  testsupport::LoopbackServer stills({tls.path() + "/cert.pem", tls.path() + "/key.pem"});
  testsupport::TempDir pictures;
  ASSERT_TRUE(demo::writeVideoThumbnail(pictures.path() + "/VEGG3.jpg", "VEGG3"));
  stills.serveFolder("/videos/thumbs/", pictures.path());
  MenuAppOptions o;
  o.content.stillsHost = "127.0.0.1:" + std::to_string(stills.port());
  // The app's usual server cannot be reached, so the picture can only have come from the separate
  // stills host.
  Settings s = testsupport::unreachableServerSettings();
  s.trustedCertificates = tls.path() + "/cert.pem";
  MenuApp app(o, s);
  select("en_video", "Songs", "Music");
  ASSERT_TRUE(app.open("scenes.categorySelect"));
  CategorySelectScene* g = grid(app);
  ASSERT_FALSE(g->tiles().empty());
  const auto& monday = g->tiles().front();
  ASSERT_EQ(monday.row.categoryCode, "VEGG3");
  // The count is taken before the download ends. Afterwards it must be one higher, which shows
  // that the still was added and the placeholder kept.
  const int before = monday.group->numChildren();
  const std::string still = app.documents() + "/assets/img/videos/VEGG3.jpg";
  ASSERT_TRUE(app.runUntil([&] { return eng::files::isFile(still); }, 20000));
  // The file appears on disk first; the app then needs some time to lay it over the tile.
  app.advance(100);
  EXPECT_EQ(monday.group->numChildren(), before + 1);
  EXPECT_EQ(stills.countFor("/videos/thumbs/VEGG3.jpg"), 1u);
}

// The Stories and Songs grids on a wide window: the back button stands clear
// of the first cover, each cover keeps to its own tile on the screen, and the
// grid scrolls far enough to show the last title whole.
TEST(CategoryGrid, BookAndVideoGridsFitAWideScreen) {
  struct Case {
    const char* course;
    const char* subject;
  };
  for (const Case& c : {Case{"en_book", "Story Time"}, Case{"en_video", "Music"}}) {
    SCOPED_TRACE(c.course);
    MenuAppOptions o;
    o.pixelWidth = 1280;
    o.pixelHeight = 800;
    MenuApp app(o);
    // Square covers on the device, wider than a tile at their height.
    if (std::string(c.course) == "en_book") {
      // The covers are written under the names the app looks for, before the scene opens, so they
      // count as already downloaded.
      for (const auto& row : appServices().ctx.questionService->getCourseCategories(c.course, std::string(c.subject))) {
        const std::string id = utils::getBookIDFromCode(row.categoryCode, false);
        ASSERT_TRUE(
            fixtures::writePng(app.documents() + "/" + fillTemplate(constants().docPath.bookThumbnail, id),
                               400, 400, 0x80c0e0ffu));
      }
    }
    select(c.course, c.subject, c.subject);
    ASSERT_TRUE(app.open("scenes.categorySelect"));
    app.advance(1000);  // the thumbnails laid over the placeholders
    CategorySelectScene* g = grid(app);
    ASSERT_GE(g->tiles().size(), 3u);
    const auto& sc = constants().viewDefs.screen;
    const eng::Bounds back = app.find("categorySelect.back")->contentBounds();
    // The comparisons are strict, so boxes that merely touch do not overlap: x from 0 to 10 and
    // from 10 to 20 are apart.
    const auto overlap = [](const eng::Bounds& a, const eng::Bounds& b) {
      return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
    };
    std::vector<eng::Bounds> covers;
    for (const auto& t : g->tiles()) {
      ASSERT_NE(t.picture, nullptr);
      // A cover's box starts with the picture and grows by the tile's unnamed parts, which takes
      // in anything laid over it. Other named parts are left out.
      eng::Bounds b = t.picture->contentBounds();
      for (const auto& part : t.group->children())
        if (part->name.empty() || part.get() == t.picture) b.include(part->contentBounds());
      covers.push_back(b);
    }
    EXPECT_FALSE(overlap(back, covers.front()));
    for (size_t i = 0; i < covers.size(); ++i) {
      EXPECT_GE(covers[i].xMin, static_cast<float>(sc.originX)) << i;
      EXPECT_LE(covers[i].xMax, static_cast<float>(sc.originX + sc.width)) << i;
      // Starting at i + 1 compares each pair once and never a cover with itself.
      for (size_t j = i + 1; j < covers.size(); ++j)
        EXPECT_FALSE(overlap(covers[i], covers[j])) << i << " " << j;
    }
    eng::ScrollView* view = g->scrollView();
    // Scrolls to the very end: with content 1500 high in a view of 600 the target is -900, which
    // puts the bottom of the content at the bottom of the view.
    view->scrollToPosition(std::nullopt, -(view->scrollHeight() - view->height()), 0);
    app.advance(100);
    const eng::Bounds last = g->tiles().back().group->contentBounds();
    EXPECT_LE(last.yMax, static_cast<float>(sc.originY + sc.height));
    app.shot(std::string("categorySelect.wide.") + c.course);
  }
}
