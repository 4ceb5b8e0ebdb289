#pragma once
// A scroll view: a clipped frame over a content group that a finger drags
// along one or both axes. No scroll bar, no background, no momentum; the
// content size is set by hand. A drag never counts as a tap on the content
// (the touch layer drops the tap of a touch that moved), while a short touch
// still reaches the tap listeners of what lies under it.
#include <functional>
#include <memory>
#include <optional>

#include "engine/Display.h"
#include "engine/Events.h"
#include "engine/Transitions.h"

namespace eng {

struct ScrollViewOptions {
  float width = 0, height = 0;       // the frame, in own units
  float scrollWidth = 0;             // content size; less than the frame: the frame's
  float scrollHeight = 0;
  bool horizontalScrollDisabled = false;
  bool verticalScrollDisabled = false;
};

class ScrollView : public Group {
 public:
  enum class Axis { Horizontal, Vertical, Both };

  explicit ScrollView(const ScrollViewOptions& opts);

  // Put the scrolled objects here; (0, 0) of the content is the frame's
  // top-left corner while the view is scrolled to its start.
  Group& content() { return *content_; }
  template <class T, class... A>
  T* addContent(A&&... args) {
    return content_->add<T>(std::forward<A>(args)...);
  }

  float viewWidth() const { return w_; }
  float viewHeight() const { return h_; }
  float scrollWidth() const { return std::max(scrollW_, w_); }
  float scrollHeight() const { return std::max(scrollH_, h_); }
  void setScrollWidth(float w);
  void setScrollHeight(float h);

  // A locked axis follows no finger (scrollToPosition still moves it).
  void setIsLocked(bool locked, Axis axis = Axis::Both);
  bool isLocked(Axis axis) const;

  // Where the content stands: 0 at the start, down to -(scroll size - view size).
  Vec2 getContentPosition() const { return {content_->x, content_->y}; }
  // Moves the content to the position (each clamped to its range) in `timeMs`
  // (0: at once), then calls `onComplete`. An axis left out stays. A newer
  // scroll or a drag replaces a running one, whose completion is then dropped.
  void scrollToPosition(std::optional<float> x, std::optional<float> y, double timeMs = 400,
                        std::function<void()> onComplete = {});
  bool isScrolling() const;

  // A child with touch listeners of its own (a push button) hands its touch
  // over once the finger has moved: the view drags from where it began.
  void takeFocus(const TouchEvent& e);

  // The wheel moves the content by `wheelStep` a notch, at once; a view that
  // scrolls only across takes the vertical wheel across as well.
  static constexpr float wheelStep = 60.f;
  bool wheel(float dx, float dy) override;
  bool scrollsByWheel() const override { return true; }

  // The frame is the view's size, whatever the content holds.
  Bounds localBounds() const override { return {0, 0, w_, h_}; }
  float width() const override { return w_; }
  float height() const override { return h_; }

 private:
  bool onTouch(TouchEvent& e);
  Vec2 toLocal(float cx, float cy) const;
  float clampX(float v) const;
  float clampY(float v) const;
  bool canMove(Axis axis) const;

  float w_, h_, scrollW_, scrollH_;
  bool hDisabled_, vDisabled_;
  bool hLocked_ = false, vLocked_ = false;
  Rect* hitArea_ = nullptr;
  Group* content_ = nullptr;
  TransitionId scrollTransition_ = 0;
  // The running drag.
  bool touching_ = false, dragging_ = false;
  int64_t touchId_ = 0;
  Vec2 grabLocal_{}, grabContent_{};
};

}  // namespace eng
