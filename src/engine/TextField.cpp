/*
 * Runs a one-line text field built as a group of a box, a label and a caret. A tap on the box asks
 * for the keyboard focus, and the engine's focus listener then leads to focusChanged. Typed text
 * comes in through a second engine listener, is filtered and goes on the end of the text. An edit
 * stores the new text, refreshes the drawing and only then sends its event, so a listener sees an
 * up-to-date field. Both engine listeners are given back when the field is removed or destroyed.
 */
#include "engine/TextField.h"

#include "engine/Engine.h"

namespace eng {

namespace {
// Decodes one UTF-8 sequence at `i`; false for a broken one (skipped a byte).
bool nextCodepoint(const std::string& s, size_t& i, char32_t& cp, size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
  // continuation byte such as 0x80 matches no case and gives 0.
  len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    i += 1;
    return false;
  }
  cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 2) {
      // Only the lead byte is skipped, so a good character that begins inside the broken sequence
      // is still decoded.
      i += 1;
      return false;
    }
    // Each continuation byte adds six bits: for 0xC3 0xA9, cp is 3, then (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (c & 0x3f);
  }
  i += len;
  return true;
}

// Includes the joiner 0x200D, the variation selectors and the keycap mark 0x20E3, so a dropped
// emoji sequence leaves no invisible pieces behind. Arrows and technical symbols count as well.
bool isEmoji(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
         (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2300 && c <= 0x23FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0x200D || c == 0x20E3 || (c >= 0xE0000 && c <= 0xE007F) || c == 0x3030 || c == 0x303D ||
         c == 0x3297 || c == 0x3299;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0; }
}  // namespace

// Decides by code point but copies the original bytes, and broken bytes are dropped. For "number",
// "1a2" becomes "12". An input type that is not tested here loses just the control characters.
std::string TextField::filter(const std::string& typed, const std::string& inputType) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    const size_t at = i;
    char32_t cp = 0;
    size_t len = 0;
    if (!nextCodepoint(typed, i, cp, len)) continue;
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters never enter a one-line field
    bool keep = true;
    if (inputType == "number")
      // The number pad's digits and signs; a pasted space stays (it makes an answer wrong, not unreadable).
      keep = (cp >= '0' && cp <= '9') || cp == '.' || cp == ',' || cp == '-' || cp == '+' || cp == ' ';
    else if (inputType == "email")
      keep = !isEmoji(cp) && !isSpace(cp);
    else if (inputType == "no-emoji")
      keep = !isEmoji(cp);
    if (keep) out.append(typed, at, len);
  }
  return out;
}

TextField::TextField(float width, float height, std::string inputType) : inputType_(std::move(inputType)) {
  box_ = add<Rect>(width, height);
  box_->fill = Fill::solid({1, 1, 1, 1});
  box_->strokeColor = {0.55f, 0.55f, 0.6f, 1};
  box_->strokeWidth = 2;
  box_->name = "textField.box";
  TextStyle st;
  st.fontSize = height * 0.6f;
  st.color = {0.1f, 0.1f, 0.1f, 1};
  label_ = add<Text>("", st);
  label_->anchorX = 0;
  label_->x = -width / 2 + 8;
  caret_ = add<Rect>(2, height * 0.7f);
  caret_->setFillColor({0.2f, 0.3f, 0.9f, 1});
  caret_->isVisible = false;
  // Taps give the focus, as a tap on a native field opens the keyboard.
  box_->addTapListener([this](TapEvent&) {
    Engine::current().input().setKeyboardFocus(this);
    return true;
  });
  box_->addTouchListener([](TouchEvent&) { return true; });
  Engine& e = Engine::current();
  // The engine's listeners hold a plain `this`, so each checks the life token before it touches
  // the field.
  const LifeToken alive = token();
  textListener_ = e.addTextInputListener([this, alive](const std::string& s) {
    if (!alive.expired()) typed(s);
  });
  focusListener_ = e.input().addKeyboardFocusListener([this, alive](DisplayObject* f) {
    if (!alive.expired()) focusChanged(f);
  });
  refresh();
}

TextField::~TextField() { detachListeners(); }

// Can run again from the destructor after onRemoved: the ids are zero by then, and it returns
// before it asks for the engine.
void TextField::detachListeners() {
  if (!textListener_ && !focusListener_) return;
  Engine& e = Engine::current();
  if (textListener_) e.removeTextInputListener(textListener_);
  if (focusListener_) e.input().removeKeyboardFocusListener(focusListener_);
  textListener_ = focusListener_ = 0;
}

void TextField::onRemoved() {
  // A field that goes while it has the focus ends its editing and hands the focus back.
  if (isFocused()) {
    // Detached before the focus is handed back, or focusChanged could hear of the loss and send a
    // second "ended".
    detachListeners();
    hadFocus_ = false;
    emit("ended");
    Engine::current().input().setKeyboardFocus(nullptr);
  }
  detachListeners();
  // Dropped only after "ended" has been sent, so the listener still gets that last event.
  listener_ = nullptr;
  Group::onRemoved();
}

bool TextField::isFocused() const {
  return Engine::current().input().keyboardFocus() == this;
}

// The text is stored unfiltered, so a caller can set what the input type would refuse from the
// keyboard.
void TextField::setText(std::string t) {
  text_ = std::move(t);
  refresh();
}

void TextField::setPlaceholder(std::string p) {
  placeholder_ = std::move(p);
  refresh();
}

void TextField::setFont(const std::string& fontPath, float size) {
  label_->setFont(fontPath);
  label_->setFontSize(size);
  refresh();
}

void TextField::refresh() {
  const bool showPlaceholder = text_.empty() && !placeholder_.empty();
  label_->setText(showPlaceholder ? placeholder_ : text_);
  label_->setFillColor(showPlaceholder ? Color{0.6f, 0.6f, 0.6f, 1} : Color{0.1f, 0.1f, 0.1f, 1});
  caret_->isVisible = hadFocus_;
  // Reads the label's width, so the label must have its new text first. With the placeholder
  // showing, the caret stands at the start.
  caret_->x = label_->x + (showPlaceholder ? 0 : label_->width()) + 2;
}

void TextField::emit(const char* phase, const std::string& oldText, const std::string& added) {
  if (!listener_) return;
  TextFieldEvent e{phase, this, text_, oldText, added};
  // Runs a copy, since the listener may replace itself or remove the field, which clears
  // listener_.
  auto fn = listener_;
  Engine::current().safeCall("text field listener", [&] { fn(e); });
}

void TextField::focusChanged(DisplayObject* focused) {
  const bool has = focused == this;
  // Focus changes between other fields also arrive here; only this field's own gain or loss gets
  // past.
  if (has == hadFocus_) return;
  hadFocus_ = has;
  refresh();
  emit(has ? "began" : "ended");
}

void TextField::typed(const std::string& s) {
  if (!isFocused()) return;
  const std::string add = filter(s, inputType_);
  if (add.empty()) return;
  const std::string old = text_;
  text_ += add;
  refresh();
  emit("editing", old, add);
}

bool TextField::keyboardKey(const KeyEvent& e) {
  if (e.keyName == "back") return false;  // the app's own key
  if (e.phase != "down") return true;
  if (e.keyName == "enter") {
    emit("submitted");
    return true;
  }
  if (e.keyName == "backspace" && !text_.empty()) {
    const std::string old = text_;
    // Steps back over continuation bytes to delete one whole code point: in "a" 0xC3 0xA9, cut
    // goes from 2 to 1 and "a" is left.
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    text_.erase(cut);
    refresh();
    emit("editing", old, "");
  }
  return true;
}

}  // namespace eng
