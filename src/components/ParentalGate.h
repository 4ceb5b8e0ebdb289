#pragma once
// The gate before every action meant for a parent: a multiplication that a
// young child is not expected to answer, typed into a number field. A
// closable gate takes one try and has a close button; the other kind stays
// until the right answer. The parent view moves up while the keyboard is
// open, and a key listener then keeps the back key from leaving the screen.
// While the gate is open no key reaches the screen below; the back key
// (Escape on a desktop) closes a closable gate as its close button does.
#include <functional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Button.h"
#include "engine/Display.h"
#include "engine/TextField.h"
#include "engine/Transitions.h"

class ParentalGate : public eng::Group {
 public:
  struct Question {
    const char* text;    // "7 x 8"
    const char* answer;  // "56"
  };
  static const std::vector<Question>& questions();

  ParentalGate(AppContext& app, eng::Group& parentView, std::function<void(bool passed)> callback,
               bool closable);
  ~ParentalGate() override;

  int questionIndex() const { return question_; }
  void setQuestion(int index);  // for tests and previews
  eng::TextField* field() const { return field_; }
  eng::Button* submitButton() const { return submit_; }
  eng::Button* closeButton() const { return close_; }
  eng::Text* questionText() const { return questionText_; }
  bool isClosed() const { return closed_; }
  // The listener of the open keyboard (the gate's own, while open, aside).
  bool hasKeyListener() const { return keyListener_ != 0; }

  // The check of the submit button and the keyboard's submit.
  void check();

 protected:
  void onRemoved() override;

 private:
  void onFieldEvent(const eng::TextFieldEvent& e);
  void shiftUp();
  void shiftBack();
  void close(bool result);
  void closeButtonTapped();
  void stopTakingKeys();

  AppContext& app_;
  eng::Group* parentView_;
  eng::LifeToken parentAlive_;
  std::function<void(bool)> callback_;
  bool closable_;
  int question_ = 0;
  bool closed_ = false;
  bool savedYKnown_ = false;
  float savedY_ = 0;
  eng::TransitionId shift_ = 0;
  int keyListener_ = 0;
  int openKeys_ = 0;
  eng::TextField* field_ = nullptr;
  eng::Text* questionText_ = nullptr;
  eng::Button* submit_ = nullptr;
  eng::Button* close_ = nullptr;
};
