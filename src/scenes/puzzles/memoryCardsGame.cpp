// "scenes.puzzles.memoryCardsGame": turn two cards at a time and find every pair.
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "components/MemoryCardTile.h"
#include "engine/Engine.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"
#include "scenes/puzzles/puzzleScenes.h"

namespace {

constexpr const char* thisScene = "scenes.puzzles.memoryCardsGame";
constexpr int gameSeconds = 60;
// How long a wrong pair stays face up, and also how long taps are blocked after it.
constexpr double mismatchMs = 1200;

struct Level {
  int columns, rows;
};

// Taps arrive in picked, which gathers two cards in move_ and then compares their names. A match
// leaves both cards open and counts towards pairs_; a mismatch blocks taps until a timer has
// turned both back. The game ends through gameOver, either when found_ reaches pairs_ or when the
// clock runs out.
class MemoryCardsGame : public GameFrame {
 public:
  MemoryCardsGame() : GameFrame(frame()) {}

  static GameFrameOptions frame() {
    return puzzles::frameOptions(thisScene, "memoryCards", 60, 64, gameSeconds);
  }

  int level() const { return level_; }

 protected:
  void buildGame(eng::Group& game) override;
  // The cards stay hidden during the intro; they accept taps only from startPlay on.
  void introEnded() override { grid_->isVisible = true; }
  void startPlay() override {
    startClock(gameSeconds);
    canTap_ = true;
  }
  void timeUp() override { gameOver(true); }
  void onEnd() override {
    canTap_ = false;
    if (cheer_) eng::engine().transitions().cancel(cheer_);
  }

 private:
  std::vector<std::string> drawDeck(int pairs);
  void picked(MemoryCardTile* card);
  void showCheer();
  // Whole seconds are stored: 42,900 ms of play counts as 42. Finding all pairs counts as a win,
  // running out of time does not.
  void gameOver(bool timedOut) { endGame(std::floor(playMs() / 1000), !timedOut); }

  int level_ = 1, pairs_ = 0, found_ = 0;
  // Cards turned in the current move, owned by grid_. It is emptied as soon as the second card is
  // in.
  std::vector<MemoryCardTile*> move_;
  double firstTurnedAt_ = 0;
  bool canTap_ = false;
  eng::Group* grid_ = nullptr;
  eng::DisplayObject* cheers_[2] = {nullptr, nullptr};
  eng::DisplayObject* cheer_ = nullptr;
};

// Chooses one of three themes with equal chance and returns two shuffled copies of its names. The
// theme needs at least as many names as pairs; letters and numbers have 26 and 10, and wobbetList
// must hold six for the largest level.
std::vector<std::string> MemoryCardsGame::drawDeck(int pairs) {
  eng::Random& rnd = app().rng();
  std::vector<std::string> set;
  switch (rnd.range(1, 3)) {
    case 1:
      set = constants().wobbetList;
      break;
    case 2:
      for (char ch = 'a'; ch <= 'z'; ++ch) set.emplace_back(1, ch);
      break;
    default:
      for (int n = 1; n <= 10; ++n) set.push_back(std::to_string(n));
  }
  rnd.shuffle(set);
  // Shuffling first makes the leading names a random choice. With four pairs and 7, 2, 10, 5 in
  // front, the deck holds these four twice before its own shuffle.
  std::vector<std::string> deck(set.begin(), set.begin() + pairs);
  deck.insert(deck.end(), set.begin(), set.begin() + pairs);
  rnd.shuffle(deck);
  return deck;
}

void MemoryCardsGame::buildGame(eng::Group& game) {
  const std::string tmpl = app().persistentData->sub(state::selectedGame).text("template");
  // The level is the second character of the template: '2' gives 2, and '9' is limited to 3. A
  // shorter text gives level 1.
  level_ = tmpl.size() > 1 ? std::clamp(tmpl[1] - '0', 1, 3) : 1;
  // 8, 10 and 12 cards, so 4, 5 and 6 pairs. A new layout needs an even number of cards, or one
  // place stays empty.
  static constexpr Level levels[] = {{4, 2}, {5, 2}, {4, 3}};
  const Level lv = levels[level_ - 1];
  pairs_ = lv.columns * lv.rows / 2;

  grid_ = game.add<eng::Group>();
  grid_->name = "memoryCards.grid";
  grid_->isVisible = false;
  const std::vector<std::string> deck = drawDeck(pairs_);
  float cardW = 0, cardH = 0;
  for (size_t i = 0; i < deck.size(); ++i) {
    auto* card = grid_->insert(std::make_unique<MemoryCardTile>(deck[i]));
    // The size left over from the last card serves for the whole grid, so all cards must be
    // equally large.
    cardW = card->back->width();
    cardH = card->back->height();
    // Column by column, each column from the top; the cards touch.
    const int col = static_cast<int>(i) / lv.rows, row = static_cast<int>(i) % lv.rows;
    card->setPosition((static_cast<float>(col) + 0.5f) * cardW, (static_cast<float>(row) + 0.5f) * cardH);
    puzzles::onTouchBegan({card->face, card->back}, [this, card](const eng::TouchEvent&) { picked(card); });
  }
  const auto& sc = puzzles::screen();
  const float w = cardW * static_cast<float>(lv.columns), h = cardH * static_cast<float>(lv.rows);
  float scale = static_cast<float>(0.8 * sc.height) / h;
  // Height sets the scale first; width takes over only if the grid would then exceed 80% of the
  // screen.
  if (w * scale > 0.8 * sc.width) scale = static_cast<float>(0.8 * sc.width) / w;
  grid_->setScale(scale);
  grid_->setPosition(static_cast<float>(sc.originX + sc.width / 2) - w * scale / 2,
                     static_cast<float>(sc.originY + sc.height / 2) - h * scale / 2);

  for (int i = 0; i < 2; ++i) {
    auto img = puzzles::image(constants().assetsDir.game, i == 0 ? "cheers/cheer1.png" : "cheers/cheer4.png",
                              300, 120);
    img->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                     static_cast<float>(sc.originY + sc.height / 2));
    img->alpha = 0;
    img->name = "memoryCards.cheer";
    cheers_[i] = game.insert(std::move(img));
  }
}

// A card already face up is refused, so tapping the same card twice cannot make a pair.
void MemoryCardsGame::picked(MemoryCardTile* card) {
  if (!canTap_ || !playing() || card->isRevealed || move_.size() >= 2) return;
  card->reveal();
  move_.push_back(card);
  if (move_.size() == 1) {
    firstTurnedAt_ = now();
    return;
  }
  MemoryCardTile* a = move_[0];
  MemoryCardTile* b = move_[1];
  move_.clear();
  const bool match = a->cardName == b->cardName;
  // Matches and mismatches are both recorded, with the time between the first and the second card.
  answers().addAnswer(puzzles::questionRow(level_), match, std::floor(now() - firstTurnedAt_));
  showScore(answers().correctAnswers());
  if (match) {
    ++found_;
    playSound(correctSnd);
    if (found_ == pairs_) {
      gameOver(false);
      return;
    }
    // The first pair never gets a cheer, later ones about every second time, and the last pair
    // ends the game before this line.
    if (found_ > 1 && app().rng().uniform() < 0.5) showCheer();
    return;
  }
  canTap_ = false;
  playSound(incorrectSnd);
  // The pair turns back even when the time runs out meanwhile (a timer of
  // the scene, not of the game); taps stay blocked then.
  eng::Scene::after(mismatchMs, [this, a, b] {
    a->hide();
    b->hide();
    if (!ended()) canTap_ = true;
  });
}

// Grows for 300 ms, holds for 800 and shrinks for 300. A cheer still running is cancelled first.
void MemoryCardsGame::showCheer() {
  eng::Transitions& t = eng::engine().transitions();
  if (cheer_) t.cancel(cheer_);
  cheer_ = cheers_[app().rng().range(0, 1)];
  cheer_->setScale(0.01f);
  cheer_->alpha = 1;
  cheer_->toFront();
  // The second step keeps its own pointer, since cheer_ may name the other picture by then.
  eng::DisplayObject* c = cheer_;
  t.to(c, eng::TransitionParams().scale(1.5f).ms(300).then(eng::guarded(c->token(), [c] {
    eng::engine().transitions().to(c, eng::TransitionParams().scale(0.01f).alpha(0).ms(300).after(800));
  })));
}

}  // namespace

// Gives other files a way to create the scene, whose class is local to this one.
std::unique_ptr<eng::Scene> makeMemoryCardsGame() { return std::make_unique<MemoryCardsGame>(); }
