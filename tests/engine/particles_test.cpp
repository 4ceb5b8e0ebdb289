/*
 * Checks how particle emitters create, move and expire particles, and which parameter tables are
 * accepted. Most emitters sit on the stage and are stepped by the app's frames, while one is
 * updated by hand to force a huge time step. Counts are checked as ranges where births depend on
 * how frames fall.
 */
#include <gtest/gtest.h>

#include "engine/Particles.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

namespace {

TEST(Emitter, ParticlesLiveTheirLifespanOnTheFrameClock) {
  HeadlessApp app;
  eng::EmitterParams p;
  p.maxParticles = 10;
  p.particleLifespan = 0.5;  // 20 a second
  // At 20 particles a second, 0.1 s yields about two, and the range of 1 to 3 below allows for
  // frame rounding.
  p.duration = 0.1;
  auto* em = app.engine().stage().insert(std::make_unique<eng::Emitter>(p, ""));
  app.advance(120);
  const int made = em->particleCount();
  EXPECT_GE(made, 1);
  EXPECT_LE(made, 3);
  EXPECT_FALSE(em->isEmitting());
  app.advance(330);  // the first ones are 0.45 s old
  EXPECT_EQ(em->particleCount(), made);
  app.advance(200);  // all are past 0.5 s
  EXPECT_EQ(em->particleCount(), 0);
}

TEST(Emitter, SteadyStateHoldsAtMostMaxParticles) {
  HeadlessApp app;
  eng::EmitterParams p;
  p.maxParticles = 30;
  p.particleLifespan = 1;
  auto* em = app.engine().stage().insert(std::make_unique<eng::Emitter>(p, ""));
  app.advance(3000);
  EXPECT_LE(em->particleCount(), 30);
  // 30 particles a second that live for 1 s settle near 30. The lower bound allows for some that
  // have died and are not yet replaced.
  EXPECT_GE(em->particleCount(), 27);
  // Stopping ends new births only; the living particles run out their second, so the wait is a
  // little longer than that.
  em->stop();
  app.advance(1100);
  EXPECT_EQ(em->particleCount(), 0);
}

TEST(Emitter, ALongFrameEmitsNoMoreThanThereIsRoomFor) {
  HeadlessApp app;
  eng::EmitterParams p;
  p.maxParticles = 100000;
  p.particleLifespan = 1.0 / 60;  // the shortest life allowed: six million a second are due
  eng::Emitter em(p, "");
  em.update(0);
  // Times are in microseconds. The step makes 360 million particles due, so the emitter has to
  // limit births to the free room.
  em.update(60LL * 1000000);  // a minute in one step
  EXPECT_LE(em.particleCount(), 100000);
}

TEST(Emitter, GravityPullsAndRadialCircles) {
  HeadlessApp app;
  eng::EmitterParams g;
  g.maxParticles = 100;
  g.particleLifespan = 3;
  g.speed = 0;
  g.gravityy = -100;  // the file's y points up: this pulls down on screen
  auto* em = app.engine().stage().insert(std::make_unique<eng::Emitter>(g, ""));
  app.advance(1000);
  ASSERT_GE(em->particleCount(), 1);
  // With no speed of its own, a particle one second old has moved 100 / 2 = 50 units, so 30 leaves
  // room for a later birth.
  EXPECT_GT(em->particles()[0].y, 30);
  EXPECT_NEAR(em->particles()[0].x, 0, 1e-3);

  eng::EmitterParams r;
  r.emitterType = 1;
  r.maxParticles = 100;
  r.particleLifespan = 3;
  r.maxRadius = 50;
  // Equal radii keep the particle on a circle of 50 while it turns, so its distance from the
  // centre can be checked at any angle.
  r.minRadius = 50;
  r.rotatePerSecond = 90;
  auto* rem = app.engine().stage().insert(std::make_unique<eng::Emitter>(r, ""));
  app.advance(1000);
  ASSERT_GE(rem->particleCount(), 1);
  const auto& q = rem->particles()[0];
  EXPECT_NEAR(std::hypot(q.x, q.y), 50, 0.01);
}

TEST(EmitterParams, BadValuesRefuseTheWholeTable) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"maxParticles": 50, "speed": 30})", true},
      {R"({"speed": "fast"})", false},
      {R"({"emitterType": 3})", false},
      {R"({"maxParticles": -1})", false},
      {R"({"maxParticles": 1e12})", false},
      {R"({"particleLifespan": -2})", false},
      {R"({"particleLifespan": 1e-7})", false},  // shorter than a frame
      {R"({"particleLifespan": 0.02})", true},
      {R"({"textureFileName": 5})", false},
      {R"([1, 2])", false},
  };
  for (const Case& c : cases) {
    std::string why;
    // A refused table gives no value and fills in the reason, even when a single field is wrong.
    auto p = eng::EmitterParams::fromJson(nlohmann::json::parse(c.json), &why);
    EXPECT_EQ(p.has_value(), c.ok) << c.json;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.json;
    }
  }
}

}  // namespace
