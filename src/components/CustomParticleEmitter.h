#pragma once
// The app's own emitter of image particles, moved by a fixed step on every
// frame (not by the elapsed time), with a pool that only grows.
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"
#include "engine/Timers.h"

class CustomParticleEmitter : public eng::Group {
 public:
  struct Options {
    float emitX = 0, emitY = 0;
    std::vector<std::string> images;  // resource-folder paths
    float speed = 10;
    int angleMin = 0, angleMax = 0;  // whole degrees, 0 right, 90 down
    int angularSpeedMin = 0, angularSpeedMax = 0;
    int startingPoolSizePerImage = 10;
    float startScale = 1, startAlpha = 1;
    double emitInterval = 1000;
    float vAlpha = 0, vScale = 0;
  };
  struct Particle {
    eng::Image* image = nullptr;
    float vX = 0, vY = 0, vR = 0, vA = 0, vS = 0;
    bool isActive = false;
    float width = 0, height = 0;  // scaled size when emitted
  };
  static constexpr float step = 0.06f;

  explicit CustomParticleEmitter(Options options);
  ~CustomParticleEmitter() override;

  void setPos(float x, float y);
  void start();
  void pause();
  void stop();
  bool isPaused() const { return paused_; }
  const std::vector<Particle>& pool() const { return pool_; }
  int activeCount() const;
  // One emission now (the timer's work).
  void emit();
  // One frame of motion.
  void move();

 protected:
  void onRemoved() override;

 private:
  Particle* makeParticle(const std::string& image);
  Options opt_;
  std::vector<Particle> pool_;
  int mover_ = 0;
  bool paused_ = true;
};
