/*
 * Implements the display tree: transforms, ownership, removal, listeners, and the state used to
 * tell whether a frame must be drawn again. Groups own their children through insertOwned and
 * detach, which also keep parent_ right and call markDirty; plain fields are instead gathered by
 * recordDrawState, which walks down the tree through each kind's drawState. Geometry runs the
 * other way, with contentTransform climbing from an object to the root. Removal ends an object's
 * life at once but hands its memory to the engine, so callbacks still running can finish.
 */
#include "engine/Display.h"

#include <cstdio>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Fonts.h"
#include "engine/ImageCache.h"

namespace eng {

namespace {
uint64_t g_dirty = 1;
// Raised before use, so the first text gets revision 1 and a measuredRevision_ of 0 means not
// measured yet.
uint64_t g_textRevision = 0;

// Freed after the frame, so a callback of the frame may still hold it.
void retireObject(std::unique_ptr<DisplayObject> obj) { Engine::current().retire(std::move(obj)); }

// Places the box so that the anchor point falls on the origin. A width of 100 gives -50 to 50 with
// ax 0.5, and 0 to 100 with ax 0.
Bounds boxBounds(float w, float h, float ax, float ay) {
  return {-ax * w, -ay * h, (1 - ax) * w, (1 - ay) * h};
}
}  // namespace

void markDirty() { ++g_dirty; }
uint64_t dirtyCount() { return g_dirty; }

DisplayObject::~DisplayObject() = default;

void DisplayObject::recordDrawState(DrawState& s) const {
  // The address makes a replaced or reordered object compare as different even when its fields are
  // equal.
  s.add(this);
  s.add(isVisible);
  s.add(alpha);
  // What is not drawn (as Group::draw skips it) changes nothing on screen.
  if (!isVisible || !(alpha > 0)) return;
  s.add(x);
  s.add(y);
  s.add(xScale);
  s.add(yScale);
  s.add(rotation);
  s.add(anchorX);
  s.add(anchorY);
  s.add(maskPath);
  // The path is recorded first, with its length, so the mask numbers are added just when there is
  // a mask and edits to an unused one cause no redraw.
  if (!maskPath.empty()) {
    s.add(maskX);
    s.add(maskY);
    s.add(maskScaleX);
    s.add(maskScaleY);
  }
  drawState(s);
}

float DisplayObject::getProp(Prop p) const {
  switch (p) {
    case Prop::X: return x;
    case Prop::Y: return y;
    case Prop::XScale: return xScale;
    case Prop::YScale: return yScale;
    case Prop::Alpha: return alpha;
    case Prop::Rotation: return rotation;
    case Prop::Width: return width();
    case Prop::Height: return height();
    case Prop::MaskX: return maskX;
    case Prop::MaskY: return maskY;
    case Prop::MaskScaleX: return maskScaleX;
    case Prop::MaskScaleY: return maskScaleY;
    // The fill properties end here for objects that are not shapes; Shape answers them itself and
    // passes the rest on to this method.
    default: return 0;
  }
}

void DisplayObject::setProp(Prop p, float v) {
  switch (p) {
    case Prop::X: x = v; break;
    case Prop::Y: y = v; break;
    case Prop::XScale: xScale = v; break;
    case Prop::YScale: yScale = v; break;
    case Prop::Alpha: alpha = v; break;
    case Prop::Rotation: rotation = v; break;
    // Size goes through the virtual setters, which do nothing in kinds that do not override them,
    // such as Group. On a Circle, either one sets the radius.
    case Prop::Width: setWidth(v); break;
    case Prop::Height: setHeight(v); break;
    case Prop::MaskX: maskX = v; break;
    case Prop::MaskY: maskY = v; break;
    case Prop::MaskScaleX: maskScaleX = v; break;
    case Prop::MaskScaleY: maskScaleY = v; break;
    default: break;
  }
}

void DisplayObject::removeSelf() {
  // A second call, for example from a callback set off by the first, ends here.
  if (isRemoved()) return;
  std::unique_ptr<DisplayObject> owned;
  // Holding the object in `owned` keeps it alive while onRemoved runs. An object without a parent
  // is ended too, but its memory stays with whoever owns it.
  if (parent_) owned = parent_->detach(this);
  onRemoved();
  if (owned) retireObject(std::move(owned));
}

void DisplayObject::onRemoved() {
  Engine::current().transitions().cancel(this);
  // Timers are looked up by the life token, so they are cancelled before life_ ends.
  Engine::current().timers().cancel(token());
  listeners_.clear();
  life_.end();
}

void DisplayObject::toFront() {
  if (parent_) parent_->toFront(this);
}

void DisplayObject::toBack() {
  if (parent_) parent_->toBack(this);
}

Affine DisplayObject::localTransform() const {
  // Applied from right to left: scale, then rotation, then position. The point (10, 0) with xScale
  // 2, no rotation and x 100 lands at x 120 in the parent.
  return Affine::translate(x, y) * Affine::rotateDegrees(rotation) * Affine::scale(xScale, yScale);
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
  // Each ancestor's transform goes on the left, so it acts after those below it.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Vec2 DisplayObject::localToContent(float lx, float ly) const { return contentTransform().apply({lx, ly}); }

bool DisplayObject::contentToLocal(float cx, float cy, Vec2& out) const {
  const Affine m = contentTransform();
  // A scale of 0 on the object or on an ancestor flattens the transform, and no single local point
  // can then be found.
  if (!m.invertible()) return false;
  out = m.inverse().apply({cx, cy});
  return true;
}

Bounds DisplayObject::localBounds() const { return boxBounds(width(), height(), anchorX, anchorY); }

Bounds DisplayObject::contentBounds() const { return transformedBounds(contentTransform(), localBounds()); }

float DisplayObject::effectiveAlpha() const {
  float a = alpha;
  // Two nested alphas of 0.5 give 0.25. isVisible plays no part here.
  for (const Group* p = parent_; p; p = p->parent_) a *= p->alpha;
  return a;
}

int DisplayObject::addTouchListener(TouchListener fn) {
  // The counter is shared by all objects, so an id is not reused when another object adds a
  // listener.
  static int next = 1;
  listeners_.push_back({next, std::move(fn), nullptr});
  return next++;
}

int DisplayObject::addTapListener(TapListener fn) {
  // Tap ids start far above the touch ids because both kinds share listeners_ and removeListener
  // looks at the id alone.
  static int next = 1000000;
  listeners_.push_back({next, nullptr, std::move(fn)});
  return next++;
}

void DisplayObject::removeListener(int id) {
  for (auto& l : listeners_)
    if (l.id == id) {
      // The entry is emptied, not erased: dispatchTo may be walking the list by index, and erasing
      // would shift a later listener into a place already passed.
      l.touch = nullptr;
      l.tap = nullptr;
    }
}

bool DisplayObject::hasTouchListeners() const {
  for (const auto& l : listeners_)
    if (l.touch) return true;
  return false;
}

bool DisplayObject::hasTapListeners() const {
  for (const auto& l : listeners_)
    if (l.tap) return true;
  return false;
}

template <class Event, class Pick>
bool DisplayObject::dispatchTo(Event& e, Pick pick, const char* where) {
  // A listener may add or remove listeners, or remove the object: walk by index
  // over what was there when the event arrived and stop once the object is gone.
  const LifeToken alive = token();
  // Listeners added during the event lie beyond n and wait for the next event.
  const size_t n = listeners_.size();
  for (size_t i = 0; i < n && !alive.expired() && i < listeners_.size(); ++i) {
    // A copy, so the function being run survives if the listener removes itself or if listeners_
    // grows or is cleared.
    auto fn = pick(listeners_[i]);
    // Empty for listeners of the other kind and for removed ones.
    if (!fn) continue;
    e.target = this;
    bool consumed = false;
    Engine::current().safeCall(where, [&] { consumed = fn(e); });
    if (consumed) return true;
  }
  return false;
}

bool DisplayObject::dispatch(TouchEvent& e) {
  return dispatchTo(e, [](const Listener& l) { return l.touch; }, "touch listener");
}

bool DisplayObject::dispatch(TapEvent& e) {
  return dispatchTo(e, [](const Listener& l) { return l.tap; }, "tap listener");
}

bool DisplayObject::hitTestLocal(Vec2 p) const {
  const Bounds b = localBounds();
  // Points on the edges count as hits.
  return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax;
}

DisplayObject* DisplayObject::findByName(const std::string& n) {
  // Searches depth first, the object before its children and children from back to front; the
  // first match wins. An empty name matches the first unnamed object.
  if (name == n) return this;
  if (isGroup()) {
    for (const auto& c : static_cast<Group*>(this)->children())
      if (DisplayObject* f = c->findByName(n)) return f;
  }
  return nullptr;
}

// ---- Group -------------------------------------------------------------

Group::~Group() = default;

int Group::indexOf(const DisplayObject* o) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == o) return static_cast<int>(i);
  return -1;
}

void Group::insertOwned(std::unique_ptr<DisplayObject> obj, int index) {
  if (!obj) return;
  markDirty();
  obj->parent_ = this;
  // With three children, -1 and 3 both append, while 0 puts the object behind the others.
  if (index < 0 || index >= static_cast<int>(children_.size()))
    children_.push_back(std::move(obj));
  else
    children_.insert(children_.begin() + index, std::move(obj));
}

std::unique_ptr<DisplayObject> Group::detach(DisplayObject* o) {
  const int i = indexOf(o);
  if (i < 0) return nullptr;
  markDirty();
  // Ownership is moved out before the slot is erased, or erasing would destroy the object. Its
  // life goes on: listeners, timers and transitions stay, which lets insert, toFront and toBack
  // use this for moves.
  std::unique_ptr<DisplayObject> owned = std::move(children_[i]);
  children_.erase(children_.begin() + i);
  owned->parent_ = nullptr;
  return owned;
}

void Group::insert(DisplayObject* existing, int index) {
  if (!existing || existing == this || existing->isRemoved()) return;
  for (const Group* p = this; p; p = p->parent_)
    if (p == existing) return;  // a group cannot go inside itself
  Group* from = existing->parent_;
  if (!from) return;  // only objects in a tree can move; new ones come as unique_ptr
  // The object leaves its old place first, so within one group the index counts the remaining
  // children: moving A to 1 in A, B, C gives B, A, C.
  std::unique_ptr<DisplayObject> owned = from->detach(existing);
  insertOwned(std::move(owned), index);
}

void Group::toFront(DisplayObject* o) {
  auto owned = detach(o);
  if (owned) insertOwned(std::move(owned), -1);
}

void Group::toBack(DisplayObject* o) {
  // Detaching an object that is not a child returns null, and the order stays as it was.
  auto owned = detach(o);
  if (owned) insertOwned(std::move(owned), 0);
}

void Group::removeAll() {
  // The last child is looked up afresh each round, since removeSelf takes it out of children_
  // through detach.
  while (!children_.empty()) {
    DisplayObject* c = children_.back().get();
    if (!c->isRemoved()) {
      c->removeSelf();
      continue;
    }
    // Children of a group that was itself removed are already dead: removeSelf
    // would leave them in place, so they are only let go.
    retireObject(detach(c));
  }
}

void Group::drawState(DrawState& s) const {
  s.add(clipsChildren);
  if (clipsChildren) s.add(clipBox);
  // The count marks where this group's children end, so different nestings do not run together in
  // the bytes.
  s.add(children_.size());
  for (const auto& c : children_) c->recordDrawState(s);
}

void Group::onRemoved() {
  // Children end with the group but stay in children_, so they are freed along with it.
  for (auto& c : children_) c->onRemoved();
  DisplayObject::onRemoved();
}

Bounds Group::localBounds() const {
  bool any = false;
  Bounds b;
  for (const auto& c : children_) {
    const Bounds cb = c->localBounds();
    const Affine m = c->localTransform();
    // All four corners are mapped because a rotated child's extremes can come from any of them.
    // Hidden children count too.
    const Vec2 pts[4] = {m.apply({cb.xMin, cb.yMin}), m.apply({cb.xMax, cb.yMin}),
                         m.apply({cb.xMin, cb.yMax}), m.apply({cb.xMax, cb.yMax})};
    for (const Vec2& p : pts) {
      // The first corner replaces the default box, so the group's origin is not pulled into the
      // result. A group without children returns the default Bounds.
      if (!any) {
        b = {p.x, p.y, p.x, p.y};
        any = true;
      } else {
        b.include(p);
      }
    }
  }
  return b;
}

// ---- Shapes ------------------------------------------------------------

float Shape::getProp(Prop p) const {
  switch (p) {
    case Prop::FillOffsetX: return fill.offsetX;
    case Prop::FillOffsetY: return fill.offsetY;
    case Prop::FillScaleX: return fill.scaleX;
    case Prop::FillScaleY: return fill.scaleY;
    default: return DisplayObject::getProp(p);
  }
}

void Shape::setProp(Prop p, float v) {
  switch (p) {
    case Prop::FillOffsetX: fill.offsetX = v; break;
    case Prop::FillOffsetY: fill.offsetY = v; break;
    case Prop::FillScaleX: fill.scaleX = v; break;
    case Prop::FillScaleY: fill.scaleY = v; break;
    // Everything that is not a fill property is left to the common code.
    default: DisplayObject::setProp(p, v);
  }
}

Bounds Shape::drawnBounds() const {
  Bounds b = localBounds();
  if (strokeWidth > 0) {
    // Mitred corners reach up to twice the stroke width beyond the outline.
    const float m = 2 * strokeWidth;
    // A stroke of 3 widens the box by 6 on each side, so -50 to 50 becomes -56 to 56.
    b = {b.xMin - m, b.yMin - m, b.xMax + m, b.yMax + m};
  }
  return b;
}

void Shape::drawState(DrawState& s) const {
  s.add(fill.kind);
  s.add(fill.color);
  s.add(fill.color2);
  s.add(fill.imagePath);
  s.add(fill.wrapX);
  s.add(fill.wrapY);
  s.add(fill.scaleX);
  s.add(fill.scaleY);
  s.add(fill.offsetX);
  s.add(fill.offsetY);
  s.add(strokeColor);
  s.add(strokeWidth);
}

void Rect::drawState(DrawState& s) const {
  // Each level adds its base's state first and then its own fields; a new drawn field belongs in
  // the drawState of the class that declares it.
  Shape::drawState(s);
  s.add(w_);
  s.add(h_);
}

void RoundedRect::drawState(DrawState& s) const {
  Rect::drawState(s);
  s.add(cornerRadius);
}

void Circle::drawState(DrawState& s) const {
  Shape::drawState(s);
  s.add(radius);
}

Bounds Rect::localBounds() const { return boxBounds(width(), height(), anchorX, anchorY); }

Bounds Circle::localBounds() const { return boxBounds(radius * 2, radius * 2, anchorX, anchorY); }

bool Circle::hitTestLocal(Vec2 p) const {
  const Bounds b = localBounds();
  // The centre comes from the box because the anchor may move it off the origin.
  const float cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  const float dx = p.x - cx, dy = p.y - cy;
  // Compares squares, which needs no root. With radius 10, a point 8 right and 8 down of the
  // centre gives 128 against 100: inside the box but not a hit.
  return dx * dx + dy * dy <= radius * radius;
}

// ---- Image -------------------------------------------------------------

Image::Image(std::string path, float naturalW, float naturalH)
    : path_(std::move(path)), natW_(naturalW), natH_(naturalH), w_(naturalW), h_(naturalH) {}

std::unique_ptr<Image> Image::load(const std::string& absolutePath) {
  int w = 0, h = 0;
  if (!imageSize(absolutePath, w, h)) {
    std::fprintf(stderr, "[display] cannot load image \"%s\"\n", absolutePath.c_str());
    return nullptr;
  }
  return std::make_unique<Image>(absolutePath, static_cast<float>(w), static_cast<float>(h));
}

Bounds Image::localBounds() const { return boxBounds(w_, h_, anchorX, anchorY); }

void Image::drawState(DrawState& s) const {
  s.add(path_);
  s.add(w_);
  s.add(h_);
  s.add(tint);
  s.add(grayscale);
}

// ---- Text --------------------------------------------------------------

Text::Text(std::string text, TextStyle style)
    : text_(std::move(text)), style_(std::move(style)), revision_(++g_textRevision) {}
Text::~Text() = default;

// Every setter that alters text_ or style_ must end here. The revision is all that drawState
// records of them, and measure relies on it as well.
void Text::changed() { revision_ = ++g_textRevision; }
void Text::drawState(DrawState& s) const { s.add(revision_); }
void Text::setText(std::string t) {
  // Setting the same text again keeps the revision, so neither a new measurement nor a redraw
  // follows.
  if (t == text_) return;
  text_ = std::move(t);
  changed();
}
void Text::setFontSize(float s) {
  if (s == style_.fontSize) return;
  style_.fontSize = s;
  changed();
}
void Text::setFillColor(Color c) {
  // Colour is part of what the revision stands for, so it counts as a change although the size
  // stays the same.
  style_.color = c;
  changed();
}
void Text::setAlign(TextAlign a) {
  style_.align = a;
  changed();
}
void Text::setWrapWidth(float w) {
  style_.wrapWidth = w;
  changed();
}
void Text::setFont(std::string font) {
  style_.font = std::move(font);
  changed();
}

void Text::measure() const {
  // Measuring waits until a size is asked for, so several setters in a row cost one measurement.
  // The results are mutable because width and height are const.
  if (measuredRevision_ == revision_) return;
  const TextMetrics m = measureText(text_, style_);
  mw_ = m.width;
  mh_ = m.height;
  measuredRevision_ = revision_;
}

float Text::width() const {
  measure();
  return mw_;
}
float Text::height() const {
  measure();
  return mh_;
}
Bounds Text::localBounds() const { return boxBounds(width(), height(), anchorX, anchorY); }

const char* toString(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  // Reached just for a value outside the enum.
  return "?";
}

}  // namespace eng
