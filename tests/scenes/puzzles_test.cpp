// The six puzzles played headless to their ends through real taps on the
// virtual clock, each solved the way a child would: the deck remembered, the
// arrows followed, the berries left in a losing position for the pet, the
// missing face read off the wave's repeat, the shape copied, Bimbly found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/AppServices.h"
#include "components/CustomParticleEmitter.h"
#include "components/MemoryCardTile.h"
#include "puzzleFixture.h"
#include "scenes/GameFrame.h"

using puzzletest::collect;
using puzzletest::PuzzleWorld;

namespace {

const auto& screenRect() { return constants().viewDefs.screen; }

// --- Memory cards -----------------------------------------------------------

std::vector<MemoryCardTile*> cards(PuzzleWorld& w) {
  std::vector<MemoryCardTile*> out;
  auto* grid = static_cast<eng::Group*>(w.find("memoryCards.grid"));
  if (grid)
    for (const auto& c : grid->children())
      if (auto* card = dynamic_cast<MemoryCardTile*>(c.get())) out.push_back(card);
  return out;
}

TEST(MemoryCards, LevelsLayOutTheirGridsColumnByColumn) {
  struct Case {
    const char* tmpl;
    size_t cards;
    size_t columns, rows;
  } cases[] = {{"M1", 8, 4, 2}, {"M2", 10, 5, 2}, {"M3", 12, 4, 3}};
  for (const Case& c : cases) {
    PuzzleWorld w({std::string("B") + c.tmpl, c.tmpl, "scenes.puzzles.memoryCardsGame"});
    const auto deck = cards(w);
    ASSERT_EQ(deck.size(), c.cards) << c.tmpl;
    std::set<float> xs, ys;
    std::map<std::string, int> count;
    for (auto* card : deck) {
      xs.insert(card->x);
      ys.insert(card->y);
      ++count[card->cardName];
    }
    EXPECT_EQ(xs.size(), c.columns) << c.tmpl;
    EXPECT_EQ(ys.size(), c.rows) << c.tmpl;
    // The second card of the deck lies below the first: column by column.
    EXPECT_EQ(deck[0]->x, deck[1]->x);
    // Each name twice, all of one set.
    std::set<int> kinds;
    for (const auto& [name, n] : count) {
      EXPECT_EQ(n, 2) << name;
      kinds.insert(name.starts_with("WOBBET")                          ? 0
                   : std::isdigit(static_cast<unsigned char>(name[0])) ? 1
                                                                       : 2);
    }
    EXPECT_EQ(kinds.size(), 1u) << c.tmpl;
  }
}

TEST(MemoryCards, AWrongPairTurnsBackEvenWhenTheTimeRunsOutMeanwhile) {
  PuzzleWorld w({"BM2", "M2", "scenes.puzzles.memoryCardsGame"});
  auto deck = cards(w);
  w.untilPlay();
  auto* game = dynamic_cast<GameFrame*>(w.app().engine().composer().current());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(w.app().runUntil([&] { return game->secondsLeft() == 1; }, 70000));
  MemoryCardTile* a = deck[0];
  MemoryCardTile* b = nullptr;
  for (auto* c : deck)
    if (c->cardName != a->cardName) b = c;
  ASSERT_NE(b, nullptr);
  w.app().tap(*a->back);
  w.app().tap(*b->back);
  ASSERT_TRUE(w.app().runUntil([&] { return game->ended(); }, 1100));
  EXPECT_TRUE(a->isRevealed);
  // The turn back (1200 ms after the pair) comes before the result screen (2000 ms after the end).
  w.app().advance(1200 + 700);
  EXPECT_FALSE(a->isRevealed);
  EXPECT_FALSE(b->isRevealed);
}

TEST(MemoryCards, TheRememberedDeckWinsAndWrongPairsTurnBack) {
  PuzzleWorld w({"BM2", "M2", "scenes.puzzles.memoryCardsGame"});
  auto deck = cards(w);
  ASSERT_EQ(deck.size(), 10u);
  // A tap during the countdown does nothing.
  w.app().tap(*deck[0]->back);
  EXPECT_FALSE(deck[0]->isRevealed);
  w.untilPlay();

  // Two wrong pairs: the score never drops below 0, and taps wait for the turn back.
  auto differentFrom = [&](MemoryCardTile* a) {
    for (auto* c : deck)
      if (c->cardName != a->cardName && !c->isRevealed) return c;
    return static_cast<MemoryCardTile*>(nullptr);
  };
  for (int i = 0; i < 2; ++i) {
    MemoryCardTile* a = deck[static_cast<size_t>(i)];
    MemoryCardTile* b = differentFrom(a);
    w.app().tap(*a->back);
    w.app().tap(*b->back);
    w.app().advance(100);
    if (i == 0) {
      // The turn: the back shrinks away, the face grows in 700 ms.
      w.app().advance(700);
      EXPECT_FALSE(a->back->isVisible);
      EXPECT_TRUE(a->face->isVisible);
      EXPECT_FLOAT_EQ(a->face->xScale, 1);
    }
    MemoryCardTile* third = differentFrom(b);
    w.app().tap(*third->back);
    EXPECT_FALSE(third->isRevealed);
    EXPECT_EQ(w.score("memoryCards"), "0");
    w.app().advance(1200 + 700);
    EXPECT_FALSE(a->isRevealed);
    EXPECT_FALSE(b->isRevealed);
  }
  // Pair by pair; a tap on a face-up card does nothing.
  std::map<std::string, std::vector<MemoryCardTile*>> pairs;
  for (auto* c : deck) pairs[c->cardName].push_back(c);
  int found = 0;
  for (auto& [name, two] : pairs) {
    w.app().tap(*two[0]->back);
    w.app().tap(*two[0]->face);
    w.app().tap(*two[1]->back);
    ++found;
    EXPECT_EQ(w.score("memoryCards"), std::to_string(found));
    // No cheer after the first pair or the last.
    if (found == 1) {
      std::vector<eng::DisplayObject*> cheers;
      collect(w.find("memoryCards.game"), "memoryCards.cheer", cheers);
      for (auto* ch : cheers) EXPECT_EQ(ch->alpha, 0);
    }
    w.app().advance(50);
  }
  EXPECT_TRUE(w.noticeShown("memoryCards", "notice_win.png"));
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].correctAnswers, 5);
  EXPECT_EQ(results[0].incorrectAnswers, 2);
  EXPECT_EQ(results[0].score, 5);
  const auto rows = w.answerRows();
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& a : rows) EXPECT_EQ(a.questionId, 2);
  EXPECT_TRUE(w.leadsToResultScreen());
}

// A wrong pair still waiting when the time runs out turns back all the
// same, and taps stay blocked.
TEST(MemoryCards, AWrongPairTurnsBackAfterTheTimeRunsOut) {
  PuzzleWorld w({"BM1", "M1", "scenes.puzzles.memoryCardsGame"});
  auto deck = cards(w);
  ASSERT_EQ(deck.size(), 8u);
  w.untilPlay();
  w.app().advance(59000);
  MemoryCardTile* a = deck[0];
  MemoryCardTile* b = nullptr;
  for (auto* c : deck)
    if (c->cardName != a->cardName) b = c;
  ASSERT_TRUE(b);
  w.app().tap(*a->back);
  w.app().tap(*b->back);
  ASSERT_TRUE(a->isRevealed && b->isRevealed);
  ASSERT_TRUE(w.app().runUntil([&] { return w.noticeShown("memoryCards", "notice_gt.png"); }, 2000));
  EXPECT_TRUE(a->isRevealed) << "the turn back is still to come";
  w.app().advance(1200);
  EXPECT_FALSE(a->isRevealed);
  EXPECT_FALSE(b->isRevealed);
  w.app().tap(*deck[1]->back);
  EXPECT_FALSE(deck[1]->isRevealed);
  EXPECT_TRUE(w.leadsToResultScreen());
}

// --- Where's Bimbly ----------------------------------------------------------

TEST(WheresBimbly, FindsScatterAnewAndTheHandShowsTheWay) {
  PuzzleWorld w({"BR6", "R6", "scenes.puzzles.wheresBimblyGame"});
  auto* bimbly = w.find("wheresBimbly.bimbly");
  auto* hand = w.find("wheresBimbly.hand");
  auto* target = w.find("wheresBimbly.target");
  auto* faceBox = w.find("wheresBimbly.faceBox");
  ASSERT_TRUE(bimbly && hand && target && faceBox);
  w.app().advance(1000);
  w.app().tap(*bimbly);  // the countdown: nothing
  EXPECT_EQ(w.score("wheresBimbly"), "0");
  w.untilPlay();

  // Nothing lies over the face box but the corners of turned objects.
  auto faceClear = [&] {
    const float s = target->xScale;
    const float l = target->x + (faceBox->x - faceBox->width() / 2) * s,
                r = target->x + (faceBox->x + faceBox->width() / 2) * s;
    const float t = target->y + (faceBox->y - faceBox->height() / 2) * s,
                b = target->y + (faceBox->y + faceBox->height() / 2) * s;
    std::vector<eng::DisplayObject*> objs;
    collect(w.find("wheresBimbly.play"), "wheresBimbly.object", objs);
    int over = 0;
    for (auto* o : objs) {
      if (!o->isVisible) continue;
      const float hw = o->width() * o->xScale / 2 - 0.01f, hh = o->height() * o->yScale / 2 - 0.01f;
      if (o->x - hw < r && o->x + hw > l && o->y - hh < b && o->y + hh > t) ++over;
    }
    return over;
  };
  EXPECT_EQ(faceClear(), 0);
  // The first scatter's hint comes after 1000 ms.
  w.app().advance(950);
  EXPECT_FALSE(hand->isVisible);
  w.app().advance(100);
  EXPECT_TRUE(hand->isVisible);

  for (int find = 1; find <= 12; ++find) {
    w.app().tap(*bimbly);
    EXPECT_EQ(w.score("wheresBimbly"), std::to_string(find));
    EXPECT_EQ(faceClear(), 0) << find;
    if (find == 1) {
      // After a find every scatter waits 6000 ms.
      w.app().advance(5900);
      EXPECT_FALSE(hand->isVisible);
      w.app().advance(200);
      EXPECT_TRUE(hand->isVisible);
    }
    w.app().advance(500);
  }
  EXPECT_TRUE(w.app().runUntil([&] { return w.noticeShown("wheresBimbly", "notice_win.png"); }, 60000));
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].correctAnswers, 12);
  EXPECT_EQ(results[0].totalAnswers, 12);
  EXPECT_EQ(results[0].playingTime, 60);
  EXPECT_TRUE(w.answerRows().empty());
  w.app().tap(*bimbly);  // after the end: nothing
  EXPECT_EQ(w.score("wheresBimbly"), "12");
  EXPECT_TRUE(w.leadsToResultScreen());
}

// --- Arrow path ---------------------------------------------------------------

struct ArrowBoard {
  eng::Group* grid;
  float cell;
};

ArrowBoard arrowBoard(PuzzleWorld& w) {
  return {static_cast<eng::Group*>(w.find("arrowMove.grid")),
          static_cast<float>(0.7 * screenRect().height / 5)};
}

// The cell the route's arrows lead Bimbly to, read off the screen.
std::pair<int, int> routeTarget(PuzzleWorld& w, const ArrowBoard& b, int& moves) {
  auto* host = w.find("arrowMove.host");
  int col = static_cast<int>(std::ceil((host->x - b.grid->x) / b.cell));
  int row = static_cast<int>(std::ceil((host->y - b.grid->y) / b.cell));
  auto* route = static_cast<eng::Group*>(w.find("arrowMove.route"));
  const std::map<int, std::pair<int, int>> shift = {{180, {0, -1}}, {0, {0, 1}},     {90, {-1, 0}},
                                                    {-90, {1, 0}},  {135, {-1, -1}}, {-135, {1, -1}},
                                                    {45, {-1, 1}},  {-45, {1, 1}}};
  moves = route->numChildren();
  for (const auto& arrow : route->children()) {
    const auto [dc, dr] = shift.at(static_cast<int>(std::lround(arrow->rotation)));
    col += dc;
    row += dr;
  }
  return {row, col};
}

void tapCell(PuzzleWorld& w, const ArrowBoard& b, int row, int col) {
  const eng::Vec2 p = b.grid->localToContent((static_cast<float>(col) - 0.5f) * b.cell,
                                             (static_cast<float>(row) - 0.5f) * b.cell);
  w.app().tapAt(p.x, p.y);
}

TEST(ArrowMove, FollowingTheArrowsRaisesTheMovesAndTheClockEndsTheGame) {
  PuzzleWorld w({"BR7", "R7", "scenes.puzzles.arrowMoveGame"});
  const ArrowBoard b = arrowBoard(w);
  ASSERT_TRUE(b.grid);
  w.untilPlay();
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    int moves = 0;
    const auto [row, col] = routeTarget(w, b, moves);
    seen.push_back(moves);
    tapCell(w, b, row, col);
    w.app().advance(320);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 5}));
  EXPECT_EQ(w.score("arrowMove"), "5");
  // A tap on the border bar beyond the fifth cell is a wrong answer.
  const eng::Vec2 edge = b.grid->localToContent(5 * b.cell + 2, 2.5f * b.cell);
  w.app().tapAt(edge.x, edge.y);
  EXPECT_EQ(w.score("arrowMove"), "4");
  w.app().advance(1020);
  int moves = 0;
  routeTarget(w, b, moves);
  EXPECT_EQ(moves, 4);

  // Left alone, the target blinks after 10000 ms.
  auto* marker = w.find("arrowMove.marker");
  w.app().advance(9900);
  EXPECT_EQ(marker->alpha, 0);
  w.app().advance(200);
  EXPECT_GT(marker->alpha, 0);

  // An answer whose feedback outlasts the clock starts no new route.
  EXPECT_TRUE(w.app().runUntil(
      [&] {
        auto* t = dynamic_cast<eng::Text*>(w.find("arrowMove.time"));
        return t && t->text() == "1";
      },
      60000));
  w.app().advance(900);
  const auto [row, col] = routeTarget(w, b, moves);
  tapCell(w, b, row == 1 ? 2 : row - 1, col);  // wrong: 1000 ms of feedback
  auto* route = w.find("arrowMove.route");
  w.app().advance(1500);
  EXPECT_TRUE(w.noticeShown("arrowMove", "notice_win.png"));
  EXPECT_EQ(w.find("arrowMove.route"), route);
  const auto rows = w.answerRows();
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<int64_t> ids = {2, 3, 4, 5, 5, 5, 4};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].questionId, ids[i]) << i;
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].score, 3);
  EXPECT_EQ(results[0].playingTime, 60);
  EXPECT_TRUE(w.leadsToResultScreen());
}

TEST(ArrowMove, AWrongFirstAnswerKeepsTheScoreAtZero) {
  PuzzleWorld w({"BR7", "R7", "scenes.puzzles.arrowMoveGame"});
  const ArrowBoard b = arrowBoard(w);
  w.untilPlay();
  int moves = 0;
  const auto [row, col] = routeTarget(w, b, moves);
  tapCell(w, b, row, col == 5 ? 4 : col + 1);
  EXPECT_EQ(w.score("arrowMove"), "0");
  w.app().advance(1020);
  routeTarget(w, b, moves);
  EXPECT_EQ(moves, 1);
}

// --- Berries ------------------------------------------------------------------

TEST(GobbleBerry, TheXorStrategyBeatsThePetTwiceWithTwoResults) {
  std::set<std::string> gameIds;
  PuzzleWorld w({"BB18", "B18", "scenes.puzzles.gobbleBerryGame"});
  for (int visit = 0; visit < 2; ++visit) {
    if (visit == 1) {
      appServices().ctx.sceneManager->gotoScene("scenes.puzzles.gobbleBerryGame", "scenes.challengeSegway");
      ASSERT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.puzzles.gobbleBerryGame"; }, 5000));
    }
    // Each berry's place, read before any is eaten: row r, column c.
    std::vector<eng::DisplayObject*> berries;
    collect(w.find("gobbleBerry.triangle"), "gobbleBerry.berry", berries);
    ASSERT_EQ(berries.size(), 15u);
    std::map<eng::DisplayObject*, std::pair<int, int>> place;
    {
      std::vector<float> xs, ys;
      for (auto* b : berries) xs.push_back(b->x), ys.push_back(b->y);
      std::sort(xs.begin(), xs.end());
      std::sort(ys.begin(), ys.end());
      xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
      ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
      for (auto* b : berries)
        place[b] = {static_cast<int>(std::find(ys.begin(), ys.end(), b->y) - ys.begin()) + 1,
                    static_cast<int>(std::find(xs.begin(), xs.end(), b->x) - xs.begin()) + 1};
    }
    auto* marker = dynamic_cast<CustomParticleEmitter*>(w.find("gobbleBerry.turnMarker"));
    auto* child = w.find("gobbleBerry.child");
    ASSERT_TRUE(marker && child);
    w.app().tap(*berries[0]);  // before play: nothing
    w.untilPlay();
    EXPECT_EQ(berries[0]->xScale, 1);
    auto eaten = [](eng::DisplayObject* b) { return b->xScale < 0.99f || !b->isVisible; };
    auto over = [&] {
      return w.noticeShown("gobbleBerry", "notice_win.png") || w.noticeShown("gobbleBerry", "notice_gt.png");
    };
    auto eatenCount = [&] { return std::count_if(berries.begin(), berries.end(), eaten); };
    // The child's turn: the marker runs and the pet, which moves within 3000 ms, has not.
    auto untilChildsTurn = [&] {
      while (!over()) {
        if (!w.app().runUntil([&] { return !marker->isPaused() || over(); }, 6000)) return false;
        const auto before = eatenCount();
        w.app().advance(3100);
        if (!marker->isPaused() && eatenCount() == before) return true;
      }
      return true;
    };
    for (int moves = 0; moves < 15 && !over(); ++moves) {
      ASSERT_TRUE(untilChildsTurn());
      if (over()) break;
      // Column c holds its berries from row 6 - height to 5; a tap at row r leaves 5 - r.
      int height[6] = {0, 0, 0, 0, 0, 0};
      for (auto* b : berries)
        if (!eaten(b)) height[place[b].second] = std::max(height[place[b].second], 6 - place[b].first);
      int x = 0;
      for (int c = 1; c <= 5; ++c) x ^= height[c];
      int col = 0, keep = 0;
      for (int c = 1; c <= 5 && !col; ++c)
        if (height[c] > 0 && (height[c] ^ x) < height[c]) col = c, keep = height[c] ^ x;
      for (int c = 1; c <= 5 && !col; ++c)
        if (height[c] > 0) col = c, keep = height[c] - 1;
      const std::pair<int, int> tapped{5 - keep, col};
      for (auto* b : berries)
        if (place[b] == tapped) w.app().tap(*b);
      w.app().advance(50);
      EXPECT_TRUE(marker->isPaused() || over());  // the eater's move: the marker rests
    }
    EXPECT_TRUE(w.noticeShown("gobbleBerry", "notice_win.png")) << visit;
    const auto results = w.results();
    ASSERT_EQ(results.size(), static_cast<size_t>(visit + 1));
    EXPECT_EQ(results.back().score, 1);
    EXPECT_EQ(results.back().correctAnswers, 1);
    EXPECT_EQ(results.back().playingTime, 1);
    gameIds.insert(results.back().gameId);
    EXPECT_TRUE(w.answerRows().empty());
    EXPECT_TRUE(w.leadsToResultScreen());
  }
  // One answer service per visit: the second play did not replace the first.
  EXPECT_EQ(gameIds.size(), 2u);
}

// --- Missing face ------------------------------------------------------------

TEST(MissingEmoji, ReadingTheWavesRepeatWinsWithTheQuestionIdsOnScreen) {
  PuzzleWorld w({"BR10", "R10", "scenes.puzzles.missingEmojiGame"});
  w.untilPlay();
  const auto& sc = screenRect();
  const float s = static_cast<float>(std::min(0.12 * sc.height, 0.07 * sc.width));
  int answered = 0;
  while (!w.noticeShown("missingEmoji", "notice_win.png") &&
         !w.noticeShown("missingEmoji", "notice_gt.png")) {
    w.app().advance(1600);  // the wave is built
    if (w.noticeShown("missingEmoji", "notice_win.png") || w.noticeShown("missingEmoji", "notice_gt.png"))
      break;
    std::map<int, std::string> colourAt;
    int missing = 0;
    for (const auto& f : static_cast<eng::Group*>(w.find("missingEmoji.wave"))->children()) {
      if (!f->isVisible) continue;
      const int i =
          static_cast<int>(std::lround((f->x - s / 4 - 0.05 * sc.width) / (0.9 * sc.width / 16))) + 1;
      if (f->name == "missingEmoji.mystery")
        missing = i;
      else
        colourAt[i] = f->name.substr(std::string("missingEmoji.face.").size());
    }
    ASSERT_TRUE(missing) << answered;
    // The smallest period the visible faces agree on names the missing colour.
    std::string answer;
    for (int p = 1; p <= 8 && answer.empty(); ++p) {
      bool fits = true;
      for (const auto& [i, c] : colourAt)
        if (colourAt.count(i + p) && colourAt[i + p] != c) fits = false;
      if (!fits) continue;
      for (int k = -16; k <= 16 && answer.empty(); ++k)
        if (colourAt.count(missing + k * p)) answer = colourAt[missing + k * p];
    }
    ASSERT_FALSE(answer.empty());
    // A face of the wave is no choice.
    for (const auto& f : static_cast<eng::Group*>(w.find("missingEmoji.wave"))->children())
      if (f->isVisible && f->name != "missingEmoji.mystery") {
        w.app().tap(*f);
        break;
      }
    ASSERT_EQ(w.score("missingEmoji"), std::to_string(answered));
    for (const auto& f : static_cast<eng::Group*>(w.find("missingEmoji.choices"))->children())
      if (f->isVisible && f->name == "missingEmoji.face." + answer)
        w.app().tap(*static_cast<eng::Group*>(f.get())->child(0));
    ++answered;
    ASSERT_EQ(w.score("missingEmoji"), std::to_string(answered));
    w.app().advance(320);
  }
  EXPECT_TRUE(w.noticeShown("missingEmoji", "notice_win.png"));
  const auto rows = w.answerRows();
  ASSERT_GE(rows.size(), 5u);
  // The first question is of level 2; two in a row never share an id; all right.
  EXPECT_TRUE(rows[0].questionId >= 105 && rows[0].questionId <= 108) << rows[0].questionId;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].correct, 1) << i;
    if (i) {
      EXPECT_NE(rows[i].questionId, rows[i - 1].questionId) << i;
    }
  }
  // From the fourth answer on the level stays at 5.
  EXPECT_GE(rows.back().questionId, 117);
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].playingTime, 60);
  EXPECT_TRUE(w.leadsToResultScreen());
}

TEST(MissingEmoji, TheRightChoiceWobblesAt10SecondsThenEvery5UntilTapped) {
  PuzzleWorld w({"BR10", "R10", "scenes.puzzles.missingEmojiGame"});
  w.untilPlay();
  auto* choices = static_cast<eng::Group*>(w.find("missingEmoji.choices"));
  auto turning = [&]() -> eng::DisplayObject* {
    for (const auto& f : choices->children())
      if (f->isVisible && f->rotation != 0) return f.get();
    return nullptr;
  };
  w.app().advance(9950);
  EXPECT_EQ(turning(), nullptr);
  ASSERT_TRUE(w.app().runUntil([&] { return turning() != nullptr; }, 200));
  eng::DisplayObject* right = turning();
  // The wobble has ended once the face has rested for 400 ms.
  double still = w.app().engine().nowMs();
  while (w.app().engine().nowMs() - still < 400) {
    w.app().engine().step();
    if (turning()) still = w.app().engine().nowMs();
  }
  ASSERT_TRUE(w.app().runUntil([&] { return turning() != nullptr; }, 6000));
  EXPECT_NEAR(w.app().engine().nowMs() - still, 5000, 300);
  EXPECT_EQ(turning(), right);
  w.app().tap(*static_cast<eng::Group*>(right)->child(0));
  EXPECT_EQ(right->rotation, 0);
  EXPECT_EQ(w.score("missingEmoji"), "1");
}

// --- Pattern ------------------------------------------------------------------

// The shape's cells, read while it shows.
std::set<int> shapeCells(PuzzleWorld& w) {
  const float cell = static_cast<float>(0.8 * screenRect().height / 6);
  std::set<int> out;
  for (const auto& g : static_cast<eng::Group*>(w.find("patternBlitz.shape"))->children()) {
    const int col = static_cast<int>(std::lround(g->x / cell + 0.5f)),
              row = static_cast<int>(std::lround(g->y / cell + 0.5f));
    out.insert(6 * (row - 1) + col);
  }
  return out;
}

TEST(PatternBlitz, CopiedShapesGrowToTheWinAndTheAnswerTimerJudgesAnEmptyGrid) {
  PuzzleWorld w({"BP11", "P11", "scenes.puzzles.patternBlitzGame"});
  w.untilPlay();
  std::vector<size_t> sizes;
  // First a shape left alone: the answer timer judges it wrong after 10000 ms.
  {
    const std::set<int> first = shapeCells(w);
    EXPECT_EQ(first.size(), 4u);
    int inCentre = 0;
    for (int c : {15, 16, 21, 22}) inCentre += first.count(c) ? 1 : 0;
    EXPECT_GE(inCentre, 1);
    w.app().advance(4000 + 10000 + 50);
    std::vector<eng::DisplayObject*> lives;
    collect(w.find("patternBlitz.game"), "patternBlitz.life", lives);
    EXPECT_EQ(std::count_if(lives.begin(), lives.end(), [](auto* l) { return l->isVisible; }), 1);
    w.app().advance(800);
  }
  for (int level = 3; level <= 8; ++level) {
    const std::set<int> shape = shapeCells(w);
    sizes.push_back(shape.size());
    w.app().advance(4000 + (level - 3) * 500.0 + 20);
    // A cell tapped twice is empty again, and the submit button stays.
    w.app().tap(*w.find("patternBlitz.cell1"));
    w.app().tap(*w.find("patternBlitz.cell1"));
    EXPECT_TRUE(w.find("patternBlitz.submit")->isVisible);
    for (int c : shape) w.app().tap(*w.find("patternBlitz.cell" + std::to_string(c)));
    w.app().tap(*w.find("patternBlitz.submit"));
    EXPECT_EQ(w.score("patternBlitz"), std::to_string(level - 2));
    w.app().advance(220);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(w.noticeShown("patternBlitz", "notice_win.png"));
  const auto rows = w.answerRows();
  const std::vector<int64_t> ids = {3, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(rows.size(), ids.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].questionId, ids[i]) << i;
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  // Under "P11" a wrong answer costs nothing.
  EXPECT_EQ(results[0].score, 6);
  EXPECT_TRUE(w.leadsToResultScreen());
}

// Five right and two wrong answers, then a third wrong one: the game ends
// there with the great-try notice and the answers it had.
TEST(PatternBlitz, AThirdWrongAnswerEndsWithTheGreatTry) {
  PuzzleWorld w({"BP11", "P11", "scenes.puzzles.patternBlitzGame"});
  w.untilPlay();
  int level = 3;
  auto memorise = [&] { return 4000 + (level - 3) * 500.0 + 20; };
  auto wrong = [&] {
    w.app().advance(memorise() + 10000 + 50);  // left to the answer timer
    w.app().advance(800);
    level = std::max(3, level - 1);
  };
  auto right = [&] {
    const std::set<int> shape = shapeCells(w);
    w.app().advance(memorise());
    for (int c : shape) w.app().tap(*w.find("patternBlitz.cell" + std::to_string(c)));
    w.app().tap(*w.find("patternBlitz.submit"));
    w.app().advance(220);
    level = std::min(8, level + 1);
  };
  wrong();
  wrong();
  for (int i = 0; i < 5; ++i) right();
  EXPECT_EQ(w.score("patternBlitz"), "5");
  EXPECT_FALSE(w.noticeShown("patternBlitz", "notice_gt.png"));
  EXPECT_FALSE(w.noticeShown("patternBlitz", "notice_win.png"));
  w.app().advance(memorise() + 10000 + 50 + 850);  // left to the timer, then its feedback
  EXPECT_TRUE(w.noticeShown("patternBlitz", "notice_gt.png"));
  EXPECT_FALSE(w.noticeShown("patternBlitz", "notice_win.png"));
  const auto results = w.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].correctAnswers, 5);
  EXPECT_EQ(results[0].incorrectAnswers, 3);
  EXPECT_EQ(w.answerRows().size(), 8u);
  EXPECT_TRUE(w.leadsToResultScreen());
}

// A child who leaves the pet the last berry loses: the great-try notice, a
// stored score of 0 and one wrong answer. The pet takes its time: each of its
// moves comes 1000 to 3000 ms after its turn begins.
TEST(GobbleBerry, LeavingThePetTheLastBerryLosesAndThePetWaitsOneToThreeSeconds) {
  // The pet picks at random: it may still leave the child the last berry, so
  // a few draws are tried until one is lost.
  bool lost = false;
  std::vector<double> petWaits;
  for (uint64_t seed = 42; seed < 48 && !lost; ++seed) {
    gametest::GameOptions o;
    o.scene = "scenes.puzzles.gobbleBerryGame";
    o.category = "BB18";
    o.templateCode = "B18";
    o.seed = seed;
    gametest::GameWorld w(o);
    std::vector<eng::DisplayObject*> berries;
    collect(w.find("gobbleBerry.triangle"), "gobbleBerry.berry", berries);
    ASSERT_EQ(berries.size(), 15u);
    // Columns by x, each from its top berry down.
    std::map<float, std::vector<eng::DisplayObject*>> columns;
    for (auto* b : berries) columns[b->x].push_back(b);
    for (auto& [x, col] : columns)
      std::sort(col.begin(), col.end(), [](auto* a, auto* b) { return a->y < b->y; });
    auto* marker = dynamic_cast<CustomParticleEmitter*>(w.find("gobbleBerry.turnMarker"));
    ASSERT_TRUE(marker);
    auto eaten = [](eng::DisplayObject* b) { return b->xScale < 0.99f || !b->isVisible; };
    auto over = [&] {
      return w.noticeShown("gobbleBerry", "notice_win.png") || w.noticeShown("gobbleBerry", "notice_gt.png");
    };
    auto left = [&] {
      int n = 0;
      for (auto* b : berries) n += !eaten(b);
      return n;
    };
    w.untilPlay();
    for (int guard = 0; guard < 40 && !over(); ++guard) {
      // Until a side's turn: the marker runs; it rests while a side eats.
      ASSERT_TRUE(w.app().runUntil([&] { return !marker->isPaused() || over(); }, 6000));
      if (over()) break;
      const double turnBegan = w.app().engine().nowMs();
      const int before = left();
      // The pet moves within 3000 ms of its turn (its berries shrink 300 ms
      // after its pick); the child's turn waits.
      w.app().runUntil([&] { return left() != before || over(); }, 3500);
      if (left() != before || over()) {
        petWaits.push_back(w.app().engine().nowMs() - turnBegan - 300);
        w.app().runUntil([&] { return marker->isPaused() || over(); }, 200);
        continue;
      }
      // Eat a whole column while others stand; of the last one leave a single berry.
      std::vector<std::vector<eng::DisplayObject*>> standing;
      for (auto& [x, col] : columns) {
        std::vector<eng::DisplayObject*> up;
        for (auto* b : col)
          if (!eaten(b)) up.push_back(b);
        if (!up.empty()) standing.push_back(up);
      }
      ASSERT_FALSE(standing.empty());
      const auto& first = standing.front();
      eng::DisplayObject* pick = standing.size() > 1 ? first.back()                  // the bottom one takes the column
                                 : first.size() > 1  ? first[first.size() - 2]       // all but the bottom one
                                                     : first.front();                // the pet left one: a win
      w.app().tap(*pick);
      w.app().runUntil([&] { return marker->isPaused() || over(); }, 200);
    }
    ASSERT_TRUE(over());
    if (!w.noticeShown("gobbleBerry", "notice_gt.png")) continue;
    lost = true;
    const auto results = w.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].score, 0);
    EXPECT_EQ(results[0].correctAnswers, 0);
    EXPECT_EQ(results[0].incorrectAnswers, 1);
    EXPECT_TRUE(w.answerRows().empty());
    EXPECT_TRUE(w.leadsToResultScreen());
  }
  EXPECT_TRUE(lost) << "the pet never took the last berry";
  ASSERT_FALSE(petWaits.empty());
  for (double d : petWaits) {
    EXPECT_GE(d, 1000 - 40);
    EXPECT_LE(d, 3000 + 40);
  }
}

// --- All puzzles ----------------------------------------------------------------

// The scores and prompts in the system's white, the clocks yellow, the
// chase's score on the purple badge and the missing face's ring open inside.
TEST(Puzzles, TextsAndMarksKeepTheirColours) {
  const eng::Color white{1, 1, 1, 1}, yellow{1, 0.72f, 0, 1};
  struct Case {
    puzzletest::PuzzleOptions options;
    std::vector<std::pair<const char*, eng::Color>> texts;
  };
  puzzletest::PuzzleOptions chase{"REWARD03", "", "scenes.rewardGames.dragonChase"};
  chase.course = "en_rew";
  const std::vector<Case> cases = {
      {{"BM2", "M2", "scenes.puzzles.memoryCardsGame"},
       {{"memoryCards.score", white}, {"memoryCards.time", yellow}}},
      {{"BR6", "R6", "scenes.puzzles.wheresBimblyGame"},
       {{"wheresBimbly.score", white}, {"wheresBimbly.titleText", white}}},
      {{"BR7", "R7", "scenes.puzzles.arrowMoveGame"}, {{"arrowMove.question", white}}},
      {{"BB18", "B18", "scenes.puzzles.gobbleBerryGame"}, {{"gobbleBerry.question", white}}},
      {{"BP11", "P11", "scenes.puzzles.patternBlitzGame"}, {{"patternBlitz.prompt", white}}},
      {{"BR10", "R10", "scenes.puzzles.missingEmojiGame"}, {{"missingEmoji.time", yellow}}},
      {chase, {{"dragonChase.score", white}}},
  };
  for (const Case& c : cases) {
    PuzzleWorld w(c.options);
    for (const auto& [name, colour] : c.texts) {
      auto* t = dynamic_cast<eng::Text*>(w.find(name));
      ASSERT_TRUE(t) << name;
      EXPECT_EQ(t->style().color, colour) << name;
    }
    if (auto* ring = w.find("missingEmoji.mystery")) {
      auto* circle = dynamic_cast<eng::Circle*>(static_cast<eng::Group*>(ring)->children().front().get());
      ASSERT_TRUE(circle);
      EXPECT_EQ(circle->fill.kind, eng::Fill::Kind::None);
      EXPECT_EQ(circle->strokeColor, white);
    }
    if (auto* badge = dynamic_cast<eng::Circle*>(w.find("dragonChase.badge"))) {
      EXPECT_EQ(badge->fill.color, (eng::Color{0.654f, 0.215f, 1, 1}));
    }
  }
}

}  // namespace
