/*
 * Turns the selected course into tiles in two stages. create() reads the course, works out the
 * kind of tile and the grid's measures, and builds the first batch at once, because that batch
 * fixes the row height the scroll range is computed from. After show(), a timer chain adds the
 * remaining batches, and when no rows are left the queued thumbnail downloads run one after
 * another. The kind decides each tile's face and the height of the strip under it. leave() raises
 * leaving_, which stops the chain, the taps and the late thumbnails before another scene is asked
 * for.
 */
#include "scenes/categorySelect.h"

#include <algorithm>
#include <cmath>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/AutopilotService.h"
#include "classes/Loader.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/MenuButton.h"
#include "components/PromptWindow.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/ScrollView.h"
#include "components/menuHelpers.h"

namespace {

const char* const self = "scenes.categorySelect";
// Six entries, matching the modulo in addGameFace; a card added here needs that number changed
// too.
const char* const colours[] = {"btn-read.png",   "btn-blue.png", "btn-green.png",
                               "btn-orange.png", "btn-pink.png", "btn-teal.png"};

std::unique_ptr<eng::Image> menuPicture(const std::string& file) {
  return eng::Image::load(app().resourcePath(constants().assetsDir.menu + file));
}

}  // namespace

// The order matters: createTopPanel sets barH_, which the scroll view's height and position need,
// and the scroll view must exist before a batch can be added to it.
void CategorySelectScene::create(eng::Group& view) {
  const auto& sc = constants().viewDefs.screen;
  PersistentData& sel = app().persistentData->sub(state::selectedCategory);
  course_ = sel.text("course");
  kind_ = course_ == "en_video" ? Kind::Video : course_ == "en_book" ? Kind::Book : Kind::Game;
  // A book or a video is likely next: its web view starts now, hidden.
  if (kind_ != Kind::Game) eng::engine().webViews().prepare();
  root_ = view.add<eng::Group>();
  root_->name = "categorySelect";
  createTopPanel();

  // A subject narrows the rows for books and videos; for games it stays unset.
  std::optional<std::string> subject;
  if (kind_ != Kind::Game) subject = sel.text("subject");
  rows_ = app().questionService->getCourseCategories(course_, subject);
  for (const StatisticRecord& s : app().userDataService->getStatisticCourse(course_)) mastery_[s.category] = s;

  // Three tiles and two gaps fill 90% of the width. On a 960 by 640 screen W is 864, a gap is 32,
  // a tile is (864 - 64) / 3, about 267, and the grid starts at x 48.
  const float W = 0.9f * static_cast<float>(sc.width);
  gap_ = 0.05f * static_cast<float>(sc.height);
  tileW_ = (W - 0.1f * static_cast<float>(sc.height)) / 3;
  gridX_ = (static_cast<float>(sc.width) - W) / 2;
  // The strip under a game's picture holds the info mark and the stars; the other kinds have no
  // stars and need little room.
  band_ = kind_ == Kind::Game ? 50.f : 10.f;

  eng::ScrollViewOptions o;
  o.width = static_cast<float>(sc.width);
  o.height = static_cast<float>(sc.height) - barH_;
  o.horizontalScrollDisabled = true;
  scroll_ = root_->add<eng::ScrollView>(o);
  scroll_->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY) + barH_);
  scroll_->name = "categorySelect.grid";

  // Unchained, so no timer runs before the scene is shown. The first tile built sets tileH_, which
  // the scroll height below depends on.
  createCategoryBtns(false);
  // Dividing by 3.0 keeps the fraction for ceil: 7 rows give 2.33 and so 3 grid rows. An empty
  // course gives 0 and a scroll height of 20.
  const int gridRows = static_cast<int>(std::ceil(rows_.size() / 3.0));
  scroll_->setScrollHeight(gridRows * (tileH_ + band_ + gap_) + 20);
  // The panel was added before the scroll view, so it has to be raised above it.
  topPanel_->toFront();
  showNearBatches();
  frameListener_ = eng::engine().addFrameListener([this] { showNearBatches(); }, token());
  loaded = true;
}

// Sets barH_, the height kept free above the grid. With a view port 640 high a game's bar takes
// 96. The other kinds have no bar: their back button has a side of 76, and barH_ becomes 10 + 76 +
// 6 - 20 = 72, or stays 0 if the button could not be made.
void CategorySelectScene::createTopPanel() {
  const auto& sc = constants().viewDefs.screen;
  const float sx = static_cast<float>(sc.originX), sy = static_cast<float>(sc.originY);
  topPanel_ = root_->add<eng::Group>();
  topPanel_->name = "categorySelect.topPanel";
  const float H = kind_ == Kind::Game ? 0.15f * static_cast<float>(constants().viewDefs.viewPort.height) : 0;
  barH_ = H;
  if (kind_ == Kind::Game) {
    if (auto bar = menuPicture("bg-bar.png")) {
      bar->anchorX = bar->anchorY = 0;
      utils::scaleDispObjToSizes(*bar, 1.25 * H, sc.width);
      bar->setPosition(sx, sy);
      topPanel_->insert(std::move(bar));
    }
    auto* title = topPanel_->add<eng::Text>(app().persistentData->sub(state::selectedCategory).text("courseTitle"),
                                            menu::boldStyle(60));
    title->setPosition(sx + static_cast<float>(sc.width) / 2, sy + H / 2);
    title->name = "categorySelect.title";
  }
  MenuButton::Options b;
  // The life token is tested before any member is read, so a callback that outlives the scene does
  // nothing.
  b.clickCB = [this, alive = token()] {
    if (!alive.expired() && isInteractionEnabled) goBack();
  };
  b.btnOptions.defaultFile = app().resourcePath(constants().assetsDir.general + "back.png");
  auto back = MenuButton::create(b);
  if (back) {
    const float side = kind_ == Kind::Game ? H - 20 : 0.15f * static_cast<float>(constants().viewDefs.viewPort.height) - 20;
    utils::scaleDispObjByHeight(*back, side);
    back->setPosition(sx + 10, sy + 10);
    // Without a bar the grid's first row starts just under the back button,
    // not beneath it (the grid keeps its 20 units above the first row).
    if (kind_ != Kind::Game) barH_ = std::max(0.f, 10 + side + 6 - 20);
    back->name = "categorySelect.back";
    topPanel_->insert(std::move(back));
  }
}

// Builds one batch per call and, when chained, sets the timer for the next. With 50 rows the calls
// build tiles 1 to 24, 25 to 48 and 49 to 50; a fourth finds first at 72, past the end, and starts
// the thumbnails instead.
void CategorySelectScene::createCategoryBtns(bool chained) {
  if (leaving_) return;
  const size_t first = static_cast<size_t>(batches_) * batchSize;
  if (first >= rows_.size()) {
    // show() can start the chain again after the rows have run out; the flag keeps the downloads
    // from being started twice.
    if (!thumbTasks_.empty() && !thumbsStarted_) {
      thumbsStarted_ = true;
      thumbSeries_ = utils::async::series(thumbTasks_);
    }
    return;
  }
  ++batches_;
  const size_t last = std::min(rows_.size(), first + batchSize);
  Batch batch;
  batch.group = scroll_->content().add<eng::Group>();
  batch.group->name = "categorySelect.batch" + std::to_string(batches_);
  // Pushed before the tiles are built, because buildTile adds to batchGroups_.back(). The vector
  // holds a copy, so the extent is written to back() below and not to the local batch.
  batchGroups_.push_back(batch);
  for (size_t i = first; i < last && !leaving_; ++i) buildTile(rows_[i], static_cast<int>(i) + 1);
  const eng::Bounds box = batch.group->localBounds();
  batchGroups_.back().top = box.yMin;
  batchGroups_.back().bottom = box.yMax;
  // Run here as well as on each frame, so a batch that lies far down is hidden as soon as it is
  // built.
  showNearBatches();
  if (batches_ == 1) topPanel_->toFront();
  // One batch a frame: with the far batches hidden, a long course fills in
  // a second instead of half a second a batch (21 s for a thousand tiles).
  if (chained)
    after("nextBatch", 1000.0 / 60, [this] { createCategoryBtns(true); });
}

// Only the batches within a view's height of the shown part are visible, so
// that a frame's drawing and change check cost the same for any number of tiles.
void CategorySelectScene::showNearBatches() {
  // The content's y falls below 0 as the grid scrolls down. With a view 500 high and y at -1200,
  // the kept range is 700 to 2200: the shown 1200 to 1700 and 500 on either side. A batch that
  // merely overlaps the range stays visible.
  if (!scroll_) return;
  const float margin = scroll_->viewHeight();
  const float top = -scroll_->getContentPosition().y - margin;
  const float bottom = top + scroll_->viewHeight() + 2 * margin;
  for (const Batch& b : batchGroups_) {
    const bool near = b.bottom >= top && b.top <= bottom;
    // Written only on a change, as this runs every frame.
    if (b.group->isVisible != near) b.group->isVisible = near;
  }
}

// 350 units high, or narrower where that would be wider than the tile and
// run under the next cover.
void CategorySelectScene::fitCover(eng::DisplayObject& cover) const {
  utils::scaleDispObjByMinSide(cover, bookCoverHeight, tileW_);
}

// Builds the tile for the row at grid place n, counted from 1. The face comes first since it
// answers the picture's height and may set tileH_, both of which the strip and the final position
// use.
void CategorySelectScene::buildTile(const Category& row, int n) {
  Tile tile;
  tile.row = row;
  auto* g = batchGroups_.back().group->add<eng::Group>();
  g->name = "categorySelect.tile." + row.categoryCode;
  tile.group = g;
  // A row without a released value counts as not released, and its picture gets no tap listener.
  const bool released = row.released.value_or(0) == 1;
  const float picH = kind_ == Kind::Game    ? addGameFace(tile, released)
                     : kind_ == Kind::Video ? addVideoFace(tile)
                                            : addBookFace(tile);
  // Games share one strip height taken from tileH_, a tenth of the picture above its lower edge; a
  // book or video has its strip directly below its own picture.
  const float bandTop = kind_ == Kind::Game ? tileH_ : picH;
  addInfo(tile, bandTop);
  if (kind_ == Kind::Game) addStars(tile, bandTop);

  if (released && tile.picture) {
    // The listener keeps its own copy of the row, so it does not depend on the caller's reference.
    const Category r = row;
    tile.picture->addTapListener([this, r](eng::TapEvent&) {
      if (isInteractionEnabled && !leaving_) tapTile(r);
      return true;
    });
  }
  ++colourIndex_;
  // For n = 5 this gives column 1 and row 1, the middle of the second line.
  const int col = (n - 1) % 3, rowIdx = (n - 1) / 3;
  g->setPosition(gridX_ + col * (tileW_ + gap_), 20 + rowIdx * (tileH_ + band_ + gap_));
  tiles_.push_back(tile);
}

// The tile's picture across its width, from its top left; answers its height.
float CategorySelectScene::addWidePicture(Tile& tile, const std::string& file) {
  // When the picture cannot be loaded the height is 0 and tile.picture stays null, so the tile
  // takes no tap.
  auto img = menuPicture(file);
  if (!img) return 0;
  img->anchorX = img->anchorY = 0;
  utils::scaleDispObjByWidth(*img, tileW_);
  const float h = img->height() * img->yScale;
  tile.picture = tile.group->insert(std::move(img));
  return h;
}

// A game: its coloured card with the title, marked when not released yet.
float CategorySelectScene::addGameFace(Tile& tile, bool released) {
  const Category& row = tile.row;
  eng::Group* g = tile.group;
  // colourIndex_ starts at 1 and grows by one per tile, so the seventh tile has the first one's
  // colour again.
  const float picH = addWidePicture(tile, colours[(colourIndex_ - 1) % 6]);
  auto* title = g->add<eng::Text>(row.title.value_or(""), menu::boldStyle(60));
  utils::adjustFontSizeOfText(*title, 0.7 * tileW_, 0.5 * picH);
  title->setPosition(tileW_ / 2, picH / 2);
  if (!released) {
    if (auto soon = menuPicture("Coming-Soon.png")) {
      utils::scaleDispObjByMinSide(*soon, picH, tileW_);
      soon->setPosition(tileW_ / 2, picH / 2);
      soon->name = g->name + ".comingSoon";
      g->insert(std::move(soon));
    }
  }
  // The first tile with a height decides for the whole grid; later ones leave tileH_ alone so that
  // the rows stay evenly spaced.
  if (tileH_ == 0) tileH_ = 0.9f * picH;
  return picH;
}

// A video: a placeholder with the title below, and the still fetched later.
float CategorySelectScene::addVideoFace(Tile& tile) {
  const Category& row = tile.row;
  eng::Group* g = tile.group;
  const float picH = addWidePicture(tile, "video-placeholder.jpg");
  eng::TextStyle st = menu::boldStyle(20);
  st.wrapWidth = tileW_;
  auto* title = g->add<eng::Text>(row.title.value_or(""), st);
  // Anchored at its top, so a title wrapped over several lines grows downwards, away from the
  // picture.
  title->anchorY = 0;
  title->setPosition(tileW_ / 2, picH + 10);
  // Measured after the title is in, so the row height covers the first tile's picture and its
  // title.
  if (tileH_ == 0) tileH_ = g->localBounds().height();
  if (row.thumbnail) {
    // The still is fetched from its own address and stored under the code.
    const std::string code = row.categoryCode, address = *row.thumbnail;
    eng::Group* group = g;
    // Queued here and run after the last batch. The task must call next() on success and on
    // failure alike, or the series would stop at this tile.
    thumbTasks_.push_back([this, code, address, group, alive = token()](utils::async::Continuation next) {
      Loader::Extra extra;
      extra.categoryCode = code;
      app().loader->downloadFiles(
          address, Loader::AssetType::videoThumbnail,
          [this, code, group, alive, next](bool ok, int64_t) {
            if (ok && !alive.expired() && !leaving_) {
              const std::string path =
                  app().documentsPath(fillTemplate(constants().docPath.videoThumbnail, code));
              if (auto thumb = eng::Image::load(path)) {
                // The placeholder stays in the group and keeps the tap listener; the still gets
                // none of its own.
                thumb->anchorX = thumb->anchorY = 0;
                utils::scaleDispObjByWidth(*thumb, tileW_);
                group->insert(std::move(thumb), 1);
              }
            }
            next();
          },
          {}, false, extra);
    });
  }
  return picH;
}

// A book: a placeholder cover, and the cover fetched later.
float CategorySelectScene::addBookFace(Tile& tile) {
  const Category& row = tile.row;
  eng::Group* g = tile.group;
  float picH = 0;
  auto img = menuPicture("book-placeholder.jpg");
  if (img) {
    fitCover(*img);
    // The slot's fixed height, not the scaled cover's: a cover shrunk to the tile's width stands
    // centred in the same 350 units as its neighbours.
    picH = bookCoverHeight;
    img->setPosition(tileW_ / 2, picH / 2);
    tile.picture = g->insert(std::move(img));
  }
  if (tileH_ == 0) tileH_ = picH;
  const std::string code = row.categoryCode;
  eng::Group* group = g;
  // One flag picks both the asset type and the path read afterwards; the two must agree or the
  // stored file is not found.
  const bool hd = app().persistentData->isTrue(state::isTabletMode);
  thumbTasks_.push_back([this, code, group, hd, alive = token()](utils::async::Continuation next) {
    app().loader->downloadFiles(code, hd ? Loader::AssetType::bookThumbnailHD : Loader::AssetType::bookThumbnail,
                           [this, code, group, hd, alive, next](bool ok, int64_t) {
                             if (ok && !alive.expired() && !leaving_) {
                               const Constants::DocPath& d = constants().docPath;
                               // The download is asked for by category code, but the path is
                               // filled with the id drawn from that code.
                               const std::string id = utils::getBookIDFromCode(code, false);
                               const std::string path = app().documentsPath(
                                   fillTemplate(hd ? d.bookThumbnailHD : d.bookThumbnail, id));
                               if (auto thumb = eng::Image::load(path)) {
                                 fitCover(*thumb);
                                 thumb->setPosition(tileW_ / 2, bookCoverHeight / 2);
                                 group->insert(std::move(thumb), 1);
                               }
                             }
                             next();
                           });
  });
  return picH;
}

// The info mark with its window.
void CategorySelectScene::addInfo(Tile& tile, float bandTop) {
  const Category& row = tile.row;
  eng::Group* g = tile.group;
  if (auto info = menuPicture("info.png")) {
    utils::scaleDispObjByMinSide(*info, band_, 0.2 * tileW_);
    info->anchorX = 0;
    info->setPosition(0.05f * tileW_, bandTop + band_ / 2);
    info->name = g->name + ".info";
    tile.info = g->insert(std::move(info));
    if (!row.descriptor || row.course.value_or("") == "en_video") {
      tile.info->isVisible = false;
    } else {
      PromptWindow::Options o;
      o.headingText = row.title.value_or("");
      o.subText = *row.descriptor;
      // Closing hides the window and lets the grid answer again 100 ms later.
      auto holder = std::make_shared<PromptWindow*>(nullptr);
      // The callback is made before the window exists, so it reaches the window through the shared
      // holder, which is filled once the window is in the tree.
      o.closeBtnCB = [this, holder, alive = token()] {
        if (alive.expired() || !*holder) return;
        (*holder)->isVisible = false;
        after(100, [this] { isInteractionEnabled = true; });
      };
      // The window belongs to the root and not to the tile, so it neither scrolls with the grid
      // nor disappears with a hidden batch.
      PromptWindow* window = root_->insert(std::make_unique<PromptWindow>(o));
      *holder = window;
      window->name = g->name + ".infoWindow";
      tile.infoWindow = window;
      tile.info->addTapListener([this, window](eng::TapEvent&) {
        if (!isInteractionEnabled) return true;
        // While this is false, tiles, other info marks and the on-screen back button ignore taps.
        isInteractionEnabled = false;
        window->isVisible = true;
        window->toFront();
        return true;
      });
    }
  }
}

// Stars by mastery.
void CategorySelectScene::addStars(Tile& tile, float bandTop) {
  const Category& row = tile.row;
  eng::Group* g = tile.group;
  // A category without a statistic record gets three dimmed stars.
  auto it = mastery_.find(row.categoryCode);
  const int k =
      it == mastery_.end() ? 0 : utils::getStarsForMasteryLevel(static_cast<double>(it->second.masteryLevel));
  std::vector<std::unique_ptr<eng::Image>> stars;
  for (int s = 0; s < 3; ++s)
    if (auto st = menuPicture("star.png")) {
      utils::scaleDispObjByMinSide(*st, band_, 0.1 * tileW_);
      stars.push_back(std::move(st));
    }
  if (!stars.empty()) {
    const float sw = stars[0]->width() * stars[0]->xScale;
    // Three stars and two gaps of 10. For stars 40 wide on a tile 300 wide the row is 140, with
    // centres at 100, 150 and 200. With k = 2 the third star is dimmed.
    const float rowW = 3 * sw + 20;
    for (int s = 0; s < static_cast<int>(stars.size()); ++s) {
      stars[s]->setPosition(tileW_ / 2 - rowW / 2 + sw / 2 + s * (sw + 10), bandTop + band_ / 2);
      stars[s]->alpha = s < k ? 1.f : 0.4f;
      stars[s]->name = g->name + ".star" + std::to_string(s + 1);
      tile.stars.push_back(g->insert(std::move(stars[s])));
    }
  }
}

void CategorySelectScene::tapTile(const Category& row) {
  auto a = std::make_shared<Activity>();
  a->category = row;
  a->gameOverride = constants().gameOverride.Custom;
  // Called before the activity starts, so that downloads and the back key are already off when the
  // next scene takes over.
  leave();
  app().activityService->goToActivity(a, self);
}

// Stops what could still act on the scene. Zero in keyListener_ means none is registered, which
// lets destroy() repeat these steps without removing a listener twice.
void CategorySelectScene::leave() {
  leaving_ = true;
  if (thumbSeries_) thumbSeries_->cancel();
  if (keyListener_) eng::engine().input().removeKeyListener(keyListener_);
  keyListener_ = 0;
}

void CategorySelectScene::goBack() {
  // The button and the back key both lead here; the second of two quick presses ends at this line.
  if (leaving_) return;
  leave();
  app().sceneManager->gotoScene("scenes.mainMenu", self);
}

void CategorySelectScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  if (!keyListener_)
    keyListener_ = eng::engine().input().pushKeyListener([this, alive = token()](const eng::KeyEvent& k) {
      // Answering false leaves the key to others. A back key is consumed in every phase but acts
      // on "down" alone, so one press goes back once.
      if (alive.expired() || k.keyName != "back") return false;
      if (app().persistentData->isTrue(state::isScreenShiftedUp)) return false;
      if (k.phase == "down") goBack();
      return true;
    });
  isInteractionEnabled = true;
  // create() has built the first batch already, so this starts with the second.
  after("nextBatch", 100, [this] { createCategoryBtns(true); });
}

void CategorySelectScene::destroy() {
  // Removed here and not in leave(), so visibility keeps following the scroll position until the
  // scene goes.
  if (frameListener_) eng::engine().removeFrameListener(frameListener_);
  frameListener_ = 0;
  if (thumbSeries_) thumbSeries_->cancel();
  if (keyListener_) eng::engine().input().removeKeyListener(keyListener_);
  keyListener_ = 0;
}

std::unique_ptr<eng::Scene> makeCategorySelectScene() { return std::make_unique<CategorySelectScene>(); }
