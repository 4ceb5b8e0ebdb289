/*
 * Compares a board of twelve places with the picture, angle and position each place should have.
 * The live board depends on the pending place and on whether a pet item waits; the demonstration
 * board starts dim and lights up one place after another. The fixture writes the pictures first,
 * and the animated cases put the board on the stage and advance a simulated clock.
 */
#include "components/ChallengeProgressIndicator.h"

#include <gtest/gtest.h>

#include "../../tools/demo/menuArt.h"
#include "support/AppFixture.h"

using testsupport::AppFixture;

namespace {

// Without a slash rfind() gives npos, and adding 1 wraps to 0, so the whole path is returned.
std::string fileOf(const eng::Image* img) {
  if (!img) return "(none)";
  const std::string& p = img->path();
  return p.substr(p.rfind('/') + 1);
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(demo::writeMenuArt(app.resources())); }
  AppFixture app;
};

}  // namespace

// Every pending place, with and without a pet item waiting.
TEST_F(BoardTest, LiveBoardForEachPendingPlace) {
  for (bool petPending : {false, true}) {
    for (int p = 1; p <= 12; ++p) {
      SCOPED_TRACE("pending " + std::to_string(p) + (petPending ? " with pet item" : ""));
      auto board = ChallengeProgressIndicator::create(p, petPending);
      for (int i = 1; i <= 12; ++i) {
        const auto& pl = board->place(i);
        // Place 12 changes its role with the pet item. With place 3 pending and an item waiting,
        // place 3 shows Blip3, place 4 Blip0, place 6 Blip6 and place 12 Blip12; without the item,
        // place 12 shows Blip6, tilted by 20 degrees.
        const bool rewardGame = i == 6 || (i == 12 && !petPending);
        std::string want = "Blip" + std::to_string(i) + ".png";
        if (rewardGame) want = "Blip6.png";
        else if (i > p && i != 12) want = "Blip0.png";
        EXPECT_EQ(fileOf(pl.blip), want) << "place " << i;
        ASSERT_NE(pl.blip, nullptr);
        EXPECT_FLOAT_EQ(pl.blip->rotation, rewardGame ? 20.f : 0.f) << "place " << i;
        EXPECT_FLOAT_EQ(pl.blip->anchorY, rewardGame ? 0.6f : 0.5f) << "place " << i;
        const eng::Vec2 at = ChallengeProgressIndicator::placePoint(i);
        EXPECT_FLOAT_EQ(pl.blip->x, at.x);
        EXPECT_FLOAT_EQ(pl.blip->y, at.y);
        EXPECT_EQ(pl.burst != nullptr, i == p) << "place " << i;
      }
    }
  }
}

TEST_F(BoardTest, BurstTurnsUnderItsBlipUntilEndAnimate) {
  auto* board = app.engine().stage().insert(ChallengeProgressIndicator::create(7, false));
  eng::Image* burst = board->place(7).burst;
  ASSERT_NE(burst, nullptr);
  // The burst's layer lies under the blips' layer.
  EXPECT_LT(board->indexOf(burst->parent()), board->indexOf(board->place(7).blip->parent()));
  app.advance(1500);
  EXPECT_NEAR(burst->rotation, 180, 10);
  // Another 3000 ms is one full turn, so the angle must read about 180 again and not 540.
  app.advance(3000);
  EXPECT_NEAR(burst->rotation, 180, 10) << "it keeps turning, a turn every 3000 ms";
  board->endAnimate();
  const float stopped = burst->rotation;
  app.advance(1000);
  EXPECT_FLOAT_EQ(burst->rotation, stopped);
}

TEST_F(BoardTest, DemonstrationBoardLightsUpThreeHundredMsApart) {
  auto* board = app.engine().stage().insert(ChallengeProgressIndicator::tutorialView());
  for (int i = 1; i <= 12; ++i) {
    const auto& pl = board->place(i);
    ASSERT_NE(pl.burst, nullptr);
    EXPECT_FALSE(pl.burst->isVisible);
    const bool reward = i == 6 || i == 12;
    EXPECT_EQ(pl.grey != nullptr, !reward);
    EXPECT_EQ(pl.blip->isVisible, reward);
    // Here place 12 keeps its own picture, untilted, unlike the live board without a pet item.
    EXPECT_EQ(fileOf(pl.blip), i == 6 ? "Blip6.png" : "Blip" + std::to_string(i) + ".png");
    EXPECT_FLOAT_EQ(pl.blip->rotation, i == 6 ? 20.f : 0.f);
  }
  board->animate();
  // Place i lights at i × 300 ms: at 1510 ms the fifth is lit and the sixth, due at 1800, is not.
  app.advance(5 * 300 + 10);
  for (int i = 1; i <= 12; ++i) {
    const auto& pl = board->place(i);
    EXPECT_EQ(pl.burst->isVisible, i <= 5) << i;
    // Places 6 and 12 have no grey picture, so the pointer is checked first.
    if (pl.grey) {
      EXPECT_EQ(pl.grey->isVisible, i > 5) << i;
    }
  }
  // The clock now stands at 3610 ms, just past the twelfth place's 3600.
  app.advance(7 * 300);
  EXPECT_TRUE(board->place(6).burst->isVisible);
  EXPECT_TRUE(board->place(12).burst->isVisible);
  board->endAnimate();
}
