#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

TEST(Timers, FireByDueTimeThenCreationAndCancelStopsThem) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  std::vector<std::string> order;
  timers.performWithDelay(50, [&] { order.push_back("b50"); });
  timers.performWithDelay(20, [&] { order.push_back("a20"); });
  timers.performWithDelay(50, [&] { order.push_back("c50"); });
  const auto cancelled = timers.performWithDelay(30, [&] { order.push_back("never"); });
  EXPECT_TRUE(timers.cancel(cancelled));
  EXPECT_FALSE(timers.cancel(cancelled));
  app.advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"a20", "b50", "c50"}));
}

TEST(Timers, OneCancelledByAnEarlierOneInTheSameFrameDoesNotFire) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  bool fired = false;
  eng::TimerId second = 0;
  timers.performWithDelay(10, [&] { timers.cancel(second); });
  second = timers.performWithDelay(10, [&] { fired = true; });
  app.advance(50);
  EXPECT_FALSE(fired);
}

TEST(Timers, RepeatingTimerFiresItsCountAtMostOncePerFrame) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  int n = 0;
  // A 1 ms period would be due 16 times a frame; it still fires once a frame.
  timers.performWithDelay(1, [&] { ++n; }, 5);
  app.advance(1000.0 / 60.0 * 3);
  EXPECT_EQ(n, 3);
  app.advance(1000);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(timers.count(), 0u);

  int forever = 0;
  const auto id = timers.performWithDelay(100, [&] { ++forever; }, eng::Timers::forever);
  app.advance(1000);
  EXPECT_EQ(forever, 10);
  timers.cancel(id);
  app.advance(1000);
  EXPECT_EQ(forever, 10);
}

TEST(Timers, TimerBoundToAnObjectDiesWithIt) {
  HeadlessApp app;
  auto* rect = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  bool fired = false;
  app.engine().timers().performWithDelay(100, [&] { fired = true; }, 1, rect->token());
  rect->removeSelf();
  app.advance(200);
  EXPECT_FALSE(fired);
}

TEST(Timers, DelayCountsFromCreationOnTheFrameClock) {
  HeadlessApp app;
  app.advance(10);  // one frame: 16.67 ms
  double firedAt = -1;
  app.engine().timers().performWithDelay(100, [&] { firedAt = app.engine().nowMs(); });
  app.advance(200);
  // Created at 16.67 ms, due at 116.67 ms: the first frame at or after that.
  EXPECT_NEAR(firedAt, 116.67, 0.01);
}

TEST(Timers, AThrowingCallbackIsReportedAndTheLoopGoesOn) {
  HeadlessApp app;
  std::string reported;
  app.engine().setErrorHandler([&](const std::string& msg, const std::string& trace) {
    reported = msg + trace;
    return false;
  });
  bool later = false;
  app.engine().timers().performWithDelay(10, [] { throw std::runtime_error("boom"); });
  app.engine().timers().performWithDelay(20, [&] { later = true; });
  app.advance(100);
  EXPECT_TRUE(later);
  EXPECT_EQ(app.engine().errorCount(), 1u);
  EXPECT_EQ(reported.rfind("boom", 0), 0u);
  EXPECT_NE(reported.find("stack traceback"), std::string::npos);
}
