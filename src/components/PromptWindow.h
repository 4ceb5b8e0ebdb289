#pragma once
// The modal message window: a heading, a sub text, up to two buttons and a
// close button. It is made hidden; the caller shows and hides it (no button
// hides it by itself, except the close button of a window without callbacks).
#include <functional>
#include <optional>
#include <string>

#include "engine/Button.h"
#include "engine/Display.h"

class PromptWindow : public eng::Group {
 public:
  struct Options {
    std::optional<std::string> headingText, subText;
    std::function<void()> yesBtnCB;
    std::string yesBtnLabel = "Yes";
    float yesBtnFontSize = 40;
    std::function<void()> noBtnCB;
    std::string noBtnLabel = "No";
    std::function<void()> secondBtnCB;  // only without noBtnCB
    std::optional<std::string> secondBtnLabel;
    float secondBtnFontSize = 28;
    bool hideCloseBtn = false;
    std::function<void()> closeBtnCB;
  };

  explicit PromptWindow(Options options);
  void setHeading(const std::string& text);
  void setSubheading(const std::string& text);

  eng::Button* yesButton() const { return yes_; }
  eng::Button* noButton() const { return no_; }  // the no or the second button
  eng::Button* closeButton() const { return close_; }
  eng::Text* heading() const { return heading_; }
  eng::Text* subheading() const { return sub_; }
  float windowWidth() const { return w_; }

 private:
  void layout();
  Options opt_;
  float w_ = 0;
  eng::RoundedRect* box_ = nullptr;
  eng::Text* heading_ = nullptr;
  eng::Text* sub_ = nullptr;
  eng::Button* yes_ = nullptr;
  eng::Button* no_ = nullptr;
  eng::Button* close_ = nullptr;
};
