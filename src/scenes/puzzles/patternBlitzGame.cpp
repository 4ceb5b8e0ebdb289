// "scenes.puzzles.patternBlitzGame": remember a shape of green cells and fill
// it in again; the shape grows with right answers.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "engine/Engine.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"
#include "scenes/app.h"

namespace {

// The name is passed to frameOptions as the scene's name.
constexpr const char* thisScene = "scenes.puzzles.patternBlitzGame";
constexpr int side = 6, cellCount = side * side;
// firstLevel and lastLevel bound level_. A shape has one cell more than its level, so shapes run
// from 4 to 9 cells.
constexpr int firstLevel = 3, lastLevel = 8, rightToWin = 6, wrongToLose = 3;
constexpr double answerMs = 10000;

// A round goes through nextQuestion, genPattern, prepTimeStart, the taps and submitAnswer, which
// starts the next round once its mark has faded. shape_ holds the cells to remember and answer_
// the cells filled in; both use the same index from 1 as squares_.
class PatternBlitzGame : public GameFrame {
 public:
  PatternBlitzGame() : GameFrame(frame()) {}

  // frameOptions turns the 0 seconds into an empty time limit; nextQuestion ends the game by
  // counting answers instead.
  static GameFrameOptions frame() { return puzzles::frameOptions(thisScene, "patternBlitz", 60, 0, 0); }

  // Cells from 1, row by row.
  static int getIdxFromRowAndColIdx(int row, int col) { return side * (row - 1) + col; }
  // Inverse of getIdxFromRowAndColIdx. Index 6 gives row (6 + 5) / 6 = 1 and column 1 + 5 % 6 = 6;
  // index 7 gives row 2, column 1.
  static std::pair<int, int> getRowAndColIdxFromArrIdx(int idx) {
    return {(idx + side - 1) / side, 1 + (idx - 1) % side};
  }

 protected:
  void buildGame(eng::Group& game) override;
  void startPlay() override { nextQuestion(std::nullopt); }
  void onEnd() override { accepting_ = false; }

 private:
  void nextQuestion(std::optional<bool> lastRight);
  void prepTimeStart();
  void submitAnswer();
  void genPattern();
  void tapCell(int idx);
  bool isRowColIdxFree(int row, int col, const std::vector<int>& excluded) const;
  std::vector<int> getFreeNeighbourNodes(int idx, const std::vector<int>& excluded) const;
  // Half a second more per level: 4000 ms at level 3, 6500 ms at level 8.
  double memoriseMs() const { return 4000 + (level_ - firstLevel) * 500.0; }

  std::array<bool, cellCount + 1> shape_{}, answer_{};  // index 0 unused
  int level_ = firstLevel;
  // True only from the end of the learning time until the answer is submitted or the game ends;
  // otherwise taps on cells and on the submit button do nothing.
  bool accepting_ = false;
  double answerStart_ = 0;
  float cell_ = 0;
  eng::Group* game_ = nullptr;
  eng::Group* grid_ = nullptr;
  eng::Group* drawing_ = nullptr;
  std::array<eng::Rect*, cellCount + 1> squares_{};
  eng::Text* prompt_ = nullptr;
  eng::DisplayObject* submit_ = nullptr;
  eng::DisplayObject* rightMark_ = nullptr;
  eng::DisplayObject* wrongMark_ = nullptr;
  std::vector<eng::DisplayObject*> crosses_;
  eng::Rect* timeBar_ = nullptr;
};

void PatternBlitzGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  game_ = &game;
  game.alpha = 0;
  const float gridSide = static_cast<float>(0.8 * sc.height);
  cell_ = gridSide / side;
  grid_ = puzzles::addBoard(game, gridSide, side, "patternBlitz.grid");
  for (int idx = 1; idx <= cellCount; ++idx) {
    const auto [row, col] = getRowAndColIdxFromArrIdx(idx);
    const float cx = (static_cast<float>(col) - 0.5f) * cell_, cy = (static_cast<float>(row) - 0.5f) * cell_;
    auto* sq = grid_->add<eng::Rect>(cell_ - 5, cell_ - 5);
    sq->setPosition(cx, cy);
    sq->isVisible = false;
    sq->setScale(0.0001f);
    sq->name = "patternBlitz.square";
    squares_[static_cast<size_t>(idx)] = sq;
    // The visible square is hidden until chosen and 5 units smaller than its cell, so a separate
    // invisible rectangle of the full cell size takes the touches.
    auto* hit = grid_->add<eng::Rect>(cell_, cell_);
    hit->setPosition(cx, cy);
    hit->isVisible = false;
    hit->isHitTestable = true;
    hit->name = "patternBlitz.cell" + std::to_string(idx);
    puzzles::onTouchBegan({hit}, [this, idx](const eng::TouchEvent&) {
      if (accepting_) tapCell(idx);
    });
  }
  drawing_ = grid_->add<eng::Group>();
  drawing_->name = "patternBlitz.shape";

  // The prompt, the submit button and both marks share one spot, midway between the grid and the
  // time bar; the 12 units leave room for the bar, which is 10 high.
  const float belowGrid = grid_->y + gridSide + 10;
  const float promptY = (belowGrid + static_cast<float>(sc.originY + sc.height) - 12) / 2;
  prompt_ = game.add<eng::Text>("Learn the pattern", puzzles::bold(60));
  prompt_->setPosition(static_cast<float>(sc.originX + sc.width / 2), promptY);
  prompt_->name = "patternBlitz.prompt";
  submit_ = game.insert(puzzles::image(c.assetsDir.general, "submit-btn.png", 260, 90));
  submit_->setPosition(prompt_->x, promptY);
  submit_->isVisible = false;
  submit_->name = "patternBlitz.submit";
  puzzles::onTouchBegan({submit_}, [this](const eng::TouchEvent&) {
    if (accepting_) submitAnswer();
  });
  for (auto [file, slot] :
       {std::pair{"answer_check.png", &rightMark_}, std::pair{"answer_cross.png", &wrongMark_}}) {
    *slot = game.insert(puzzles::image(c.assetsDir.game, file, 60, 60));
    (*slot)->setPosition(prompt_->x, promptY);
    (*slot)->alpha = 0;
  }
  // The crosses run down from the top right corner and stay hidden until submitAnswer shows one
  // per wrong answer.
  float y = static_cast<float>(sc.originY + 10);
  for (int i = 0; i < wrongToLose; ++i) {
    auto img = puzzles::image(c.assetsDir.game, "answer_cross.png", 60, 60);
    img->anchorX = 1;
    img->anchorY = 0;
    img->setPosition(static_cast<float>(sc.originX + sc.width - 10), y);
    y += img->height() + 10;
    img->isVisible = false;
    img->name = "patternBlitz.life";
    crosses_.push_back(game.insert(std::move(img)));
  }
  timeBar_ = game.add<eng::Rect>(static_cast<float>(sc.width / 2), 10);
  timeBar_->setFillColor(eng::Color::rgb(1, 0.9f, 0.1f));
  timeBar_->anchorY = 1;
  timeBar_->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                        static_cast<float>(sc.originY + sc.height));
  timeBar_->name = "patternBlitz.timeBar";
}

// The range check must come before the index is built: row 1, column 7 would otherwise give index
// 7, which is row 2, column 1.
bool PatternBlitzGame::isRowColIdxFree(int row, int col, const std::vector<int>& excluded) const {
  if (row < 1 || row > side || col < 1 || col > side) return false;
  const int idx = getIdxFromRowAndColIdx(row, col);
  return !shape_[static_cast<size_t>(idx)] &&
         std::find(excluded.begin(), excluded.end(), idx) == excluded.end();
}

// Looks up, down, left and right, not diagonally. On an empty grid index 1 gives {7, 2}, as the
// other two fall outside.
std::vector<int> PatternBlitzGame::getFreeNeighbourNodes(int idx, const std::vector<int>& excluded) const {
  const auto [row, col] = getRowAndColIdxFromArrIdx(idx);
  std::vector<int> out;
  for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    if (isRowColIdxFree(row + dr, col + dc, excluded))
      out.push_back(getIdxFromRowAndColIdx(row + dr, col + dc));
  return out;
}

void PatternBlitzGame::genPattern() {
  eng::Random& rnd = app().rng();
  drawing_->removeAll();
  for (int idx = 1; idx <= cellCount; ++idx) {
    eng::Rect* sq = squares_[static_cast<size_t>(idx)];
    // A grow or shrink from a late tap may still be running and would go on changing the square
    // reset here.
    eng::engine().transitions().cancel(sq);
    sq->isVisible = false;
    sq->setScale(0.0001f);
  }
  shape_.fill(false);
  answer_.fill(false);
  // One of the four centre cells.
  const int start =
      getIdxFromRowAndColIdx(static_cast<int>(2 + rnd.range(1, 2)), static_cast<int>(2 + rnd.range(1, 2)));
  // The frontier holds free cells that touch the shape, without duplicates, so a pick always joins
  // the shape and adds exactly one new cell.
  std::vector<int> frontier = getFreeNeighbourNodes(start, {});
  shape_[static_cast<size_t>(start)] = true;
  int cells = 1;
  // cells already counts the start cell, so level 3 stops at 4 cells.
  while (cells <= level_ && !frontier.empty()) {
    const size_t pick = static_cast<size_t>(rnd.range(0, static_cast<int64_t>(frontier.size()) - 1));
    const int idx = frontier[pick];
    shape_[static_cast<size_t>(idx)] = true;
    ++cells;
    frontier.erase(frontier.begin() + static_cast<std::ptrdiff_t>(pick));
    // Passing the frontier as excluded keeps a cell that touches two shape cells from being
    // listed, and later counted, twice.
    for (int n : getFreeNeighbourNodes(idx, frontier)) frontier.push_back(n);
  }
  for (int idx = 1; idx <= cellCount; ++idx) {
    if (!shape_[static_cast<size_t>(idx)]) continue;
    const auto [row, col] = getRowAndColIdxFromArrIdx(idx);
    auto* g = drawing_->add<eng::Rect>(cell_ - 5, cell_ - 5);
    g->setFillColor(eng::Color::rgb(0.2f, 0.8f, 0.286f));
    g->setPosition((static_cast<float>(col) - 0.5f) * cell_, (static_cast<float>(row) - 0.5f) * cell_);
  }
  // A wrong answer fades this group to 0, so its opacity has to be restored for the new shape.
  drawing_->alpha = 1;
  drawing_->isVisible = true;
}

// Runs the learning phase, during which the time bar shrinks, and then opens the answering phase.
void PatternBlitzGame::prepTimeStart() {
  prompt_->setText("Learn the pattern");
  prompt_->isVisible = true;
  eng::Transitions& t = eng::engine().transitions();
  t.cancel(timeBar_);
  timeBar_->xScale = 1;
  t.to(timeBar_, eng::TransitionParams().xScale(0.0001f).ms(memoriseMs()));
  after(memoriseMs(), [this] {
    // After 10 seconds the cells filled in so far are judged as they are. The timer has a name so
    // that submitAnswer can cancel it.
    after("answer", answerMs, [this] { submitAnswer(); });
    answerStart_ = now();
    prompt_->setText("Repeat the pattern");
    drawing_->isVisible = false;
    accepting_ = true;
  });
}

// Toggles one cell of answer_. The first tap of a round also swaps the prompt for the submit
// button, which sits in the same place.
void PatternBlitzGame::tapCell(int idx) {
  eng::Rect* sq = squares_[static_cast<size_t>(idx)];
  eng::Transitions& t = eng::engine().transitions();
  // Stops a shrink that is still running, since its end would hide a square that this tap fills
  // again.
  t.cancel(sq);
  submit_->isVisible = true;
  prompt_->isVisible = false;
  const bool fill = !answer_[static_cast<size_t>(idx)];
  answer_[static_cast<size_t>(idx)] = fill;
  if (fill) {
    sq->isVisible = true;
    t.to(sq, eng::TransitionParams().scale(1).ms(200));
  } else {
    t.to(sq, eng::TransitionParams().scale(0.0001f).ms(200).then(
                 eng::guarded(sq->token(), [sq] { sq->isVisible = false; })));
  }
}

void PatternBlitzGame::submitAnswer() {
  prompt_->isVisible = false;
  // Needed when the player submits by hand, or the timer could submit a second time.
  cancelTimer("answer");
  accepting_ = false;
  submit_->isVisible = false;
  const bool right = shape_ == answer_;
  // The level serves as the question id and is read before nextQuestion changes it.
  answers().addAnswer(puzzles::questionRow(level_), right, std::floor(now() - answerStart_));
  showScore(answers().correctAnswers());
  auto next = guard([this, right] { nextQuestion(right); });
  if (right) {
    playSound(correctSnd);
    puzzles::flashMark(*rightMark_, rightMark_->x, rightMark_->y, 200, next);
    return;
  }
  // lost counts from 1, so the first wrong answer shows crosses_[0], the top one.
  const size_t lost = static_cast<size_t>(answers().incorrectAnswers());
  if (lost >= 1 && lost <= crosses_.size()) crosses_[lost - 1]->isVisible = true;
  playSound(incorrectSnd);
  // Lays the true shape over the player's squares. Its 700 ms fade ends before the 800 ms mark,
  // whose end leads to the next shape being built in this same group.
  drawing_->isVisible = true;
  drawing_->alpha = 1;
  drawing_->toFront();
  eng::engine().transitions().to(drawing_, eng::TransitionParams().alpha(0).ms(700));
  puzzles::flashMark(*wrongMark_, wrongMark_->x, wrongMark_->y, 800, next);
}

// The limits are tested before the level moves. Six right answers in a row play levels 3, 4, 5, 6,
// 7 and 8 and then end the game.
void PatternBlitzGame::nextQuestion(std::optional<bool> lastRight) {
  if (lastRight &&
      (answers().correctAnswers() >= rightToWin || answers().incorrectAnswers() >= wrongToLose)) {
    endGame(std::floor(playMs() / 1000), *lastRight);
    return;
  }
  level_ = puzzles::stepLevel(level_, lastRight, firstLevel, lastLevel);
  genPattern();
  prepTimeStart();
}

}  // namespace

std::unique_ptr<eng::Scene> makePatternBlitzGame() { return std::make_unique<PatternBlitzGame>(); }
