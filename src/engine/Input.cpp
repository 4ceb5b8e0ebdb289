#include "engine/Input.h"

#include <cmath>
#include <vector>

#include "engine/Engine.h"

namespace eng {

namespace {
// Walks every object under the point from the top-most down and calls `visit`
// on each, until it answers true. A group is visited after its children when
// one of them lay under the point, so an event goes up from the object hit
// through its parent groups before it reaches what lies below them. `hit`
// tells the caller whether anything of `obj` lay under the point.
template <class Visit>
bool walkHits(const DisplayObject& obj, float x, float y, bool parentShown, Visit& visit, bool& hit) {
  hit = false;
  // An alpha of exactly 0 (the object's or a group's) makes it untouchable.
  const bool shown = parentShown && obj.isVisible && obj.alpha > 0;
  if (!shown && !obj.isHitTestable) return false;
  if (obj.isGroup()) {
    const Group& g = static_cast<const Group&>(obj);
    if (g.clipsChildren) {
      // What is clipped away cannot be touched either.
      Vec2 local;
      if (!g.contentToLocal(x, y, local)) return false;
      const Bounds& c = g.clipBox;
      if (local.x < c.xMin || local.x > c.xMax || local.y < c.yMin || local.y > c.yMax) return false;
    }
    // A listener may change or remove the tree: walk a snapshot and skip the dead.
    std::vector<std::pair<const DisplayObject*, LifeToken>> kids;
    kids.reserve(g.children().size());
    for (const auto& c : g.children()) kids.emplace_back(c.get(), c->token());
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (it->second.expired()) continue;
      bool childHit = false;
      if (walkHits(*it->first, x, y, shown, visit, childHit)) return true;
      hit |= childHit;
    }
    if (!hit || obj.isRemoved()) return false;
    return visit(const_cast<DisplayObject&>(obj));
  }
  Vec2 local;
  if (!obj.contentToLocal(x, y, local)) return false;  // a scale of 0 has no area
  if (!obj.hitTestLocal(local)) return false;
  hit = true;
  return visit(const_cast<DisplayObject&>(obj));
}

template <class Visit>
bool walkHits(const Group& stage, float x, float y, Visit& visit) {
  bool hit = false;
  return walkHits(stage, x, y, true, visit, hit);
}

// Offers the event to every object under it, top-most and innermost first,
// until a listener answers true.
template <class Event>
bool deliver(Group& stage, Event& e) {
  bool consumed = false;
  auto visit = [&](DisplayObject& o) {
    consumed = o.dispatch(e);
    return consumed;
  };
  walkHits(stage, e.x, e.y, visit);
  return consumed;
}
}  // namespace

DisplayObject* Input::hitTest(float x, float y) const {
  // Groups come after their children, so the first visit is the top-most leaf.
  DisplayObject* found = nullptr;
  auto visit = [&](DisplayObject& o) {
    found = &o;
    return true;
  };
  walkHits(stage_, x, y, visit);
  return found;
}

void Input::touch(TouchPhase phase, int64_t id, float x, float y, double timeMs) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  TouchEvent e;
  e.phase = phase;
  e.id = id;
  e.x = x;
  e.y = y;
  e.time = timeMs;
  if (phase == TouchPhase::Began) {
    active_[id] = Active{x, y, timeMs, false};
    focus_.erase(id);
  }
  auto act = active_.find(id);
  if (act == active_.end()) return;  // moves of a touch that never began
  e.xStart = act->second.xStart;
  e.yStart = act->second.yStart;
  if (std::hypot(x - e.xStart, y - e.yStart) > tapSlop) act->second.moved = true;
  const bool moved = act->second.moved;

  bool consumed = false;
  auto f = focus_.find(id);
  if (f != focus_.end() && !f->second.second.expired()) {
    f->second.first->dispatch(e);
    consumed = true;  // a focused object owns the touch
  } else {
    if (f != focus_.end()) focus_.erase(f);
    consumed = deliver(stage_, e);
  }
  if (!consumed) {
    auto listeners = runtimeTouch_;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      bool took = false;
      Engine::current().safeCall("runtime touch listener", [&] { took = it->second(e); });
      if (took) break;
    }
  }

  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    active_.erase(id);
    focus_.erase(id);
    if (phase == TouchPhase::Ended && !moved) {
      TapEvent tap;
      tap.x = x;
      tap.y = y;
      tap.time = timeMs;
      deliver(stage_, tap);
    }
  }
}

bool Input::wheel(float x, float y, float dx, float dy) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
  if (dx == 0 && dy == 0) return false;
  bool scrolled = false;
  auto visit = [&](DisplayObject& o) {
    bool took = false;
    Engine::current().safeCall("wheel", [&] { took = o.wheel(dx, dy); });
    if (took) {
      scrolled = true;
      return true;
    }
    if (!o.hasTouchListeners() && !o.hasTapListeners()) return false;
    // A button inside a scroll view lets the wheel go on to the view.
    for (const Group* p = o.parent(); p; p = p->parent())
      if (p->scrollsByWheel()) return false;
    return true;
  };
  walkHits(stage_, x, y, visit);
  return scrolled;
}

void Input::setFocus(DisplayObject* obj, int64_t touchId) {
  if (!obj || obj->isRemoved()) {
    focus_.erase(touchId);
    return;
  }
  focus_[touchId] = {obj, obj->token()};
}

DisplayObject* Input::focus(int64_t touchId) const {
  auto f = focus_.find(touchId);
  if (f == focus_.end() || f->second.second.expired()) return nullptr;
  return f->second.first;
}

void Input::setKeyboardFocus(DisplayObject* obj) {
  if (obj && obj->isRemoved()) obj = nullptr;
  DisplayObject* before = keyboardFocus();
  keyboardFocus_ = {obj, obj ? obj->token() : LifeToken{}};
  if (before == obj) return;
  // Listeners (a text field losing focus) hear of the change at once.
  auto listeners = keyboardFocusListeners_;
  for (auto& [id, fn] : listeners) Engine::current().safeCall("keyboard focus", [&] { fn(obj); });
}

void Input::checkKeyboardFocus() {
  DisplayObject* f = keyboardFocus();
  if (!f) return;
  const DisplayObject* o = f;
  while (o && o != &stage_ && o->isVisible) o = o->parent();
  if (o != &stage_ || !stage_.isVisible) setKeyboardFocus(nullptr);
}

DisplayObject* Input::keyboardFocus() const {
  return keyboardFocus_.second.expired() ? nullptr : keyboardFocus_.first;
}

int Input::addKeyboardFocusListener(std::function<void(DisplayObject*)> fn) {
  const int id = nextId_++;
  keyboardFocusListeners_.emplace_back(id, std::move(fn));
  return id;
}

void Input::removeKeyboardFocusListener(int id) {
  std::erase_if(keyboardFocusListeners_, [id](const auto& l) { return l.first == id; });
}

int Input::pushKeyListener(KeyListener fn) {
  const int id = nextId_++;
  keyListeners_.emplace_back(id, std::move(fn));
  return id;
}

void Input::removeKeyListener(int id) {
  for (auto it = keyListeners_.begin(); it != keyListeners_.end(); ++it)
    if (it->first == id) {
      keyListeners_.erase(it);
      return;
    }
}

int Input::addRuntimeTouchListener(RuntimeTouchListener fn) {
  const int id = nextId_++;
  runtimeTouch_.emplace_back(id, std::move(fn));
  return id;
}

void Input::removeRuntimeTouchListener(int id) {
  for (auto it = runtimeTouch_.begin(); it != runtimeTouch_.end(); ++it)
    if (it->first == id) {
      runtimeTouch_.erase(it);
      return;
    }
}

void Input::key(const std::string& name, const std::string& phase) {
  KeyEvent e{name, phase};
  if (DisplayObject* f = keyboardFocus()) {
    bool consumed = false;
    Engine::current().safeCall("keyboard focus key", [&] { consumed = f->keyboardKey(e); });
    if (consumed) return;
  }
  // A copy: listeners may push or remove listeners while the key is dispatched.
  auto listeners = keyListeners_;
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
    bool stillThere = false;
    for (const auto& l : keyListeners_) stillThere |= l.first == it->first;
    if (!stillThere) continue;
    bool consumed = false;
    Engine::current().safeCall("key listener", [&] { consumed = it->second(e); });
    if (consumed) return;
  }
}

}  // namespace eng
