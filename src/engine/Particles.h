#pragma once
// Particle emitters built from a table of emitter parameters (the parameter
// files of the particle designer format): the gravity kind, whose particles
// fly out at an angle and speed and are pulled by gravity, radial and
// tangential acceleration, and the radial kind, whose particles circle the
// emitter while their radius runs from its start to its end value. Angles
// are degrees counter-clockwise from the right with y pointing up, as the
// files have them; the emitter draws them on screen with y pointing down.
// Particles live in the emitter's own coordinates and move in the sprite
// phase on the frame clock.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Display.h"

namespace eng {

struct EmitterParams {
  int emitterType = 0;  // 0 gravity, 1 radial
  int maxParticles = 100;
  double duration = -1;  // seconds of emission; -1 for ever
  double angle = 90, angleVariance = 0;
  double speed = 100, speedVariance = 0;
  double particleLifespan = 1, particleLifespanVariance = 0;
  double startParticleSize = 32, startParticleSizeVariance = 0;
  double finishParticleSize = -1, finishParticleSizeVariance = 0;  // -1: as at the start
  double startColorRed = 1, startColorGreen = 1, startColorBlue = 1, startColorAlpha = 1;
  double startColorVarianceRed = 0, startColorVarianceGreen = 0, startColorVarianceBlue = 0,
         startColorVarianceAlpha = 0;
  double finishColorRed = 1, finishColorGreen = 1, finishColorBlue = 1, finishColorAlpha = 0;
  double finishColorVarianceRed = 0, finishColorVarianceGreen = 0, finishColorVarianceBlue = 0,
         finishColorVarianceAlpha = 0;
  double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  double sourcePositionVariancex = 0, sourcePositionVariancey = 0;
  double gravityx = 0, gravityy = 0;
  double radialAcceleration = 0, radialAccelVariance = 0;
  double tangentialAcceleration = 0, tangentialAccelVariance = 0;
  double maxRadius = 100, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
  double rotatePerSecond = 0, rotatePerSecondVariance = 0;
  int blendFuncSource = 770, blendFuncDestination = 771;  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
  std::string textureFileName;                            // as the table has it

  // Reads the known keys of a parameter table; unknown keys are ignored. A
  // key of the wrong kind or a value out of range is refused with a message
  // (and the whole table with it), so a bad file never half-applies.
  static std::optional<EmitterParams> fromJson(const nlohmann::json& table, std::string* error = nullptr);
};

class Emitter : public DisplayObject {
 public:
  // `texturePath` is absolute; an unreadable texture draws nothing.
  Emitter(EmitterParams params, std::string texturePath, bool startNow = true);
  ~Emitter() override;

  void start();  // (again) from the start of its duration
  void stop();   // no more particles; those in flight live on
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const EmitterParams& params() const { return params_; }
  const std::string& texturePath() const { return texture_; }

  Bounds localBounds() const override;
  Bounds drawnBounds() const override;
  bool hitTestLocal(Vec2) const override { return false; }
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

  // Sprite phase: emits and moves by the time since the last call.
  void update(int64_t nowUs);

  struct Particle {
    float x = 0, y = 0;    // own coordinates, y down
    float vx = 0, vy = 0;  // gravity kind, y up
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radial kind
    float startX = 0, startY = 0;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    Color color, deltaColor;
    float life = 0;  // seconds left
  };
  const std::vector<Particle>& particles() const { return particles_; }

 protected:
  void onRemoved() override;
  void drawState(DrawState& s) const override;

 private:
  void addParticle();
  void unhook();
  EmitterParams params_;
  std::string texture_;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  double elapsed_ = 0;
  double emitCounter_ = 0;
  int64_t lastUs_ = -1;
  uint64_t moves_ = 0;  // updates that changed what is drawn
  int hookId_ = 0;
};

}  // namespace eng
