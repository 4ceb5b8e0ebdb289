/*
 * Runs the physics wrapper over rectangles on a headless stage, where each app frame steps the
 * world and writes positions back to the display objects. The tests cover falling, sensors,
 * removal from within a listener, positions set by code, refused values and collision groups.
 * Distances on the stage are in display units with y pointing down, while gravity is in metres,
 * converted by unitsPerMetre. Stepping happens only between start and pause.
 */
#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

namespace {
// Gives options for a body that gravity does not move, used below for floors and sensors. Default
// options make a dynamic body instead.
eng::BodyOptions staticBody() {
  eng::BodyOptions o;
  o.type = eng::BodyType::Static;
  return o;
}
}  // namespace

TEST(Physics, ABodyFallsTheDistanceGravityGivesInItsFrames) {
  HeadlessApp app;
  eng::Physics physics;
  physics.setGravity(0, 2);
  auto* box = app.engine().stage().add<eng::Rect>(40, 40);
  box->setPosition(100, 0);
  ASSERT_TRUE(physics.addBody(*box, {}));
  physics.start();
  constexpr int frames = 60;
  app.advance(frames * 1000.0 / 60);
  // Box2D moves by the new speed each step: y = g dt^2 n (n + 1) / 2.
  const double dt = 1.0 / 60;
  // For 60 frames this gives 2 * 60 * 61 / 2 / 3600 = 1.0167 m, a little more than the 1 m of the
  // continuous formula, and then converts it to display units.
  const double expected = 2 * dt * dt * frames * (frames + 1) / 2 * eng::Physics::unitsPerMetre;
  EXPECT_NEAR(box->y, expected, 0.5);
  EXPECT_FLOAT_EQ(box->x, 100);
  // Paused, it stands still.
  physics.pause();
  const float y = box->y;
  app.advance(200);
  EXPECT_FLOAT_EQ(box->y, y);
}

TEST(Physics, ASensorReportsBeganOnceWhileABodyPassesThroughIt) {
  HeadlessApp app;
  eng::Physics physics;
  physics.setGravity(0, 10);
  auto& stage = app.engine().stage();
  auto* sensor = stage.add<eng::Rect>(200, 20);
  sensor->setPosition(0, 100);
  eng::BodyOptions so = staticBody();
  so.isSensor = true;
  ASSERT_TRUE(physics.addBody(*sensor, so));
  auto* ball = stage.add<eng::Rect>(10, 10);
  ASSERT_TRUE(physics.addBody(*ball, {}));
  std::vector<std::pair<eng::DisplayObject*, bool>> heard;
  physics.addCollisionListener(*sensor, [&](eng::DisplayObject& self, eng::DisplayObject& other) {
    EXPECT_EQ(&self, sensor);
    heard.push_back({&other, true});
  });
  int world = 0;
  physics.addCollisionListener([&](const eng::Collision& c) {
    ++world;
    EXPECT_EQ(c.other(sensor), ball);
    // The order of the two objects in a collision is not fixed, so the sensor flag has to be read
    // from the side that holds the sensor.
    EXPECT_TRUE(c.object1 == sensor ? c.sensor1 : c.sensor2);
  });
  physics.start();
  app.advance(2000);
  ASSERT_GT(ball->y, 200);  // through it and beyond
  // The ball overlaps the sensor for several steps, yet each listener hears a single beginning.
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(world, 1);
}

TEST(Physics, RemovalInsideACollisionListenerIsDeferredAndCountsOnce) {
  HeadlessApp app;
  eng::Physics physics;
  physics.setGravity(0, 10);
  auto& stage = app.engine().stage();
  // Two floors under one item: both contacts can begin in the same step.
  auto* left = stage.add<eng::Rect>(100, 20);
  left->setPosition(-50, 100);
  auto* right = stage.add<eng::Rect>(100, 20);
  right->setPosition(50, 100);
  physics.addBody(*left, staticBody());
  physics.addBody(*right, staticBody());
  // The item spans -30 to 30 and the floors meet at 0, so it lands on both of them at once.
  auto* item = stage.add<eng::Rect>(60, 20);
  physics.addBody(*item, {});
  int counted = 0;
  physics.addCollisionListener([&](const eng::Collision& c) {
    eng::DisplayObject* other = c.other(left) == item || c.other(right) == item ? item : nullptr;
    if (!other) return;
    ++counted;
    physics.removeBody(*item);  // the world is not stepped again from here
    // The body counts as gone as soon as it is removed, even though the listener is still running.
    // This keeps a second contact from the same step from being counted.
    EXPECT_FALSE(physics.hasBody(*item));
    item->removeSelf();
  });
  physics.start();
  app.advance(1500);
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(physics.bodyCount(), 2u);
}

TEST(Physics, BodiesMovedByCodeAreTeleportedAndStaticOnesWakeWhatTheyMoveInto) {
  HeadlessApp app;
  eng::Physics physics;
  physics.setGravity(0, 10);
  auto& stage = app.engine().stage();
  auto* floor = stage.add<eng::Rect>(400, 20);
  floor->setPosition(0, 100);
  physics.addBody(*floor, staticBody());
  auto* box = stage.add<eng::Rect>(20, 20);
  // The floor's top is at 90 and the box is 20 high, so 80 is exactly its resting place.
  box->setPosition(0, 80);
  physics.addBody(*box, {});
  physics.start();
  app.advance(3000);  // it comes to rest and sleeps
  ASSERT_FALSE(physics.isAwake(*box));
  EXPECT_NEAR(box->y, 80, 1);

  // A sensor moved onto the sleeping box by code still hears it.
  auto* bar = stage.add<eng::Rect>(30, 10);
  bar->setPosition(500, 85);
  eng::BodyOptions so = staticBody();
  so.isSensor = true;
  physics.addBody(*bar, so);
  int touched = 0;
  physics.addCollisionListener(
      *bar, [&](eng::DisplayObject&, eng::DisplayObject& other) { touched += &other == box; });
  // At x 500 the bar is far from the box, so nothing may be heard before it moves.
  app.advance(100);
  EXPECT_EQ(touched, 0);
  // The bar covers y 80 to 90 and the box 70 to 90, so changing x alone makes them overlap. The
  // box is asleep, so the move itself has to bring about the contact.
  bar->x = 0;
  app.advance(100);
  EXPECT_EQ(touched, 1);

  // A dynamic body moved by code goes there and falls on from there.
  box->setPosition(300, -200);
  // One frame of falling from rest adds only 10 / 3600 m, about 0.0028 m, so y must end just past
  // -200.
  app.advance(1000.0 / 60);
  EXPECT_NEAR(box->x, 300, 0.01);
  EXPECT_GT(box->y, -200);
  EXPECT_LT(box->y, -199);
}

TEST(Physics, BadValuesAreRefusedAndChangeNothing) {
  HeadlessApp app;
  eng::Physics physics;
  ASSERT_TRUE(physics.setGravity(0, 2));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    EXPECT_FALSE(physics.setGravity(bad, 1));
    EXPECT_FALSE(physics.setGravity(1, bad));
  }
  // The valid half of each refused call was 1, so a y of 2 shows that no call was applied in part.
  EXPECT_EQ(physics.gravity().y, 2);

  auto* box = app.engine().stage().add<eng::Rect>(20, 20);
  struct Case {
    const char* what;
    eng::BodyOptions o;
  };
  std::vector<Case> cases;
  for (float bad : {nan, inf}) {
    eng::BodyOptions o;
    o.density = bad;
    cases.push_back({"density", o});
    o = {};
    o.halfWidth = bad;
    o.halfHeight = 3;
    cases.push_back({"size", o});
  }
  eng::BodyOptions negative;
  negative.friction = -1;
  cases.push_back({"negative friction", negative});
  for (const auto& c : cases) EXPECT_FALSE(physics.addBody(*box, c.o)) << c.what;
  EXPECT_FALSE(physics.hasBody(*box));

  auto* flat = app.engine().stage().add<eng::Rect>(20, 20);
  // The default size comes from the object as scaled, and a zero scale leaves it no height.
  flat->yScale = 0;
  EXPECT_FALSE(physics.addBody(*flat, {})) << "no size";

  ASSERT_TRUE(physics.addBody(*box, {}));
  for (float bad : {nan, inf}) {
    EXPECT_FALSE(physics.setLinearVelocity(*box, bad, 0));
    EXPECT_FALSE(physics.applyForce(*box, 0, bad));
    EXPECT_FALSE(physics.applyLinearImpulse(*box, bad, bad));
    EXPECT_FALSE(physics.setGravityScale(*box, bad));
  }
  EXPECT_EQ(physics.linearVelocity(*box).x, 0);
}

TEST(Physics, FilterGroupsKeepMembersApartAndABodyGoesWithItsObject) {
  HeadlessApp app;
  eng::Physics physics;
  physics.setGravity(0, 10);
  auto& stage = app.engine().stage();
  auto* floor = stage.add<eng::Rect>(200, 20);
  floor->setPosition(0, 100);
  eng::BodyOptions fo = staticBody();
  // In Box2D, two bodies that share a negative group index never collide. The solid box below
  // keeps the default group and so still lands on the floor.
  fo.groupIndex = -2;
  physics.addBody(*floor, fo);
  auto* ghost = stage.add<eng::Rect>(20, 20);
  eng::BodyOptions go;
  go.groupIndex = -2;
  physics.addBody(*ghost, go);
  auto* solid = stage.add<eng::Rect>(20, 20);
  // This offset keeps the solid box clear of the ghost, which falls along x 0.
  solid->x = 50;
  physics.addBody(*solid, {});
  physics.start();
  app.advance(1500);
  EXPECT_GT(ghost->y, 200);        // fell through its own group
  EXPECT_NEAR(solid->y, 80, 1.5);  // rests on the floor
  EXPECT_EQ(physics.bodyCount(), 3u);
  ghost->removeSelf();
  // 20 ms is enough for one frame, in which the body of the removed object is dropped.
  app.advance(20);
  EXPECT_EQ(physics.bodyCount(), 2u);
}
