#pragma once
// 2D physics for display objects, on Box2D. Positions, sizes and speeds are
// content units (one metre is `unitsPerMetre` units); gravity is in metres per
// second squared with y pointing down, as the games give it. The world steps
// at the fixed 1/60 s in the frame's physics phase:
//   - bodies moved by code since the last step are teleported there;
//   - one step;
//   - dynamic bodies are written back to their objects;
//   - "began" contacts collected during the step are dispatched;
//   - bodies removed meanwhile (or whose objects left the tree) are destroyed.
// A paused world keeps its bodies where they are. Nothing of Box2D shows here.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Display.h"
#include "engine/Geometry.h"

namespace eng {

enum class BodyType { Static, Dynamic, Kinematic };

struct BodyOptions {
  BodyType type = BodyType::Dynamic;
  float density = 1, friction = 0.3f, bounce = 0.2f;
  bool isSensor = false;
  bool isFixedRotation = false;
  bool isSleepingAllowed = true;
  float gravityScale = 1;
  // The box: half sizes and its centre from the object's origin (its anchor
  // point), in content units. Half sizes of 0 take the object's scaled bounds.
  float halfWidth = 0, halfHeight = 0;
  float offsetX = 0, offsetY = 0;
  // A radius above 0 makes a circle instead of a box, centred at the offset.
  float radius = 0;
  // Collision filter: bodies of the same negative group never collide, of the
  // same positive group always; otherwise the category and mask bits decide.
  uint16_t categoryBits = 0x0001, maskBits = 0xFFFF;
  int16_t groupIndex = 0;
};

// One "began" contact between two bodies.
struct Collision {
  DisplayObject* object1 = nullptr;
  DisplayObject* object2 = nullptr;
  bool sensor1 = false, sensor2 = false;
  // The other object, seen from `self`.
  DisplayObject* other(const DisplayObject* self) const { return self == object1 ? object2 : object1; }
};

class Physics {
 public:
  static constexpr float unitsPerMetre = 30;
  static constexpr float stepSeconds = 1.0f / 60;

  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Starts (or resumes) stepping in the engine's physics phase.
  void start();
  // Stops stepping; bodies stay where they are and keep their speeds.
  void pause();
  bool isRunning() const { return running_; }

  // Refused (false, nothing changed) for values that are not finite.
  bool setGravity(float gx, float gy);
  Vec2 gravity() const;

  // Gives the object a body (replacing one it has). False, with a console
  // message, for a bad size or value. The body goes with the object: once the
  // object leaves the tree its body is destroyed at the next step.
  bool addBody(DisplayObject& obj, const BodyOptions& options);
  // Takes the body away. Inside a collision listener the body stops taking
  // part at once and is destroyed after the dispatch.
  void removeBody(DisplayObject& obj);
  bool hasBody(const DisplayObject& obj) const;
  size_t bodyCount() const;

  // Speeds in content units per second, forces in newtons, impulses in
  // newton-seconds, at the body's centre. Bad values are refused.
  bool setLinearVelocity(DisplayObject& obj, float vx, float vy);
  Vec2 linearVelocity(const DisplayObject& obj) const;
  bool applyForce(DisplayObject& obj, float fx, float fy);
  bool applyLinearImpulse(DisplayObject& obj, float ix, float iy);
  bool setGravityScale(DisplayObject& obj, float scale);
  bool isAwake(const DisplayObject& obj) const;

  // Listeners for every "began" contact of the world, or of one object (its
  // listener hears the contact with itself as `self`).
  int addCollisionListener(std::function<void(const Collision&)> fn);
  int addCollisionListener(DisplayObject& obj,
                           std::function<void(DisplayObject& self, DisplayObject& other)> fn);
  void removeCollisionListener(int id);

  // One fixed step, whether running or not (the physics phase calls it).
  void step();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool running_ = false;
  int hookId_ = 0;
};

}  // namespace eng
