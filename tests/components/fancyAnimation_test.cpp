/*
 * Drives the wobble, endless wobble, yoyo and pop-up animations on a plain rectangle and reads the
 * result from the rectangle's own rotation, scale and visibility. Each case builds a new app
 * fixture, attaches one animation, starts it, and steps time with advance to moments just before,
 * inside or after a phase. The expected moments follow from the durations passed in, so changing
 * an option means working them out again.
 */
#include <gtest/gtest.h>

#include "classes/FancyAnimationHelper.h"
#include "support/AppFixture.h"

namespace fah = FancyAnimationHelper;
using testsupport::AppFixture;

namespace {

eng::Rect* box(AppFixture& app) { return app.engine().stage().add<eng::Rect>(50.f, 50.f); }

TEST(Wobble, CountZeroMakesOneSwingAndDefaultsMakeThree) {
  struct Case {
    int count;
    double swingsMs;
  } cases[] = {{0, 400}, {2, 1200}};
  for (const Case& c : cases) {
    AppFixture app;
    auto* r = box(app);
    auto& a = fah::addWobble(*r, {5, 200, c.count});
    bool done = false;
    a.wobble([&] { done = true; });
    // A swing is 200 ms each way, so count + 1 swings last 400 ms for 0 and 1200 ms for 2. The
    // callback must be absent 50 ms before that and present 50 ms after.
    app.advance(c.swingsMs - 50);
    EXPECT_FALSE(done) << c.count;
    app.advance(100);
    EXPECT_TRUE(done) << c.count;
    EXPECT_FLOAT_EQ(r->rotation, 0);
  }
}

TEST(InfinityWobble, CancelInEachPhaseStopsIt) {
  // Cancelled during a swing, during the pause, and cancelled then restarted in the pause.
  for (double cancelAt : {150.0, 1500.0}) {
    AppFixture app;
    auto* r = box(app);
    auto& a = fah::addInfinityWobble(*r, {{10, 200, 2}, 1000});
    a.infinityWobble();
    // The three swings end at 1200 ms and the pause at 2200, so 150 falls in a swing and 1500 in
    // the pause.
    app.advance(cancelAt);
    a.cancelInfinityWobble();
    EXPECT_FLOAT_EQ(r->rotation, 0);
    for (int i = 0; i < 200; ++i) {
      app.advance(20);
      ASSERT_FLOAT_EQ(r->rotation, 0) << "cancelled at " << cancelAt;
    }
  }
  AppFixture app;
  auto* r = box(app);
  auto& a = fah::addInfinityWobble(*r, {{10, 200, 0}, 1000});
  a.infinityWobble();
  app.advance(600);  // in the pause
  a.cancelInfinityWobble();
  a.infinityWobble();
  // One loop only: a wobble of 400 ms every 1400 ms, never two overlapping.
  int moving = 0;
  // These frames span about 2333 ms, in which one loop moves for some 48 frames. A surviving first
  // loop would add about 32 more and break the limit of 70.
  for (int i = 0; i < 140; ++i) {
    app.advance(1000.0 / 60);
    moving += r->rotation != 0;
  }
  EXPECT_LT(moving, 70);
}

TEST(Yoyo, StopLeavesOrRestsTheScale) {
  for (bool toRest : {false, true}) {
    AppFixture app;
    auto* r = box(app);
    auto& a = fah::addYoyo(*r);
    a.yoyo->play();
    app.advance(350);
    const float mid = r->xScale;
    EXPECT_GT(mid, 1.01f);
    a.yoyo->stop(toRest);
    app.advance(600);
    EXPECT_FLOAT_EQ(r->xScale, toRest ? 1.f : mid);
  }
}

TEST(Yoyo, PulsesWithoutEnd) {
  AppFixture app;
  auto* r = box(app);
  auto& a = fah::addYoyo(*r);
  a.yoyo->play();
  float top = 0;
  for (int i = 0; i < 300; ++i) {
    app.advance(1000.0 / 60);
    // Only frames after the first 3.3 s count, so a yoyo that stopped after a few pulses would
    // fail.
    if (i > 200) top = std::max(top, r->xScale);
  }
  EXPECT_NEAR(top, 1.25f, 0.01f);
}

TEST(PopUp, GrowsToTheScaleItHad) {
  AppFixture app;
  auto* r = box(app);
  r->setScale(2);
  r->isVisible = false;
  bool done = false;
  fah::addPopUp(*r).popUp([&] { done = true; });
  EXPECT_TRUE(r->isVisible);
  app.advance(220);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(r->xScale, 2);
}

}  // namespace
