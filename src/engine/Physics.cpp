/*
 * Ties Box2D bodies to display objects through entries that hold the object's address and a life
 * token, checked before the object is touched. Calls from outside change the world directly, while
 * contacts met during a step are queued and reach the listeners only after the positions have been
 * written back. A body goes in two stages: its entry is marked removed, then swept. While `busy`
 * is set, calls from listeners only mark, so the entries named by queued contacts stay valid until
 * the step ends. Units are converted between content units and metres, and between degrees and
 * radians, on the way in and out.
 */
#include "engine/Physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>

#include "engine/Engine.h"

namespace eng {

namespace {
// Degrees in one radian: dividing by it turns an object's rotation into a body's angle,
// multiplying turns the angle back. 90 degrees / 57.3 gives about 1.57 radians.
constexpr float degPerRad = 180.0f / std::numbers::pi_v<float>;
constexpr int velocityIterations = 8, positionIterations = 3;

// True only when no value is NaN or infinite. A single such value in a body would spread through
// the solver to whatever it touches, so callers check before they hand anything to Box2D.
bool finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
float toMetres(float units) { return units / Physics::unitsPerMetre; }
float toUnits(float metres) { return metres * Physics::unitsPerMetre; }
}  // namespace

struct Physics::Impl : b2ContactListener {
  // One body and the object it moves. Entries are held by unique_ptr because the body's user data,
  // `byObject` and queued events all keep their address, which must not change when the vector
  // grows.
  struct Entry {
    DisplayObject* obj;
    LifeToken token;
    b2Body* body = nullptr;
    BodyType type;
    // The object's place as the body last knew it. A difference from the object's present values
    // means that code moved the object, which is how followObjects tells such a move from the
    // world's own.
    float lastX = 0, lastY = 0, lastRotation = 0;
    bool removed = false;
    bool objectAlive() const { return !token.expired(); }
    bool live() const { return !removed && objectAlive(); }
  };
  struct Event {
    Entry* a;
    Entry* b;
    bool sensorA, sensorB;
  };
  struct Listener {
    // Either `world` or `own` is set, not both. `obj` and `token` belong to the second kind; for a
    // world listener `obj` stays null, so the sweep doesn't look at its empty token.
    int id;
    std::function<void(const Collision&)> world;
    std::function<void(DisplayObject&, DisplayObject&)> own;
    const DisplayObject* obj = nullptr;
    LifeToken token;
    bool removed = false;
  };

  b2World world{b2Vec2(0, 9.8f)};
  std::vector<std::unique_ptr<Entry>> entries;  // in the order added, so a play repeats exactly
  std::unordered_map<const DisplayObject*, Entry*> byObject;
  std::vector<Event> events;
  std::vector<Listener> listeners;
  int nextListener = 1;
  bool busy = false;  // inside a step or its dispatch: destruction waits

  Impl() { world.SetContactListener(this); }
  ~Impl() override { world.SetContactListener(nullptr); }

  // Called by Box2D inside Step, while the world is locked and bodies can't be created or
  // destroyed. The contact is therefore only noted, with the sensor flags copied, and reported
  // later by dispatch.
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    auto* ea = reinterpret_cast<Entry*>(fa->GetBody()->GetUserData().pointer);
    auto* eb = reinterpret_cast<Entry*>(fb->GetBody()->GetUserData().pointer);
    if (ea && eb) events.push_back({ea, eb, fa->IsSensor(), fb->IsSensor()});
  }

  // The map is keyed by address, so an entry may outlive its object until the next sweep. The
  // check for a live entry keeps such a leftover from being taken for a body of the object asked
  // about.
  Entry* find(const DisplayObject& obj) const {
    auto it = byObject.find(&obj);
    if (it == byObject.end() || !it->second->live()) return nullptr;
    return it->second;
  }

  void markRemoved(Entry& e) {
    if (e.removed) return;
    e.removed = true;
    auto it = byObject.find(e.obj);
    // The map is cleared only if it still names this entry, so a newer body registered under the
    // same address keeps its place.
    if (it != byObject.end() && it->second == &e) byObject.erase(it);
    // A removed body takes no part from now on, even before it is destroyed.
    if (e.body) e.body->SetEnabled(!busy ? e.body->IsEnabled() : false);
  }

  // Destroys what was marked and what belongs to expired objects. It must not run inside Step or
  // while events are being dispatched, as it frees entries that events point to.
  void sweep() {
    for (auto& e : entries)
      if (!e->removed && !e->objectAlive()) markRemoved(*e);
    std::erase_if(entries, [this](const std::unique_ptr<Entry>& e) {
      if (!e->removed) return false;
      if (e->body) world.DestroyBody(e->body);
      return true;
    });
    std::erase_if(listeners, [](const Listener& l) { return l.removed || (l.obj && l.token.expired()); });
  }

  void wakeAround(b2Body* body) {
    struct Query : b2QueryCallback {
      bool ReportFixture(b2Fixture* f) override {
        if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
        // True tells Box2D to go on with the query, so that every overlapping fixture is reported
        // and not just the first.
        return true;
      }
    } query;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
      for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, body->GetTransform(), i);
        world.QueryAABB(&query, box);
      }
  }

  // Objects moved by code since the last step go there at once.
  void followObjects() {
    for (auto& e : entries) {
      if (!e->live()) continue;
      const DisplayObject& o = *e->obj;
      if (o.x == e->lastX && o.y == e->lastY && o.rotation == e->lastRotation) continue;
      // The last values stay as they were, so an object with a NaN coordinate is looked at again
      // each step and followed once its values are finite.
      if (!finite({o.x, o.y, o.rotation})) continue;
      e->body->SetTransform(b2Vec2(toMetres(o.x), toMetres(o.y)), o.rotation / degPerRad);
      e->lastX = o.x, e->lastY = o.y, e->lastRotation = o.rotation;
      if (e->type == BodyType::Static)
        wakeAround(e->body);  // what rests where a static body moves must feel it
      else
        e->body->SetAwake(true);
    }
  }

  void writeBack() {
    for (auto& e : entries) {
      if (!e->live() || e->type == BodyType::Static) continue;
      const b2Vec2 p = e->body->GetPosition();
      DisplayObject& o = *e->obj;
      o.x = toUnits(p.x);
      o.y = toUnits(p.y);
      o.rotation = e->body->GetAngle() * degPerRad;
      // Records exactly what was stored in the object, so the next followObjects sees no
      // difference and doesn't teleport the body to its own rounded position.
      e->lastX = o.x, e->lastY = o.y, e->lastRotation = o.rotation;
    }
  }

  void dispatch() {
    std::vector<Event> batch;
    // Takes the queue away before any listener runs, so the loop isn't disturbed if `events`
    // changes meanwhile.
    batch.swap(events);
    for (const Event& ev : batch) {
      const size_t n = listeners.size();  // listeners added meanwhile hear the next contact
      for (size_t i = 0; i < n; ++i) {
        // A body removed by an earlier listener or contact counts no more.
        if (!ev.a->live() || !ev.b->live()) break;
        Listener& l = listeners[i];
        if (l.removed) continue;
        if (l.world) {
          Collision c{ev.a->obj, ev.b->obj, ev.sensorA, ev.sensorB};
          const auto fn = l.world;  // held: the listener may remove itself
          engine().safeCall("collision listener", [&] { fn(c); });
        } else if (l.own && !l.token.expired() && (l.obj == ev.a->obj || l.obj == ev.b->obj)) {
          DisplayObject* self = l.obj == ev.a->obj ? ev.a->obj : ev.b->obj;
          DisplayObject* other = self == ev.a->obj ? ev.b->obj : ev.a->obj;
          // Copied because a listener that adds another may make the vector reallocate, which
          // would leave `l` dangling during the call.
          const auto fn = l.own;
          engine().safeCall("collision listener", [&] { fn(*self, *other); });
        }
      }
    }
  }
};

Physics::Physics() : impl_(std::make_unique<Impl>()) {}

Physics::~Physics() {
  // The hook's function captures `this`, so it must be gone before the object is.
  if (hookId_) engine().removePhaseHook(hookId_);
}

void Physics::start() {
  running_ = true;
  // The hook is added once and stays through a pause; `running_` alone decides whether it steps.
  // Repeated start calls thus never lead to two steps a frame.
  if (!hookId_)
    hookId_ = engine().addPhaseHook(FramePhase::Physics, [this] {
      if (!running_) return;
      engine().stayAwake();
      step();
    });
}

void Physics::pause() { running_ = false; }

bool Physics::setGravity(float gx, float gy) {
  if (!finite({gx, gy})) {
    std::fprintf(stderr, "[physics] gravity (%g, %g) refused\n", gx, gy);
    return false;
  }
  impl_->world.SetGravity(b2Vec2(gx, gy));
  return true;
}

Vec2 Physics::gravity() const {
  const b2Vec2 g = impl_->world.GetGravity();
  return {g.x, g.y};
}

bool Physics::addBody(DisplayObject& obj, const BodyOptions& o) {
  if (obj.isRemoved()) return false;
  if (!finite({o.density, o.friction, o.bounce, o.gravityScale, o.halfWidth, o.halfHeight, o.offsetX,
               o.offsetY, o.radius, obj.x, obj.y, obj.rotation, obj.xScale, obj.yScale}) ||
      o.density < 0 || o.friction < 0 || o.bounce < 0 || o.halfWidth < 0 || o.halfHeight < 0 ||
      o.radius < 0) {
    std::fprintf(stderr, "[physics] body for \"%s\" refused: a value is out of range\n", obj.name.c_str());
    return false;
  }
  float hw = o.halfWidth, hh = o.halfHeight, cx = o.offsetX, cy = o.offsetY;
  // Only when radius and both half sizes are 0 are the bounds used. Bounds of -16 to 16 with an
  // xScale of -2 give a half width of 32 and a centre of 0; fabs keeps a mirrored object's size
  // positive.
  if (o.radius == 0 && hw == 0 && hh == 0) {
    const Bounds b = obj.localBounds();
    hw = std::fabs(b.width() * obj.xScale) / 2;
    hh = std::fabs(b.height() * obj.yScale) / 2;
    cx = (b.xMin + b.xMax) / 2 * obj.xScale;
    cy = (b.yMin + b.yMax) / 2 * obj.yScale;
  }
  if (o.radius == 0 && (hw <= 0 || hh <= 0)) {
    std::fprintf(stderr, "[physics] body for \"%s\" refused: it has no size\n", obj.name.c_str());
    return false;
  }
  // The old body goes only after all checks have passed, so a refused call leaves it in place.
  if (auto it = impl_->byObject.find(&obj); it != impl_->byObject.end()) impl_->markRemoved(*it->second);

  auto entry = std::make_unique<Impl::Entry>(Impl::Entry{&obj, obj.token(), nullptr, o.type});
  b2BodyDef def;
  def.type = o.type == BodyType::Static      ? b2_staticBody
             : o.type == BodyType::Kinematic ? b2_kinematicBody
                                             : b2_dynamicBody;
  def.position.Set(toMetres(obj.x), toMetres(obj.y));
  def.angle = obj.rotation / degPerRad;
  def.fixedRotation = o.isFixedRotation;
  def.allowSleep = o.isSleepingAllowed;
  def.gravityScale = o.gravityScale;
  def.userData.pointer = reinterpret_cast<uintptr_t>(entry.get());
  entry->body = impl_->world.CreateBody(&def);

  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef fd;
  if (o.radius > 0) {
    circle.m_radius = toMetres(o.radius);
    circle.m_p.Set(toMetres(o.offsetX), toMetres(o.offsetY));
    fd.shape = &circle;
  } else {
    box.SetAsBox(toMetres(hw), toMetres(hh), b2Vec2(toMetres(cx), toMetres(cy)), 0);
    fd.shape = &box;
  }
  fd.density = o.density;
  fd.friction = o.friction;
  fd.restitution = o.bounce;
  fd.isSensor = o.isSensor;
  fd.filter.categoryBits = o.categoryBits;
  fd.filter.maskBits = o.maskBits;
  fd.filter.groupIndex = o.groupIndex;
  entry->body->CreateFixture(&fd);
  entry->lastX = obj.x, entry->lastY = obj.y, entry->lastRotation = obj.rotation;
  impl_->byObject[&obj] = entry.get();
  impl_->entries.push_back(std::move(entry));
  // The replaced body is destroyed here, or by the sweep at the end of the step when a listener
  // made the call.
  if (!impl_->busy) impl_->sweep();
  return true;
}

void Physics::removeBody(DisplayObject& obj) {
  auto it = impl_->byObject.find(&obj);
  if (it == impl_->byObject.end()) return;
  impl_->markRemoved(*it->second);
  if (!impl_->busy) impl_->sweep();
}

bool Physics::hasBody(const DisplayObject& obj) const { return impl_->find(obj) != nullptr; }

size_t Physics::bodyCount() const {
  size_t n = 0;
  for (const auto& e : impl_->entries) n += e->live();
  return n;
}

bool Physics::setLinearVelocity(DisplayObject& obj, float vx, float vy) {
  Impl::Entry* e = impl_->find(obj);
  if (!e || !finite({vx, vy})) return false;
  e->body->SetLinearVelocity(b2Vec2(toMetres(vx), toMetres(vy)));
  return true;
}

Vec2 Physics::linearVelocity(const DisplayObject& obj) const {
  Impl::Entry* e = impl_->find(obj);
  if (!e) return {};
  const b2Vec2 v = e->body->GetLinearVelocity();
  return {toUnits(v.x), toUnits(v.y)};
}

bool Physics::applyForce(DisplayObject& obj, float fx, float fy) {
  Impl::Entry* e = impl_->find(obj);
  if (!e || !finite({fx, fy})) return false;
  e->body->ApplyForceToCenter(b2Vec2(fx, fy), true);
  return true;
}

bool Physics::applyLinearImpulse(DisplayObject& obj, float ix, float iy) {
  Impl::Entry* e = impl_->find(obj);
  if (!e || !finite({ix, iy})) return false;
  e->body->ApplyLinearImpulseToCenter(b2Vec2(ix, iy), true);
  return true;
}

bool Physics::setGravityScale(DisplayObject& obj, float scale) {
  Impl::Entry* e = impl_->find(obj);
  if (!e || !finite({scale})) return false;
  e->body->SetGravityScale(scale);
  // Changing the scale doesn't wake a sleeping body by itself, and a sleeping one would go on
  // hanging or resting as before.
  e->body->SetAwake(true);
  return true;
}

bool Physics::isAwake(const DisplayObject& obj) const {
  Impl::Entry* e = impl_->find(obj);
  return e && e->body->IsAwake();
}

int Physics::addCollisionListener(std::function<void(const Collision&)> fn) {
  // Both kinds of listener draw ids from this one counter, which starts at 1, so an id is enough
  // to remove either and 0 is never given out.
  const int id = impl_->nextListener++;
  impl_->listeners.push_back({id, std::move(fn), {}, nullptr, {}});
  return id;
}

int Physics::addCollisionListener(DisplayObject& obj,
                                  std::function<void(DisplayObject&, DisplayObject&)> fn) {
  const int id = impl_->nextListener++;
  impl_->listeners.push_back({id, {}, std::move(fn), &obj, obj.token()});
  return id;
}

void Physics::removeCollisionListener(int id) {
  for (auto& l : impl_->listeners)
    if (l.id == id) l.removed = true;
  if (!impl_->busy) impl_->sweep();
}

void Physics::step() {
  Impl& m = *impl_;
  if (m.busy) return;  // a listener asking for a step gets none
  m.busy = true;
  // Bodies whose objects have expired go before the world moves, so they can't push anything in
  // this step.
  m.sweep();
  m.followObjects();
  m.world.Step(stepSeconds, velocityIterations, positionIterations);
  m.writeBack();
  m.dispatch();
  m.busy = false;
  m.sweep();
}

}  // namespace eng
