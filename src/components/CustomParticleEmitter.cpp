/*
 * Emits image particles from a reusable pool and moves them until they fade, shrink or leave the
 * screen. A named timer calls emit(), which wakes an idle particle; a frame listener calls move(),
 * which retires finished ones to the pool. start() sets up both, pause() ends only the timer so
 * particles in flight finish, and stop() ends both and hides the group. A `mover_` of 0 means that
 * no listener is registered.
 */
#include "components/CustomParticleEmitter.h"

#include <cmath>

#include "base/constants.h"
#include "engine/Engine.h"

CustomParticleEmitter::CustomParticleEmitter(Options options) : opt_(std::move(options)) {
  for (const std::string& img : opt_.images)
    for (int i = 0; i < opt_.startingPoolSizePerImage; ++i) makeParticle(img);
}

CustomParticleEmitter::~CustomParticleEmitter() {
  if (mover_) eng::engine().removeFrameListener(mover_);
}

void CustomParticleEmitter::onRemoved() {
  if (mover_) eng::engine().removeFrameListener(mover_);
  mover_ = 0;
  eng::Group::onRemoved();
}

CustomParticleEmitter::Particle* CustomParticleEmitter::makeParticle(const std::string& image) {
  auto img = eng::Image::load(eng::engine().resourcePath(image));
  if (!img) img = std::make_unique<eng::Image>(eng::engine().resourcePath(image), 0.f, 0.f);
  img->isVisible = false;
  Particle p;
  p.image = insert(std::move(img));
  pool_.push_back(p);
  // The pointer goes into a vector, so the next makeParticle() may invalidate it; use it at once
  // and do not keep it.
  return &pool_.back();
}

int CustomParticleEmitter::activeCount() const {
  int n = 0;
  for (const Particle& p : pool_) n += p.isActive;
  return n;
}

void CustomParticleEmitter::setPos(float x, float y) {
  // Affects later emissions only; particles in flight keep their course.
  opt_.emitX = x;
  opt_.emitY = y;
}

void CustomParticleEmitter::start() {
  eng::Engine& e = eng::engine();
  // The check keeps a single listener when start() follows pause(); a second one would double the
  // speed of every particle.
  if (!mover_) mover_ = e.addFrameListener([this] { move(); }, token());
  paused_ = false;
  every("emit", opt_.emitInterval, [this] { emit(); });
}

void CustomParticleEmitter::pause() {
  paused_ = true;
  cancelTimer("emit");
}

void CustomParticleEmitter::stop() {
  pause();
  if (mover_) eng::engine().removeFrameListener(mover_);
  mover_ = 0;
  isVisible = false;
}

void CustomParticleEmitter::emit() {
  // Without images there is nothing to draw from, and the random range below would run from 0 to
  // -1.
  if (opt_.images.empty()) return;
  eng::Random& rnd = eng::engine().random();
  std::vector<size_t> idle;
  for (size_t i = 0; i < pool_.size(); ++i)
    if (!pool_[i].isActive) idle.push_back(i);
  Particle* p;
  // The pool grows only when no particle is idle, by one of a randomly picked image.
  if (idle.empty())
    p = makeParticle(opt_.images[static_cast<size_t>(rnd.range(0, static_cast<int64_t>(opt_.images.size()) - 1))]);
  else
    p = &pool_[idle[static_cast<size_t>(rnd.range(0, static_cast<int64_t>(idle.size()) - 1))]];
  eng::Image& img = *p->image;
  img.x = opt_.emitX;
  img.y = opt_.emitY;
  img.alpha = opt_.startAlpha;
  img.rotation = 0;
  img.setScale(opt_.startScale);
  p->width = img.width() * opt_.startScale;
  p->height = img.height() * opt_.startScale;
  // Degrees become radians for cos and sin. At speed 10 and 90 degrees, vX is about 0 and vY 10,
  // which is 0.6 units down per frame after the fixed step.
  const double angle = static_cast<double>(rnd.range(opt_.angleMin, opt_.angleMax)) * 3.14159265358979 / 180.0;
  p->vX = static_cast<float>(opt_.speed * std::cos(angle));
  p->vY = static_cast<float>(opt_.speed * std::sin(angle));
  p->vA = opt_.vAlpha;
  p->vS = opt_.vScale;
  p->vR = static_cast<float>(rnd.range(opt_.angularSpeedMin, opt_.angularSpeedMax));
  p->isActive = true;
  img.isVisible = true;
}

void CustomParticleEmitter::move() {
  // Particle positions are local to this group but are compared with screen edges, so the limits
  // fit only while the two coordinate systems agree.
  const auto& screen = constants().viewDefs.screen;
  const float left = static_cast<float>(screen.originX), top = static_cast<float>(screen.originY);
  const float right = left + static_cast<float>(screen.width), bottom = top + static_cast<float>(screen.height);
  for (Particle& p : pool_) {
    if (!p.isActive) continue;
    eng::Image& img = *p.image;
    img.x += p.vX * step;
    img.y += p.vY * step;
    img.alpha += p.vA * step;
    img.rotation += p.vR * step;
    // With a start scale of 1 and vScale of -0.5, each frame takes off 0.03 and the particle
    // retires on the 34th.
    img.xScale += p.vS * step;
    img.yScale += p.vS * step;
    // The margin is the full width or height at emission: a particle 40 wide goes once its x is 40
    // beyond a side. One emitted on screen with zero speed, vAlpha and vScale meets none of these
    // tests and stays active, so such settings make the pool grow with each emission once the idle
    // ones are used up.
    const bool gone = img.xScale <= 0.001f || img.yScale <= 0.001f || img.alpha <= 0 ||
                      img.x + p.width <= left || img.x - p.width >= right || img.y + p.height <= top ||
                      img.y - p.height >= bottom;
    if (gone) {
      img.isVisible = false;
      p.isActive = false;
    }
  }
}
