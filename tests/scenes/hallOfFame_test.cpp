/*
 * Covers the rotating hall of fame cards and the figures they print. The viewer tests put a viewer
 * on the stage of a running app, start it with anim(), move time on with advance() and read the
 * index, alpha and x of the cards. The figure test calls the card's static text function for a
 * child with no results yet.
 */
#include "app/AppServices.h"
#include "components/HallOfFameCard.h"
#include "components/HallOfFameViewer.h"
#include "scenes/menuFixture.h"

using menutest::MenuApp;

// endAnim stops the cycle wherever it is: in the outgoing flip, in the
// incoming flip, or in the 7000 ms wait.
TEST(HallOfFame, CycleEndedInEachPhaseChangesNoMoreCards) {
  MenuApp app;
  for (double at : {100.0, 300.0, 2000.0}) {
    SCOPED_TRACE(at);
    auto* v = app.engine().stage().insert(HallOfFameViewer::create(appServices().ctx));
    v->anim();
    app.advance(at);
    v->endAnim();
    std::vector<std::pair<float, float>> frozen;
    for (auto* c : v->cards()) frozen.emplace_back(c->alpha, c->x);
    const int index = v->currentIndex();
    // 16000 ms is longer than two turns of 7400 ms, so a timer or flip left running would show as
    // a changed card.
    app.advance(16000);
    EXPECT_EQ(v->currentIndex(), index);
    for (size_t i = 0; i < frozen.size(); ++i) {
      EXPECT_FLOAT_EQ(v->cards()[i]->alpha, frozen[i].first);
      EXPECT_FLOAT_EQ(v->cards()[i]->x, frozen[i].second);
    }
    v->removeSelf();
  }
}

TEST(HallOfFame, CardsTakeTurnsEvery7400Ms) {
  MenuApp app;
  auto* v = app.engine().stage().insert(HallOfFameViewer::create(appServices().ctx));
  v->anim();
  app.advance(420);
  EXPECT_EQ(v->currentIndex(), 0);
  EXPECT_FLOAT_EQ(v->cards()[0]->alpha, 1);
  // With the first 420 ms this makes 7840 ms: the second turn starts at 7400 and its 400 ms flip
  // is over 40 ms before the check.
  app.advance(7000 + 420);
  EXPECT_EQ(v->currentIndex(), 1);
  EXPECT_FLOAT_EQ(v->cards()[1]->alpha, 1);
  EXPECT_FLOAT_EQ(v->cards()[0]->alpha, 0);
  v->endAnim();
}

TEST(HallOfFame, FiguresOfAChildWithoutResults) {
  MenuApp app;
  const auto& t = HallOfFameCard::types();
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.problems), "0");
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.rewardGames), "0");
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.wobbetRewards), "0 of 100");
  // Only the prefix is checked, so the total number of stars may change.
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.stars).rfind("0 of ", 0), 0u);
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.books), "0 of 3");
  // A given figure replaces the child's own (the tour's demo card).
  EXPECT_EQ(HallOfFameCard::figureText(appServices().ctx, t.rewardGames, 22), "22");
}
