#pragma once
// A one-line text field drawn by the engine: a box with the text, a
// placeholder and a caret. It takes the keyboard focus when tapped (or by
// Input::setKeyboardFocus), then typed text (SDL text input in a window,
// Engine::textInput in tests) and its editing keys. Input types filter what
// can be typed. Phases: "began" when it gains the focus, "editing" for each
// change, "submitted" for the enter key, "ended" at once when it loses the
// focus.
#include <functional>
#include <string>

#include "engine/Display.h"

namespace eng {

class TextField;

struct TextFieldEvent {
  std::string phase;  // "began", "editing", "ended", "submitted"
  TextField* target = nullptr;
  std::string text;           // the field's text after the change
  std::string oldText;        // "editing": before it
  std::string newCharacters;  // "editing": what was added (empty for a deletion)
};

class TextField : public Group {
 public:
  // "default", "no-emoji", "number", "email".
  TextField(float width, float height, std::string inputType = "default");
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string t);  // no event
  const std::string& inputType() const { return inputType_; }
  void setPlaceholder(std::string p);
  void setFont(const std::string& fontPath, float size);
  bool isFocused() const;
  // The listener for the editing phases (one; a new one replaces it).
  void setUserInputListener(std::function<void(const TextFieldEvent&)> fn) { listener_ = std::move(fn); }
  bool hasUserInputListener() const { return static_cast<bool>(listener_); }

  // What the input type lets through of typed text.
  static std::string filter(const std::string& typed, const std::string& inputType);

  bool keyboardKey(const KeyEvent& e) override;

 protected:
  void onRemoved() override;

 private:
  void typed(const std::string& s);
  void focusChanged(DisplayObject* focused);
  void emit(const char* phase, const std::string& oldText = {}, const std::string& added = {});
  void refresh();
  void detachListeners();
  std::string text_, placeholder_, inputType_;
  Rect* box_ = nullptr;
  Text* label_ = nullptr;
  Rect* caret_ = nullptr;
  bool hadFocus_ = false;
  int textListener_ = 0, focusListener_ = 0;
  std::function<void(const TextFieldEvent&)> listener_;
};

}  // namespace eng
