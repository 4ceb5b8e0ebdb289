#pragma once
// "scenes.categorySelect": every category of one course as a scrolling grid
// of tiles, three to a row, built in batches of 24, of which only those near
// the shown part are drawn. A released tile starts its activity outside the
// learning path.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/records.h"
#include "engine/Scenes.h"
#include "engine/Timers.h"
#include "lib/utils.h"

namespace eng {
class Group;
class ScrollView;
class Image;
}  // namespace eng
class PromptWindow;

class CategorySelectScene : public eng::Scene {
 public:
  static constexpr int batchSize = 24;

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  void goBack();

  // State, for tests.
  struct Tile {
    Category row;
    eng::Group* group = nullptr;
    eng::DisplayObject* picture = nullptr;  // takes the tap of a released row
    eng::Image* info = nullptr;
    PromptWindow* infoWindow = nullptr;
    std::vector<eng::Image*> stars;
  };
  const std::vector<Tile>& tiles() const { return tiles_; }
  const std::vector<Category>& rows() const { return rows_; }
  int batchesBuilt() const { return batches_; }
  size_t queuedThumbnails() const { return thumbTasks_.size(); }
  bool thumbnailsStarted() const { return thumbsStarted_; }
  eng::ScrollView* scrollView() const { return scroll_; }
  // The tiles of each batch in a group of their own, with its extent in the grid.
  struct Batch {
    eng::Group* group = nullptr;
    float top = 0, bottom = 0;
  };
  const std::vector<Batch>& batchGroups() const { return batchGroups_; }
  bool isInteractionEnabled = true;

 private:
  enum class Kind { Game, Video, Book };
  void createTopPanel();
  void createCategoryBtns(bool chained);
  void buildTile(const Category& row, int n);
  void showNearBatches();
  // The tile's steps; a face answers its picture's height.
  float addWidePicture(Tile& tile, const std::string& file);
  float addGameFace(Tile& tile, bool released);
  float addVideoFace(Tile& tile);
  float addBookFace(Tile& tile);
  void addInfo(Tile& tile, float bandTop);
  void addStars(Tile& tile, float bandTop);
  void tapTile(const Category& row);
  void leave();

  eng::Group* root_ = nullptr;
  eng::Group* topPanel_ = nullptr;
  eng::ScrollView* scroll_ = nullptr;
  Kind kind_ = Kind::Game;
  std::string course_;
  std::vector<Category> rows_;
  std::map<std::string, StatisticRecord> mastery_;
  std::vector<Tile> tiles_;
  int batches_ = 0;
  int colourIndex_ = 1;
  std::vector<utils::async::Task> thumbTasks_;
  std::shared_ptr<utils::async::SeriesHandle> thumbSeries_;
  bool thumbsStarted_ = false;
  bool leaving_ = false;
  int keyListener_ = 0;
  int frameListener_ = 0;
  std::vector<Batch> batchGroups_;
  static constexpr float bookCoverHeight = 350;
  void fitCover(eng::DisplayObject& cover) const;
  float barH_ = 0, tileW_ = 0, gap_ = 0, gridX_ = 0, tileH_ = 0, band_ = 50;
};

std::unique_ptr<eng::Scene> makeCategorySelectScene();
