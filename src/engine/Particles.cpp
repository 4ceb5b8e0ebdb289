/*
 * Reads particle settings from a JSON table, simulates the particles on the CPU and draws them as
 * textured, turned squares. A checked EmitterParams is handed to an Emitter, which hooks itself
 * into the Sprites phase of the frame. Each run of that hook ages and moves the living particles,
 * then makes the new ones that are due. Positions are kept relative to the emitter, and drawing
 * only reads them. A change counter raised by the simulation tells drawState() that the picture
 * differs.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace eng {

namespace {
constexpr double degToRad = 3.14159265358979323846 / 180.0;

// -1..1 from the engine's one random source.
float spread() {
  return static_cast<float>(Engine::current().random().uniform() * 2 - 1);
}

// The comparisons are ordered so that a NaN fails the first one and comes out as 0.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
}  // namespace

// Keys that are absent keep the defaults of EmitterParams. `error` may be null and is written only
// on failure.
std::optional<EmitterParams> EmitterParams::fromJson(const nlohmann::json& t, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<EmitterParams> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!t.is_object()) return fail("the parameter table is not an object");
  EmitterParams p;
  std::string bad;
  // A null counts as absent. A wrong type or a non-finite number does not stop the reading: the
  // first bad key is remembered and reported once every key has been looked at.
  auto num = [&](const char* key, double& out) {
    auto it = t.find(key);
    if (it == t.end() || it->is_null()) return;
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
      if (bad.empty()) bad = key;
      return;
    }
    out = it->get<double>();
  };
  // Starts from the present value, so a missing key changes nothing. The range is checked before
  // the cast because converting a double that does not fit an int is undefined; fractions are cut
  // off, so 1.9 becomes 1.
  auto whole = [&](const char* key, int& out) {
    double v = out;
    num(key, v);
    if (v < -1e9 || v > 1e9) {
      if (bad.empty()) bad = key;
      return;
    }
    out = static_cast<int>(v);
  };
  whole("emitterType", p.emitterType);
  whole("maxParticles", p.maxParticles);
  num("duration", p.duration);
  num("angle", p.angle);
  num("angleVariance", p.angleVariance);
  num("speed", p.speed);
  num("speedVariance", p.speedVariance);
  num("particleLifespan", p.particleLifespan);
  num("particleLifespanVariance", p.particleLifespanVariance);
  num("startParticleSize", p.startParticleSize);
  num("startParticleSizeVariance", p.startParticleSizeVariance);
  num("finishParticleSize", p.finishParticleSize);
  num("finishParticleSizeVariance", p.finishParticleSizeVariance);
  num("startColorRed", p.startColorRed);
  num("startColorGreen", p.startColorGreen);
  num("startColorBlue", p.startColorBlue);
  num("startColorAlpha", p.startColorAlpha);
  num("startColorVarianceRed", p.startColorVarianceRed);
  num("startColorVarianceGreen", p.startColorVarianceGreen);
  num("startColorVarianceBlue", p.startColorVarianceBlue);
  num("startColorVarianceAlpha", p.startColorVarianceAlpha);
  num("finishColorRed", p.finishColorRed);
  num("finishColorGreen", p.finishColorGreen);
  num("finishColorBlue", p.finishColorBlue);
  num("finishColorAlpha", p.finishColorAlpha);
  num("finishColorVarianceRed", p.finishColorVarianceRed);
  num("finishColorVarianceGreen", p.finishColorVarianceGreen);
  num("finishColorVarianceBlue", p.finishColorVarianceBlue);
  num("finishColorVarianceAlpha", p.finishColorVarianceAlpha);
  num("rotationStart", p.rotationStart);
  num("rotationStartVariance", p.rotationStartVariance);
  num("rotationEnd", p.rotationEnd);
  num("rotationEndVariance", p.rotationEndVariance);
  num("sourcePositionVariancex", p.sourcePositionVariancex);
  num("sourcePositionVariancey", p.sourcePositionVariancey);
  num("gravityx", p.gravityx);
  num("gravityy", p.gravityy);
  num("radialAcceleration", p.radialAcceleration);
  num("radialAccelVariance", p.radialAccelVariance);
  num("tangentialAcceleration", p.tangentialAcceleration);
  num("tangentialAccelVariance", p.tangentialAccelVariance);
  num("maxRadius", p.maxRadius);
  num("maxRadiusVariance", p.maxRadiusVariance);
  num("minRadius", p.minRadius);
  num("minRadiusVariance", p.minRadiusVariance);
  num("rotatePerSecond", p.rotatePerSecond);
  num("rotatePerSecondVariance", p.rotatePerSecondVariance);
  whole("blendFuncSource", p.blendFuncSource);
  whole("blendFuncDestination", p.blendFuncDestination);
  // Unlike the numbers, a null here is refused, since it is not a string.
  if (auto it = t.find("textureFileName"); it != t.end()) {
    if (!it->is_string())
      bad = bad.empty() ? "textureFileName" : bad;
    else
      p.textureFileName = it->get<std::string>();
  }
  if (!bad.empty()) return fail("\"" + bad + "\" is not a usable value");
  if (p.emitterType != 0 && p.emitterType != 1) return fail("\"emitterType\" is neither 0 nor 1");
  // A generous limit: a typo of a few zeros must not take the memory.
  if (p.maxParticles < 0 || p.maxParticles > 100000) return fail("\"maxParticles\" is out of range");
  // A lifespan of exactly 0 passes, but update() then emits nothing.
  if (p.particleLifespan < 0) return fail("\"particleLifespan\" is negative");
  // Shorter lives than a frame are never seen and would ask for endless emission.
  if (p.particleLifespan > 0 && p.particleLifespan < 1.0 / 60)
    return fail("\"particleLifespan\" is shorter than one frame");
  return p;
}

Emitter::Emitter(EmitterParams params, std::string texturePath, bool startNow)
    : params_(std::move(params)), texture_(std::move(texturePath)) {
  // Only the first 4096 places are reserved up front; a larger emitter grows its list as particles
  // appear.
  particles_.reserve(static_cast<size_t>(std::min(params_.maxParticles, 4096)));
  Engine& engine = Engine::current();
  lastUs_ = engine.nowUs();  // its clock starts when it is made
  const LifeToken alive = token();
  // The hook holds a bare `this`, so the token is tested before anything of the emitter is
  // touched.
  hookId_ = engine.addPhaseHook(FramePhase::Sprites, [this, alive, &engine] {
    if (!alive.expired()) update(engine.nowUs());
  });
  if (startNow) start();
}

Emitter::~Emitter() { unhook(); }

// Reached from both onRemoved() and the destructor; setting the id to 0 makes the second call do
// nothing.
void Emitter::unhook() {
  if (hookId_) Engine::current().removePhaseHook(hookId_);
  hookId_ = 0;
}

void Emitter::onRemoved() {
  unhook();
  DisplayObject::onRemoved();
}

// Restarts the duration and drops any fraction of a particle still owed. Particles already alive
// stay as they are.
void Emitter::start() {
  emitting_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
}

// Ends emission only: update() goes on moving the living particles until they have aged out.
void Emitter::stop() { emitting_ = false; }

// Treats each square as unturned, so a turned corner may reach outside; drawnBounds() allows for
// that. The box starts at the first particle, so the emitter's origin is not drawn into it.
Bounds Emitter::localBounds() const {
  if (particles_.empty()) return {};
  Bounds b{particles_[0].x, particles_[0].y, particles_[0].x, particles_[0].y};
  for (const Particle& p : particles_) {
    const float h = p.size / 2;
    b.include(Vec2{p.x - h, p.y - h});
    b.include(Vec2{p.x + h, p.y + h});
  }
  return b;
}

// Each varied value is its base plus the variance times a random -1..1. Changes are stored per
// second as (end - start) / life, so the end value is reached as the particle dies: size 20 to 10
// over 2 seconds gives a deltaSize of -5.
void Emitter::addParticle() {
  const EmitterParams& q = params_;
  Particle p;
  p.startX = 0;
  p.startY = 0;
  p.x = static_cast<float>(q.sourcePositionVariancex * spread());
  p.y = static_cast<float>(q.sourcePositionVariancey * spread());
  p.life = std::max(0.f, static_cast<float>(q.particleLifespan + q.particleLifespanVariance * spread()));
  // A variance can bring the life down to 0. Dividing by 1 instead keeps the rates finite, and the
  // next update that advances time removes the particle.
  const float life = p.life > 0 ? p.life : 1;
  auto colour = [&](double r, double g, double b, double a, double vr, double vg, double vb, double va) {
    return Color{clamp01(static_cast<float>(r + vr * spread())), clamp01(static_cast<float>(g + vg * spread())),
                 clamp01(static_cast<float>(b + vb * spread())), clamp01(static_cast<float>(a + va * spread()))};
  };
  const Color c0 = colour(q.startColorRed, q.startColorGreen, q.startColorBlue, q.startColorAlpha,
                          q.startColorVarianceRed, q.startColorVarianceGreen, q.startColorVarianceBlue,
                          q.startColorVarianceAlpha);
  const Color c1 = colour(q.finishColorRed, q.finishColorGreen, q.finishColorBlue, q.finishColorAlpha,
                          q.finishColorVarianceRed, q.finishColorVarianceGreen, q.finishColorVarianceBlue,
                          q.finishColorVarianceAlpha);
  p.color = c0;
  p.deltaColor = {(c1.r - c0.r) / life, (c1.g - c0.g) / life, (c1.b - c0.b) / life, (c1.a - c0.a) / life};
  const float size0 =
      std::max(0.f, static_cast<float>(q.startParticleSize + q.startParticleSizeVariance * spread()));
  p.size = size0;
  // With a negative finish size no end size is worked out, and deltaSize keeps its initial value.
  if (q.finishParticleSize >= 0) {
    const float size1 =
        std::max(0.f, static_cast<float>(q.finishParticleSize + q.finishParticleSizeVariance * spread()));
    p.deltaSize = (size1 - size0) / life;
  }
  const float r0 = static_cast<float>(q.rotationStart + q.rotationStartVariance * spread());
  const float r1 = static_cast<float>(q.rotationEnd + q.rotationEndVariance * spread());
  p.rotation = r0;
  p.deltaRotation = (r1 - r0) / life;
  const float a = static_cast<float>((q.angle + q.angleVariance * spread()) * degToRad);
  // Type 0 flies freely, with its velocity in a y-up frame: angle 90 and speed 100 give a vy of
  // 100, which update() subtracts from y.
  if (q.emitterType == 0) {
    const float v = static_cast<float>(q.speed + q.speedVariance * spread());
    p.vx = v * std::cos(a);
    p.vy = v * std::sin(a);
    p.radialAccel = static_cast<float>(q.radialAcceleration + q.radialAccelVariance * spread());
    p.tangentialAccel = static_cast<float>(q.tangentialAcceleration + q.tangentialAccelVariance * spread());
  } else {
    // Other emitters circle the origin while the radius goes from maxRadius to minRadius. The
    // position set from the source variance above is overwritten here.
    const float r0r = static_cast<float>(q.maxRadius + q.maxRadiusVariance * spread());
    const float r1r = static_cast<float>(q.minRadius + q.minRadiusVariance * spread());
    p.radius = r0r;
    p.deltaRadius = (r1r - r0r) / life;
    p.angle = a;
    // Holds radians per second despite its name, because update() adds it straight to the angle in
    // radians.
    p.degreesPerSecond = static_cast<float>((q.rotatePerSecond + q.rotatePerSecondVariance * spread()) * degToRad);
    p.x = -std::cos(a) * r0r;
    p.y = std::sin(a) * r0r;
  }
  particles_.push_back(p);
}

// Advances by the whole time since the last call, in seconds, with no upper limit on the step.
void Emitter::update(int64_t nowUs) {
  if (lastUs_ < 0) lastUs_ = nowUs;
  const float dt = static_cast<float>((nowUs - lastUs_) / 1e6);
  lastUs_ = nowUs;
  // Asked for even when no time has passed. Once emission has ended and the last particle is gone,
  // the emitter stops asking.
  if (emitting_ || !particles_.empty()) Engine::current().stayAwake();
  if (!(dt > 0)) return;
  if (!particles_.empty()) ++moves_;  // they move, age or go: the next frame differs
  const EmitterParams& q = params_;
  // Move and age what is there first, so a new particle starts where it is made.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.life -= dt;
    if (p.life <= 0) {
      // The last particle fills the gap, which avoids shifting the rest but changes their order.
      // `i` stays put so that the moved particle is also updated in this step.
      particles_[i] = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (q.emitterType == 0) {
      // In the file's y-up frame: own y is negated.
      const float px = p.x - p.startX, py = -(p.y - p.startY);
      // A particle exactly at its start point has no outward direction, so only gravity acts on
      // it.
      const float len = std::hypot(px, py);
      float rx = 0, ry = 0;
      if (len > 0) {
        rx = px / len;
        ry = py / len;
      }
      // The outward direction turned a quarter: outward (1, 0) gives a push along (0, 1).
      const float tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
      // Velocity changes first, and the position then uses the new velocity.
      p.vx += (rx * p.radialAccel + tx + static_cast<float>(q.gravityx)) * dt;
      p.vy += (ry * p.radialAccel + ty + static_cast<float>(q.gravityy)) * dt;
      p.x += p.vx * dt;
      p.y -= p.vy * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.x = -std::cos(p.angle) * p.radius;
      p.y = std::sin(p.angle) * p.radius;
    }
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    p.color = {clamp01(p.color.r + p.deltaColor.r * dt), clamp01(p.color.g + p.deltaColor.g * dt),
               clamp01(p.color.b + p.deltaColor.b * dt), clamp01(p.color.a + p.deltaColor.a * dt)};
    ++i;
  }
  if (!emitting_) return;
  if (q.particleLifespan > 0 && q.maxParticles > 0) {
    // This rate fills the emitter in one lifespan: 100 particles living 2 seconds make 50 a
    // second. A step of 0.03 seconds owes 1.5, so one is made and 0.5 is carried over.
    const double rate = q.maxParticles / q.particleLifespan;
    emitCounter_ += dt * rate;
    // What is due beyond the room left is dropped, not walked one by one.
    const double due = std::floor(emitCounter_);
    emitCounter_ -= due;
    const double room = q.maxParticles - static_cast<double>(particles_.size());
    const int n = static_cast<int>(std::min(due, std::max(room, 0.0)));
    // Needed when the list was empty at the start of the step, as the earlier increment was then
    // skipped.
    if (n > 0) ++moves_;
    for (int i = n; i > 0; --i) addParticle();
  }
  // Counted after emission, so the step that reaches the duration still emits. A negative duration
  // runs until stop() is called.
  elapsed_ += dt;
  if (q.duration >= 0 && elapsed_ >= q.duration) emitting_ = false;
}

// A particle of size 10 reaches 7.072 from its centre here, against 5 in localBounds(). The first
// box replaces the default one, so that default does not widen the result.
Bounds Emitter::drawnBounds() const {
  Bounds b;
  bool any = false;
  for (const Particle& p : particles_) {
    const float r = std::fabs(p.size) * 0.7072f;  // half the diagonal of its square, at any turn
    const Bounds pb{p.x - r, p.y - r, p.x + r, p.y + r};
    if (!any)
      b = pb;
    else
      b.include(pb);
    any = true;
  }
  return b;
}

// The counter stands for all particle values, so they need not be added one by one. Code that
// changes particles elsewhere must raise moves_ too.
void Emitter::drawState(DrawState& s) const {
  s.add(moves_);
  s.add(particles_.size());
}

void Emitter::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  float a = parentAlpha * alpha;
  a = a > 0 ? (a < 1 ? a : 1) : 0;
  if (!isVisible || a <= 0 || particles_.empty() || texture_.empty()) return;
  const DrawContext::Texture tex = ctx.image(texture_);
  if (!tex.tex) return;
  // Kept between calls to reuse its memory and shared by all emitters drawn on the same thread, so
  // it must be cleared first.
  static thread_local std::vector<DrawContext::Quad> quads;
  quads.clear();
  for (const Particle& p : particles_) {
    const float h = p.size / 2;
    const float r = static_cast<float>(p.rotation * degToRad);
    // Half the size is already multiplied in, so the unit corners are turned and scaled at once.
    // With size 10 and a quarter turn, cs is 0 and sn is 5, which takes corner (-1, -1) to (5, -5)
    // from the centre.
    const float cs = std::cos(r) * h, sn = std::sin(r) * h;
    DrawContext::Quad quad;
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
      quad.p[i] = {p.x + corners[i].x * cs - corners[i].y * sn, p.y + corners[i].x * sn + corners[i].y * cs};
    quad.color = p.color;
    quads.push_back(quad);
  }
  // The emitter's combined alpha is passed separately; the quads carry only the particles' own
  // colours.
  ctx.drawQuads(tex, toContent, quads, params_.blendFuncDestination == 1, a);
}

}  // namespace eng
