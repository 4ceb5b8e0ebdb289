/*
 * Scrolls by moving a content group inside a clipped frame, its position running from 0 at the
 * start down to negative values. Touches come to onTouch from an invisible rectangle under the
 * content, or through takeFocus when a child gives its touch up, while the wheel and
 * scrollToPosition move the same group directly. A touch records where finger and content stood at
 * its start, and later moves are worked out from that pair. One transition is tracked at a time,
 * and a drag, a wheel step or a newer scroll cancels it first.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace eng {

ScrollView::ScrollView(const ScrollViewOptions& o)
    : w_(std::max(o.width, 0.f)),
      h_(std::max(o.height, 0.f)),
      scrollW_(o.scrollWidth),
      scrollH_(o.scrollHeight),
      hDisabled_(o.horizontalScrollDisabled),
      vDisabled_(o.verticalScrollDisabled) {
  clipsChildren = true;
  clipBox = {0, 0, w_, h_};
  // An invisible frame under the content takes every touch the content does
  // not take itself, so the view drags wherever the finger lands in it.
  hitArea_ = add<Rect>(w_, h_);
  hitArea_->anchorX = hitArea_->anchorY = 0;
  hitArea_->isVisible = false;
  hitArea_->isHitTestable = true;
  hitArea_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
  content_ = add<Group>();
}

// A size that is not finite becomes 0, which scrollWidth() raises to the frame's width. Clamping
// again pulls back content left past a new end: with a frame of 100 and x at -300, a width of 250
// moves x to -150.
void ScrollView::setScrollWidth(float w) {
  scrollW_ = std::isfinite(w) ? w : 0;
  content_->x = clampX(content_->x);
}

void ScrollView::setScrollHeight(float h) {
  scrollH_ = std::isfinite(h) ? h : 0;
  content_->y = clampY(content_->y);
}

void ScrollView::setIsLocked(bool locked, Axis axis) {
  if (axis != Axis::Vertical) hLocked_ = locked;
  if (axis != Axis::Horizontal) vLocked_ = locked;
}

bool ScrollView::isLocked(Axis axis) const {
  switch (axis) {
    case Axis::Horizontal: return hLocked_;
    case Axis::Vertical: return vLocked_;
    case Axis::Both: return hLocked_ && vLocked_;
  }
  return false;
}

// Takes one axis at a time: Both would be answered as Vertical.
bool ScrollView::canMove(Axis axis) const {
  return axis == Axis::Horizontal ? !hDisabled_ && !hLocked_ : !vDisabled_ && !vLocked_;
}

// A frame of 320 over 1000 units of content allows -680 to 0, so 50 becomes 0 and -900 becomes
// -680. The inner min keeps the lower limit from rising above 0, which std::clamp requires.
float ScrollView::clampX(float v) const {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, std::min(0.f, w_ - scrollWidth()), 0.f);
}

float ScrollView::clampY(float v) const {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, std::min(0.f, h_ - scrollHeight()), 0.f);
}

Vec2 ScrollView::toLocal(float cx, float cy) const {
  Vec2 p{cx, cy};
  contentToLocal(cx, cy, p);  // a view scaled to nothing keeps content units
  return p;
}

// The id stays set after a transition has finished by itself, so the transitions are asked whether
// it still runs.
bool ScrollView::isScrolling() const {
  return scrollTransition_ && Engine::current().transitions().running(scrollTransition_);
}

void ScrollView::scrollToPosition(std::optional<float> x, std::optional<float> y, double timeMs,
                                  std::function<void()> onComplete) {
  Transitions& tr = Engine::current().transitions();
  if (scrollTransition_) tr.cancel(scrollTransition_);
  scrollTransition_ = 0;
  // An axis left out gets its present position as target, so the transition holds it still.
  const float tx = x ? clampX(*x) : content_->x;
  const float ty = y ? clampY(*y) : content_->y;
  // Written as a negation so that NaN also takes the immediate path, where onComplete runs before
  // this function returns.
  if (!(timeMs > 0)) {
    content_->x = tx;
    content_->y = ty;
    if (onComplete) onComplete();
    return;
  }
  TransitionParams p;
  p.x(tx).y(ty).ms(timeMs).ease(easing::outQuad);
  p.onComplete = std::move(onComplete);
  scrollTransition_ = tr.to(content_, std::move(p));
}

void ScrollView::takeFocus(const TouchEvent& e) {
  if (isRemoved()) return;
  Engine::current().input().setFocus(hitArea_, e.id);
  touching_ = true;
  dragging_ = false;
  touchId_ = e.id;
  // The drag is measured from where the touch began, as if the view had had it all along.
  grabLocal_ = toLocal(e.xStart, e.yStart);
  grabContent_ = {content_->x, content_->y};
  // Passing the event on as a move applies the distance already travelled: if it is beyond the tap
  // slop, the drag starts with this very event.
  TouchEvent moved = e;
  moved.phase = TouchPhase::Moved;
  onTouch(moved);
}

bool ScrollView::wheel(float dx, float dy) {
  const bool across = canMove(Axis::Horizontal) && scrollWidth() > w_;
  const bool down = canMove(Axis::Vertical) && scrollHeight() > h_;
  if (!across && !down) return false;
  if (dragging_) return true;  // the finger has it
  if (scrollTransition_) Engine::current().transitions().cancel(scrollTransition_);
  scrollTransition_ = 0;
  // The two axes have opposite signs: dx = 2 and dy = -2 both give -120, towards the end of the
  // content.
  float mx = -dx * wheelStep, my = dy * wheelStep;
  if (!down && dx == 0) mx = my;
  if (across) content_->x = clampX(content_->x + mx);
  if (down) content_->y = clampY(content_->y + my);
  return true;
}

bool ScrollView::onTouch(TouchEvent& e) {
  switch (e.phase) {
    case TouchPhase::Began: {
      Engine::current().input().setFocus(hitArea_, e.id);
      touching_ = true;
      dragging_ = false;
      touchId_ = e.id;
      grabLocal_ = toLocal(e.x, e.y);
      grabContent_ = {content_->x, content_->y};
      return true;
    }
    case TouchPhase::Moved: {
      // One finger drives the view, the last to begin; moves of others are swallowed.
      if (!touching_ || e.id != touchId_) return true;
      const Vec2 now = toLocal(e.x, e.y);
      // The content follows the finger from where the touch began.
      const float dx = now.x - grabLocal_.x, dy = now.y - grabLocal_.y;
      // The slop is measured in content units, before toLocal, so it does not change with the
      // view's own scale.
      if (!dragging_) {
        // Small wobbles of a finger that taps move nothing.
        if (std::hypot(e.x - e.xStart, e.y - e.yStart) <= Input::tapSlop) return true;
        dragging_ = true;
        if (scrollTransition_) Engine::current().transitions().cancel(scrollTransition_);
        scrollTransition_ = 0;
      }
      // Worked out from the grab point, not added step by step: after running 50 units past the
      // start, the finger must come back those 50 before the content moves.
      if (canMove(Axis::Horizontal)) content_->x = clampX(grabContent_.x + dx);
      if (canMove(Axis::Vertical)) content_->y = clampY(grabContent_.y + dy);
      return true;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      if (e.id == touchId_) touching_ = dragging_ = false;
      return true;
  }
  return true;
}

}  // namespace eng
