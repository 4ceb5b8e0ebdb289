/*
 * Gives display objects their attention animations through one record per object, kept in a
 * registry here and not in the object itself. Each add function looks the record up, stores its
 * options and fills in closures that run transitions on the engine. The closures hold raw pointers
 * to object and record, so they test the object's life token before they touch either. A removed
 * object gets a shared record that does nothing, so callers need no null check.
 */
#include "classes/FancyAnimationHelper.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"

namespace FancyAnimationHelper {

namespace {
struct Entry {
  const eng::DisplayObject* obj;
  eng::LifeToken token;
  std::unique_ptr<Animations> anims;
};

// Records by object; an entry whose object died is dropped on the next look-up.
std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

Animations* of(eng::DisplayObject& obj) {
  if (obj.isRemoved()) return nullptr;
  auto& r = registry();
  // Dead entries go before the search, because a new object may be created at a dead one's address
  // and would otherwise be given its record.
  std::erase_if(r, [](const Entry& e) { return e.token.expired(); });
  for (auto& e : r)
    if (e.obj == &obj) return e.anims.get();
  // The vector may move its entries as it grows, but each record sits behind its own pointer, so
  // the addresses held by the closures stay valid.
  r.push_back({&obj, obj.token(), std::make_unique<Animations>()});
  return r.back().anims.get();
}

namespace {
Animations& record(eng::DisplayObject& obj) {
  // For a removed object: a record whose operations do nothing.
  static Animations dead;
  Animations* a = of(obj);
  if (a) return *a;
  // Filled again on every call, since the record is shared and an earlier caller may have changed
  // it.
  dead.wobble = dead.popUp = [](std::function<void()>) {};
  dead.infinityWobble = dead.continueInfinityWobble = dead.cancelInfinityWobble = [] {};
  dead.yoyo.reset();
  return dead;
}

// One swing: +rot in dur/2, -rot in dur, back to 0 in dur/2; then the next
// swing while animCount is above 0, else onDone.
void swing(eng::DisplayObject* obj, eng::LifeToken alive, Animations* a, std::function<void()> onDone) {
  auto& tr = eng::engine().transitions();
  // Options are copied per swing, so a change made during a swing counts from the next one. With
  // the defaults a swing takes 100 + 200 + 100 = 400 ms, and count 2 gives three swings, 1200 ms
  // in all.
  const WobbleOptions w = a->wobbleParams;
  auto guard = [alive](auto fn) {
    return [alive, fn] {
      if (!alive.expired()) fn();
    };
  };
  a->curTrans = tr.to(obj, eng::TransitionParams().rotation(w.rot).ms(w.dur / 2).then(guard([=] {
    a->curTrans = eng::engine().transitions().to(
        obj, eng::TransitionParams().rotation(-w.rot).ms(w.dur).then(guard([=] {
          a->curTrans = eng::engine().transitions().to(
              obj, eng::TransitionParams().rotation(0).ms(w.dur / 2).then(guard([=] {
                // Cleared before onDone runs, so a transition started from there is not
                // overwritten with 0 afterwards.
                a->curTrans = 0;
                if (a->animCount > 0) {
                  --a->animCount;
                  swing(obj, alive, a, onDone);
                } else if (onDone) {
                  onDone();
                }
              })));
        })));
  })));
}
}  // namespace

Animations& addWobble(eng::DisplayObject& obj, WobbleOptions options) {
  Animations& a = record(obj);
  if (obj.isRemoved()) return a;
  a.wobbleParams = options;
  eng::DisplayObject* o = &obj;
  const eng::LifeToken alive = obj.token();
  Animations* ap = &a;
  a.wobble = [o, alive, ap](std::function<void()> onDone) {
    if (alive.expired()) return;
    ap->animCount = ap->wobbleParams.count;
    swing(o, alive, ap, std::move(onDone));
  };
  return a;
}

Animations& addInfinityWobble(eng::DisplayObject& obj, InfinityWobbleOptions options) {
  Animations& a = addWobble(obj, options.wobbleParams);
  if (obj.isRemoved()) return a;
  a.infinityDelay = options.delay;
  a.infinityCancelled = true;
  eng::DisplayObject* o = &obj;
  const eng::LifeToken alive = obj.token();
  Animations* ap = &a;
  // The swings and the pause after them are one endless transition, so a
  // restart or a cancel drops the whole loop at once.
  a.continueInfinityWobble = [o, alive, ap] {
    if (alive.expired()) return;
    auto& tr = eng::engine().transitions();
    if (ap->curTrans) tr.cancel(ap->curTrans);
    const WobbleOptions w = ap->wobbleParams;
    std::vector<eng::TransitionParams> steps;
    // The bound is inclusive because count means the swings after the first: 2 gives three swings
    // of 400 ms, then the 3000 ms pause, a loop of 4200 ms. A negative count still gives one
    // swing.
    for (int i = 0; i <= std::max(w.count, 0); ++i) {
      steps.push_back(eng::TransitionParams().rotation(w.rot).ms(w.dur / 2));
      steps.push_back(eng::TransitionParams().rotation(-w.rot).ms(w.dur));
      steps.push_back(eng::TransitionParams().rotation(0).ms(w.dur / 2));
    }
    steps.push_back(eng::TransitionParams().ms(ap->infinityDelay));
    ap->curTrans = tr.repeatForever(o, std::move(steps));
  };
  a.infinityWobble = [alive, ap] {
    if (alive.expired()) return;
    ap->infinityCancelled = false;
    ap->continueInfinityWobble();
  };
  a.cancelInfinityWobble = [o, alive, ap] {
    if (alive.expired()) return;
    ap->infinityCancelled = true;
    eng::engine().transitions().cancel(o);  // the owner's transitions too, as the hint stops
    ap->curTrans = 0;
    o->rotation = 0;
  };
  return a;
}

Animations& addPopUp(eng::DisplayObject& obj) {
  Animations& a = record(obj);
  if (obj.isRemoved()) return a;
  eng::DisplayObject* o = &obj;
  const eng::LifeToken alive = obj.token();
  a.popUp = [o, alive](std::function<void()> onDone) {
    if (alive.expired()) return;
    o->isVisible = true;
    // The scale at the time of the call is the size to grow back to, so it must be read before the
    // object is shrunk.
    const float sx = o->xScale, sy = o->yScale;
    o->xScale = o->yScale = 0.001f;
    eng::engine().transitions().to(o, eng::TransitionParams().xScale(sx).yScale(sy).ms(200).then([onDone] {
      if (onDone) onDone();
    }));
  };
  return a;
}

Animations& addYoyo(eng::DisplayObject& obj, YoyoOptions options) {
  Animations& a = record(obj);
  if (obj.isRemoved()) return a;
  a.yoyo = std::make_unique<Animations::Yoyo>();
  Animations::Yoyo* y = a.yoyo.get();
  y->options = options;
  eng::DisplayObject* o = &obj;
  const eng::LifeToken alive = obj.token();
  // Grow, then shrink, and again, until stop.
  auto pulse = std::make_shared<std::function<void(bool)>>();
  // The pulse refers to itself only weakly; play holds the owning reference. A strong one would be
  // a cycle that never frees, and with this one a pending step finds nothing to call once the yoyo
  // record has been replaced.
  std::weak_ptr<std::function<void(bool)>> weakPulse = pulse;
  *pulse = [o, alive, y, weakPulse](bool grow) {
    if (alive.expired() || !y->running) return;
    const YoyoOptions& op = y->options;
    y->trans = eng::engine().transitions().to(
        o, eng::TransitionParams()
               .xScale(grow ? op.maxScaleX : op.minScaleX)
               .yScale(grow ? op.maxScaleY : op.minScaleY)
               .ms(op.time)
               .ease(op.transition)
               .then([weakPulse, grow] {
                 if (auto p = weakPulse.lock()) (*p)(!grow);
               }));
  };
  y->play = [y, pulse] {
    // A second play during a pulse would start a rival chain on the same scales.
    if (y->running) return;
    y->running = true;
    (*pulse)(true);
  };
  y->stop = [o, alive, y](bool toRest) {
    if (alive.expired()) return;
    // Lowered before the cancel, so a step that is still called sees it and does not start the
    // next half.
    y->running = false;
    if (y->trans) eng::engine().transitions().cancel(y->trans);
    y->trans = 0;
    if (toRest)
      eng::engine().transitions().to(
          o, eng::TransitionParams().xScale(y->options.minScaleX).yScale(y->options.minScaleY).ms(500));
  };
  return a;
}

}  // namespace FancyAnimationHelper
