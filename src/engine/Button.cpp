/*
 * Builds a push button out of child display objects and turns the touches on its face into button
 * events. The constructor inserts the face and, when asked for, a pressed picture and a label, and
 * layout lines them up on one anchor. Touches arrive at onTouch through the listener on face_; it
 * follows one finger by tracking_ and touchId_, switches the look with showPressed and reports
 * through emit. State and looks are updated before emit runs, because the handler may change or
 * remove the button.
 */
#include "engine/Button.h"

#include "engine/Engine.h"

namespace eng {

Button::Button(ButtonOptions opts) : opts_(std::move(opts)) {
  if (!opts_.defaultFile.empty()) {
    std::unique_ptr<Image> img = Image::load(opts_.defaultFile);
    // An Image of the requested size takes the place of a picture that fails to load, so face_ is
    // set on this path too; later code uses it without a null test.
    if (!img) img = std::make_unique<Image>(opts_.defaultFile, opts_.width, opts_.height);
    face_ = insert(std::move(img));
    if (!opts_.overFile.empty()) {
      if (auto over = Image::load(opts_.overFile)) {
        over_ = insert(std::move(over));
        over_->isVisible = false;
      }
    }
  } else {
    std::unique_ptr<Rect> r;
    if (opts_.shape == "rect")
      r = std::make_unique<Rect>(opts_.width, opts_.height);
    else
      r = std::make_unique<RoundedRect>(opts_.width, opts_.height, opts_.cornerRadius);
    r->fill = Fill::solid(opts_.fillDefault);
    r->strokeColor = opts_.strokeDefault;
    r->strokeWidth = opts_.strokeWidth;
    face_ = insert(std::move(r));
  }
  face_->name = opts_.id.empty() ? "button.face" : opts_.id + ".face";
  // A picture without a size of its own takes the requested one.
  if (opts_.width > 0 && opts_.height > 0) setSize(opts_.width, opts_.height);
  if (!opts_.label.empty()) {
    TextStyle st;
    st.font = opts_.font;
    st.fontSize = opts_.fontSize;
    st.color = opts_.labelDefault;
    st.align = TextAlign::Center;
    labelText_ = add<Text>(opts_.label, st);
  }
  layout();
  face_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

void Button::layout() {
  // over_ is null without a pressed picture, hence the test in the loop; the cast gives both list
  // entries one type.
  for (DisplayObject* o : {face_, static_cast<DisplayObject*>(over_)}) {
    if (!o) continue;
    o->anchorX = opts_.anchorX;
    o->anchorY = opts_.anchorY;
  }
  if (labelText_) {
    // The label's own anchor is its centre, so it goes to the middle of the face's box. With
    // anchorX 0 and a face 100 wide, x is 50; with anchorX 0.5 it is 0.
    labelText_->x = (0.5f - opts_.anchorX) * face_->width();
    labelText_->y = (0.5f - opts_.anchorY) * face_->height();
  }
}

void Button::setSize(float w, float h) {
  face_->setWidth(w);
  face_->setHeight(h);
  if (over_) {
    over_->setWidth(w);
    over_->setHeight(h);
  }
  layout();
}

void Button::setLabel(const std::string& text) {
  opts_.label = text;
  // A button built with an empty label has no Text yet, so the first setLabel creates it.
  if (labelText_) {
    labelText_->setText(text);
  } else {
    TextStyle st;
    st.font = opts_.font;
    st.fontSize = opts_.fontSize;
    st.color = opts_.labelDefault;
    st.align = TextAlign::Center;
    labelText_ = add<Text>(text, st);
  }
  layout();
}

void Button::showPressed(bool on) {
  pressed_ = on;
  if (over_) {
    over_->isVisible = on;
    face_->isVisible = !on;
    // The hidden default picture still takes the finger.
    face_->isHitTestable = true;
  }
  if (auto* shape = dynamic_cast<Shape*>(face_)) {
    shape->fill = Fill::solid(on ? opts_.fillOver : opts_.fillDefault);
    shape->strokeColor = on ? opts_.strokeOver : opts_.strokeDefault;
  }
  if (labelText_) labelText_->setFillColor(on ? opts_.labelOver : opts_.labelDefault);
}

void Button::emit(const char* phase, const TouchEvent& e) {
  if (!opts_.onEvent) return;
  ButtonEvent be{phase, this, e.x, e.y};
  auto fn = opts_.onEvent;  // the handler may replace itself or remove the button
  fn(be);
}

bool Button::onTouch(TouchEvent& e) {
  Input& in = Engine::current().input();
  if (e.phase == TouchPhase::Began) {
    // enabled_ is read for a new press only: a finger already held keeps being followed after
    // setEnabled(false).
    if (!enabled_) return false;
    if (tracking_) return true;  // a second finger on a held button changes nothing
    tracking_ = true;
    touchId_ = e.id;
    in.setFocus(face_, e.id);
    showPressed(true);
    emit("began", e);
    return true;
  }
  // Other fingers, and moves after the press has ended, are consumed without effect.
  if (!tracking_ || e.id != touchId_) return true;
  const Bounds b = face_->contentBounds();
  const bool inside = e.x >= b.xMin && e.x <= b.xMax && e.y >= b.yMin && e.y <= b.yMax;
  switch (e.phase) {
    case TouchPhase::Moved:
      // Sliding off clears pressed_ while tracking_ stays set. Sliding back does not press again,
      // so "cancelled" comes once and the later lift sends no "ended".
      if (pressed_ && !inside) {
        showPressed(false);
        emit("cancelled", e);
      } else if (pressed_) {
        emit("moved", e);
      }
      return true;
    case TouchPhase::Ended: {
      // Saved because showPressed(false) clears pressed_ before the event is chosen.
      const bool wasPressed = pressed_;
      tracking_ = false;
      touchId_ = -1;
      in.setFocus(nullptr, e.id);
      showPressed(false);
      if (wasPressed && inside) emit("ended", e);
      return true;
    }
    case TouchPhase::Cancelled: {
      const bool wasPressed = pressed_;
      tracking_ = false;
      touchId_ = -1;
      in.setFocus(nullptr, e.id);
      showPressed(false);
      if (wasPressed) emit("cancelled", e);
      return true;
    }
    default: return true;
  }
}

}  // namespace eng
