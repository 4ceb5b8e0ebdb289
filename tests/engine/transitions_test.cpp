#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Easing.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

TEST(Transitions, FinishedTransitionEndsExactlyOnTargetAndCallsOnComplete) {
  HeadlessApp app;
  for (auto ease : {eng::easing::linear, eng::easing::outBounce, eng::easing::inOutElastic, eng::easing::inBack,
                    eng::easing::outInExpo}) {
    auto* r = app.engine().stage().add<eng::Rect>(10.f, 10.f);
    int done = 0;
    app.engine().transitions().to(
        r, eng::TransitionParams().x(123.4f).alpha(0.3f).rotation(33.3f).ms(250).ease(ease).then([&] { ++done; }));
    app.advance(400);
    EXPECT_EQ(r->x, 123.4f);
    EXPECT_EQ(r->alpha, 0.3f);
    EXPECT_EQ(r->rotation, 33.3f);
    EXPECT_EQ(done, 1);
  }
}

TEST(Transitions, CancelledTransitionCallsNoOnCompleteAndStopsWhereItWas) {
  HeadlessApp app;
  auto& tr = app.engine().transitions();
  auto* a = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  auto* b = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  bool completed = false;
  const auto id = tr.to(a, eng::TransitionParams().x(100).ms(1000).then([&] { completed = true; }));
  tr.to(b, eng::TransitionParams().y(100).ms(1000).then([&] { completed = true; }));
  tr.to(b, eng::TransitionParams().xScale(2).ms(1000).then([&] { completed = true; }));
  app.advance(500);
  EXPECT_TRUE(tr.cancel(id));
  tr.cancel(b);
  const float ax = a->x, by = b->y;
  EXPECT_GT(ax, 0);
  EXPECT_LT(ax, 100);
  app.advance(1000);
  EXPECT_EQ(a->x, ax);
  EXPECT_EQ(b->y, by);
  EXPECT_FALSE(completed);
  EXPECT_EQ(tr.count(), 0u);
}

TEST(Transitions, RemovingTheObjectCancelsItsTransitions) {
  HeadlessApp app;
  auto* g = app.engine().stage().add<eng::Group>();
  auto* child = g->add<eng::Rect>(5.f, 5.f);
  bool completed = false;
  app.engine().transitions().to(child, eng::TransitionParams().x(50).ms(100).then([&] { completed = true; }));
  g->removeSelf();  // the child goes with its group
  app.advance(300);
  EXPECT_FALSE(completed);
  EXPECT_EQ(app.engine().transitions().count(), 0u);
}

TEST(Transitions, DelayAndDeltaAndCancelAll) {
  HeadlessApp app;
  auto& tr = app.engine().transitions();
  auto* r = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  r->x = 10;
  tr.to(r, eng::TransitionParams().x(5).relative().after(200).ms(100));
  app.advance(150);
  EXPECT_EQ(r->x, 10);  // still waiting for its delay
  r->x = 20;            // the start value is taken when it starts
  app.advance(300);
  EXPECT_EQ(r->x, 25);

  bool done = false;
  tr.to(r, eng::TransitionParams().y(10).ms(100).then([&] { done = true; }));
  tr.cancelAll();
  app.advance(200);
  EXPECT_FALSE(done);
}

TEST(Transitions, NonFiniteTargetIsRefused) {
  HeadlessApp app;
  auto* r = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  EXPECT_EQ(app.engine().transitions().to(r, eng::TransitionParams().x(NAN)), 0u);
  EXPECT_EQ(app.engine().transitions().to(r, eng::TransitionParams().x(INFINITY)), 0u);
  app.advance(600);
  EXPECT_EQ(r->x, 0);
}

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndIsFoundByName) {
  for (const char* fam : {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Back", "Elastic", "Bounce"}) {
    for (const char* kind : {"in", "out", "inOut", "outIn"}) {
      const std::string n = std::string(kind) + fam;
      eng::Easing e = eng::easing::byName(n);
      ASSERT_NE(e, nullptr) << n;
      EXPECT_NEAR(e(0), 0, 1e-3) << n;
      EXPECT_NEAR(e(1), 1, 1e-3) << n;
      if (n.rfind("inOut", 0) == 0 || n.rfind("outIn", 0) == 0) {
        EXPECT_NEAR(e(0.5f), 0.5f, 1e-3) << n;
      }
    }
  }
  EXPECT_EQ(eng::easing::byName("nope"), nullptr);
  EXPECT_LT(eng::easing::inBack(0.2f), 0);   // back overshoots below the start
  EXPECT_GT(eng::easing::outBack(0.8f), 1);  // and beyond the end
}

// The ends say little about a curve: its middle tells the families apart. The
// in form at 0.5, the out form at 0.5, and the two halves of the in-out and
// out-in forms at 0.25, by the usual formulas.
TEST(Easing, EachCurveHasItsOwnMiddle) {
  struct Case {
    const char* family;
    float in, out, inOutQuarter, outInQuarter;
  };
  const Case cases[] = {
      {"Quad", 0.25f, 0.75f, 0.125f, 0.375f},
      {"Cubic", 0.125f, 0.875f, 0.0625f, 0.4375f},
      {"Quart", 0.0625f, 0.9375f, 0.03125f, 0.46875f},
      {"Quint", 0.03125f, 0.96875f, 0.015625f, 0.484375f},
      {"Sine", 0.292893f, 0.707107f, 0.146447f, 0.353553f},
      {"Expo", 0.03125f, 0.96875f, 0.015625f, 0.484375f},
      {"Circ", 0.133975f, 0.866025f, 0.066987f, 0.433013f},
      {"Back", -0.087698f, 1.087698f, -0.043849f, 0.543849f},
      {"Elastic", -0.015625f, 1.015625f, -0.0078125f, 0.5078125f},
      {"Bounce", 0.234375f, 0.765625f, 0.1171875f, 0.3828125f},
  };
  for (const Case& c : cases) {
    const std::string f = c.family;
    EXPECT_NEAR(eng::easing::byName("in" + f)(0.5f), c.in, 1e-4) << f;
    EXPECT_NEAR(eng::easing::byName("out" + f)(0.5f), c.out, 1e-4) << f;
    EXPECT_NEAR(eng::easing::byName("inOut" + f)(0.25f), c.inOutQuarter, 1e-4) << f;
    EXPECT_NEAR(eng::easing::byName("outIn" + f)(0.25f), c.outInQuarter, 1e-4) << f;
  }
  EXPECT_FLOAT_EQ(eng::easing::linear(0.3f), 0.3f);
}

TEST(Transitions, ASequenceLandsOnEveryStepAndRepeatsForeverWithoutDrift) {
  HeadlessApp app;
  auto& tr = app.engine().transitions();
  auto* r = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  std::vector<std::string> steps;
  // Steps of 70 ms do not fall on frames: each still lands exactly, and the
  // next starts from where the last ended in time.
  const auto id = tr.repeatForever(r, {eng::TransitionParams().x(100).ms(70).then([&] { steps.push_back("out"); }),
                                       eng::TransitionParams().ms(30),  // a wait
                                       eng::TransitionParams().x(0).ms(100).then([&] {
                                         steps.push_back("back");
                                         EXPECT_EQ(r->x, 0.f);
                                       })});
  ASSERT_NE(id, 0u);
  app.advance(2000);  // ten rounds of 200 ms
  EXPECT_EQ(steps.size(), 20u);
  EXPECT_EQ(steps.front(), "out");
  EXPECT_EQ(steps.back(), "back");
  EXPECT_TRUE(tr.running(id));
  // A pause holds it; a resume goes on from there.
  tr.pause(r);
  const float held = r->x;
  app.advance(500);
  EXPECT_EQ(r->x, held);
  tr.resume(r);
  app.advance(100);
  EXPECT_NE(r->x, held);
  // Cancelling the one transition drops every later step.
  tr.cancel(id);
  const size_t before = steps.size();
  app.advance(1000);
  EXPECT_EQ(steps.size(), before);

  // A long frame skips whole steps and still lands on each, in order.
  std::vector<float> landed;
  tr.sequence(r, {eng::TransitionParams().x(1).ms(1).then([&] { landed.push_back(r->x); }),
                  eng::TransitionParams().x(2).ms(1).then([&] { landed.push_back(r->x); })},
              2);
  app.advance(20);
  EXPECT_EQ(landed, (std::vector<float>{1, 2, 1, 2}));
  EXPECT_EQ(tr.count(r), 0u);
  // Endless and taking no time would never end a frame.
  EXPECT_EQ(tr.repeatForever(r, {eng::TransitionParams().x(5).ms(0)}), 0u);
}
