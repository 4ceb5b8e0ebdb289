// "scenes.puzzles.arrowMoveGame": follow the arrows and tap where Bimbly ends up.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"
#include "scenes/app.h"

namespace {

constexpr const char* thisScene = "scenes.puzzles.arrowMoveGame";
// Rows and columns run from 1 to cells. maxMoves is both the highest level and the size of the
// arrow pool, so a route does not run out of arrows.
constexpr int cells = 5, maxMoves = 5;
constexpr double hintMs = 10000, blinkHalfMs = 750;

// One step on the grid, column first; dRow grows downwards.
struct Direction {
  int dCol, dRow;
  float rotation;  // of an arrow that points down at 0
};
// Positive turns go clockwise: the arrow pointing down, turned by 90, points left, which is column
// -1.
constexpr std::array<Direction, 8> directions = {{{0, -1, 180},
                                                  {0, 1, 0},
                                                  {-1, 0, 90},
                                                  {1, 0, -90},
                                                  {-1, -1, 135},
                                                  {1, -1, -135},
                                                  {-1, 1, 45},
                                                  {1, 1, -45}}};

// A grid place counted from 1. Braces take the row first, the other way round from Direction.
struct Cell {
  int row = 1, col = 1;
  bool operator==(const Cell&) const = default;
};

// A question runs from nextQuestion(), which lays out a route and opens the board, to
// triggerAnswer(), which closes it, scores the tap and asks for the next question after a mark has
// flashed. accepting_ is true only in between.
class ArrowMoveGame : public puzzles::ClockedQuestions {
 public:
  ArrowMoveGame() : ClockedQuestions(frame()) {}

  // Static, because the base constructor needs the options before this object's own members exist.
  static GameFrameOptions frame() {
    return puzzles::frameOptions(thisScene, "arrowMove", 55, 55, gameSeconds);
  }

  Cell target() const { return target_; }
  Cell start() const { return start_; }
  int moves() const { return moves_; }

 protected:
  void buildGame(eng::Group& game) override;
  void onEnd() override {
    accepting_ = false;
    stopHint();
  }

 private:
  void nextQuestion(std::optional<bool> lastRight) override;
  std::vector<eng::DisplayObject*> nextAnswerGrid();
  eng::DisplayObject* arrowFor(int dCol, int dRow);
  void triggerAnswer(Cell tapped);
  void stopHint();
  // The middle of a cell lies half a cell before its far edge: with cell_ at 80, column 3 is 2.5 *
  // 80 = 200 to the right of the grid's left edge.
  eng::Vec2 centreOf(Cell c) const {
    return {grid_->x + (static_cast<float>(c.col) - 0.5f) * cell_,
            grid_->y + (static_cast<float>(c.row) - 0.5f) * cell_};
  }

  eng::Group* game_ = nullptr;
  eng::Group* grid_ = nullptr;
  eng::Group* row_ = nullptr;
  eng::Text* question_ = nullptr;
  std::vector<std::pair<eng::DisplayObject*, bool>> pool_;  // arrow, in use
  eng::DisplayObject* host_ = nullptr;
  eng::DisplayObject* marker_ = nullptr;
  eng::DisplayObject* cross_ = nullptr;
  float cell_ = 0;
  int moves_ = 2;
  Cell start_, target_;
  double shownAt_ = 0;
  bool accepting_ = false;
};

void ArrowMoveGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  game_ = &game;
  game.alpha = 0;
  const float side = static_cast<float>(0.7 * sc.height);
  cell_ = side / cells;
  grid_ = puzzles::addBoard(game, side, cells, "arrowMove.grid");
  auto* area = grid_->add<eng::Rect>(side + 5, side + 5);
  area->anchorX = area->anchorY = 0;
  // Half of the extra 5 goes to each side, so the area reaches 2.5 beyond the board all round.
  area->setPosition(-2.5f, -2.5f);
  area->isVisible = false;
  area->isHitTestable = true;
  area->name = "arrowMove.hitArea";
  puzzles::onTouchBegan({area}, [this](const eng::TouchEvent& e) {
    eng::Vec2 p;
    if (!accepting_ || !grid_->contentToLocal(e.x, e.y, p)) return;
    // Rounding up turns a distance into a count from 1: with cell_ at 80, a p.x of 170 gives 2.125
    // and so column 3. The y part goes first, as Cell starts with its row.
    triggerAnswer({static_cast<int>(std::ceil(p.y / cell_)), static_cast<int>(std::ceil(p.x / cell_))});
  });

  question_ = game.add<eng::Text>("Where did Bimbly go after these moves?", puzzles::bold(45));
  question_->anchorY = 0;
  question_->name = "arrowMove.question";
  question_->setPosition(static_cast<float>(sc.originX + sc.width / 2), grid_->y + side + 10);
  utils::adjustFontSizeOfText(*question_, sc.width * 0.95, std::nullopt);

  for (int i = 0; i < maxMoves; ++i) {
    auto arrow = puzzles::image(c.assetsDir.game, "answer_down.png", 60, 60);
    arrow->isVisible = false;
    arrow->name = "arrowMove.arrow";
    pool_.emplace_back(game.insert(std::move(arrow)), false);
  }
  host_ = game.insert(puzzles::image(c.assetsDir.wobbet_stills, "Bimbly.png", 80, 100));
  utils::scaleDispObjByHeight(*host_, 0.9 * cell_, true);
  host_->name = "arrowMove.host";
  marker_ = game.insert(puzzles::image(c.assetsDir.wobbet_stills, "Bimbly.png", 80, 100));
  utils::scaleDispObjByMinSide(*marker_, 0.9 * cell_, 0.9 * cell_, true);
  // Hidden by alpha and not by isVisible, since the hint's blinking fades this same value.
  marker_->alpha = 0;
  marker_->name = "arrowMove.marker";
  cross_ = game.insert(puzzles::image(c.assetsDir.game, "answer_cross.png", 60, 60));
  utils::scaleDispObjByMinSide(*cross_, 0.9 * cell_, 0.9 * cell_, true);
  cross_->alpha = 0;
  cross_->name = "arrowMove.cross";
}

// Hands out the first unused arrow, turned to the direction, or null when the pool is used up.
// nextQuestion() frees them all again.
eng::DisplayObject* ArrowMoveGame::arrowFor(int dCol, int dRow) {
  for (auto& [arrow, inUse] : pool_) {
    if (inUse) continue;
    for (const Direction& d : directions)
      if (d.dCol == dCol && d.dRow == dRow) arrow->rotation = d.rotation;
    inUse = true;
    return arrow;
  }
  return nullptr;
}

// Walks moves_ random steps from a random start and ends on the target. The walk may cross its own
// path but not return to the start, so the answer is never the cell where the host stands.
std::vector<eng::DisplayObject*> ArrowMoveGame::nextAnswerGrid() {
  eng::Random& rnd = app().rng();
  start_ = {static_cast<int>(rnd.range(1, cells)), static_cast<int>(rnd.range(1, cells))};
  Cell at = start_;
  std::vector<eng::DisplayObject*> arrows;
  for (int m = 0; m < moves_; ++m) {
    std::vector<const Direction*> free;
    for (const Direction& d : directions) {
      const Cell next{at.row + d.dRow, at.col + d.dCol};
      if (next.row >= 1 && next.row <= cells && next.col >= 1 && next.col <= cells && !(next == start_))
        free.push_back(&d);
    }
    // There is always a choice: even a corner has three neighbours on the grid, and at most one of
    // them is the start.
    const Direction* d = free[static_cast<size_t>(rnd.range(0, static_cast<int64_t>(free.size()) - 1))];
    if (eng::DisplayObject* arrow = arrowFor(d->dCol, d->dRow)) arrows.push_back(arrow);
    at = {at.row + d->dRow, at.col + d->dCol};
  }
  target_ = at;
  return arrows;
}

void ArrowMoveGame::nextQuestion(std::optional<bool> lastRight) {
  shownAt_ = now();
  moves_ = puzzles::stepLevel(moves_, lastRight, 1, maxMoves);
  // The arrows go back to the game group before the old row is removed, or they would go with it.
  for (auto& [arrow, inUse] : pool_) {
    game_->insert(arrow);
    arrow->isVisible = false;
    inUse = false;
  }
  if (row_) row_->removeSelf();
  row_ = game_->add<eng::Group>();
  row_->name = "arrowMove.route";
  float x = 0;
  for (eng::DisplayObject* arrow : nextAnswerGrid()) {
    row_->insert(arrow);
    // With arrows 60 wide and a gap of 20, the centres fall at 30, 110 and 190.
    arrow->setPosition(x + arrow->width() / 2, 0);
    arrow->isVisible = true;
    x += arrow->width() + 20;
  }
  const auto& sc = puzzles::screen();
  const float top = question_->y + question_->height();
  const float room = static_cast<float>(sc.originY + sc.height) - top - 10;
  // The turned arrows reach beyond their images: fit what the row covers.
  const eng::Bounds b = row_->localBounds();
  // Only ever shrinks: a row 85 high with room for 68 gets a scale of 0.8.
  const float scale = b.height() > room ? room / b.height() : 1;
  row_->setScale(scale);
  // The bounds are in the row's unscaled units, hence the factor on each offset. The row's top
  // ends up 5 below the question, and a row that fills the room ends 5 above the screen's edge.
  row_->setPosition(static_cast<float>(sc.originX + sc.width / 2) - (b.xMin + b.xMax) / 2 * scale,
                    top + 5 - b.yMin * scale);

  const eng::Vec2 s = centreOf(start_);
  host_->setPosition(s.x, s.y);
  host_->toFront();
  accepting_ = true;
  after("hint", hintMs, [this] {
    const eng::Vec2 t = centreOf(target_);
    marker_->setPosition(t.x, t.y);
    marker_->alpha = 1;
    marker_->toFront();
    // Each tick fades towards the opposite end. Testing against 0.5 picks the right way even when
    // the last fade has not quite reached 0 or 1.
    every("blink", blinkHalfMs, [this] {
      eng::engine().transitions().to(
          marker_, eng::TransitionParams().alpha(marker_->alpha > 0.5f ? 0 : 1).ms(blinkHalfMs));
    });
  });
}

// The timers go before the transition, so that no tick can start a new fade after the cancel.
void ArrowMoveGame::stopHint() {
  cancelTimer("hint");
  cancelTimer("blink");
  eng::engine().transitions().cancel(marker_);
  marker_->alpha = 0;
}

void ArrowMoveGame::triggerAnswer(Cell tapped) {
  accepting_ = false;
  // Must come before the flashes below, which use marker_ again: it cancels that object's
  // transitions and sets its alpha to 0.
  stopHint();
  const bool right = tapped == target_;
  // Uses moves_ while it still belongs to this question; nextQuestion() may change the level.
  answers().addAnswer(puzzles::questionRow(moves_), right, now() - shownAt_);
  showScore(answers().playerScore());
  const eng::Vec2 at = centreOf(tapped);
  auto next = guard([this, right] { nextQuestion(right); });
  if (right) {
    playSound(correctSnd);
    puzzles::flashMark(*marker_, at.x, at.y, 300, next);
    return;
  }
  playSound(incorrectSnd);
  // Only the cross carries next. Two marks flash after a wrong answer, but one new question must
  // follow.
  puzzles::flashMark(*cross_, at.x, at.y, 1000, next);
  const eng::Vec2 t = centreOf(target_);
  puzzles::flashMark(*marker_, t.x, t.y, 800);
}

}  // namespace

std::unique_ptr<eng::Scene> makeArrowMoveGame() { return std::make_unique<ArrowMoveGame>(); }
