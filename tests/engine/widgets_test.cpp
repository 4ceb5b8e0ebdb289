/*
 * Drives buttons, text fields and rich text in a headless app and checks what they report. Touches
 * and keys go in through the app or its input object, reach the widget that was touched or has the
 * focus, and come back as phases that a listener appends to a vector. The tests compare that
 * vector whole, so a missing, extra or misplaced event fails. The stage or a group owns the
 * widgets, and the tests hold plain pointers to them. Filtering and parsing of rich text are
 * called directly, with no app.
 */
#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/RichText.h"
#include "engine/TextField.h"
#include "support/HeadlessApp.h"
#include "support/fixtures.h"

using testsupport::HeadlessApp;

namespace {

// The callback holds a reference to log but its own copy of id, so log must still exist whenever
// the button reports. The stage takes ownership of the button; the returned pointer is borrowed.
eng::Button* shapeButton(HeadlessApp& app, float x, std::vector<std::string>& log, const std::string& id) {
  eng::ButtonOptions o;
  o.id = id;
  o.width = 100;
  o.height = 50;
  o.onEvent = [&log, id](const eng::ButtonEvent& e) { log.push_back(id + ":" + e.phase); };
  auto* b = app.engine().stage().insert(std::make_unique<eng::Button>(o));
  b->x = x;
  b->y = 100;
  return b;
}

TEST(Button, PressReleaseAndSlideOff) {
  HeadlessApp app;
  std::vector<std::string> log;
  shapeButton(app, 100, log, "a");
  auto& in = app.engine().input();
  app.tapAt(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:ended"}));
  log.clear();
  // Slides off: cancelled, and the release elsewhere calls nothing.
  in.touch(eng::TouchPhase::Began, 7, 100, 100, 0);
  in.touch(eng::TouchPhase::Moved, 7, 300, 100, 0);
  in.touch(eng::TouchPhase::Ended, 7, 300, 100, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:cancelled"}));
  log.clear();
  in.touch(eng::TouchPhase::Began, 8, 100, 100, 0);
  // A touch cancelled while still over the button reports cancelled, not ended, so a listener must
  // not treat it as a click.
  in.touch(eng::TouchPhase::Cancelled, 8, 100, 100, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:cancelled"}));
}

TEST(Button, TwoFingersHoldTwoButtons) {
  HeadlessApp app;
  std::vector<std::string> log;
  auto* a = shapeButton(app, 100, log, "a");
  auto* b = shapeButton(app, 400, log, "b");
  auto& in = app.engine().input();
  // A button follows the touch id that began on it. Lifting finger 1 therefore ends a and leaves b
  // pressed until finger 2 goes up.
  in.touch(eng::TouchPhase::Began, 1, 100, 100, 0);
  in.touch(eng::TouchPhase::Began, 2, 400, 100, 0);
  EXPECT_TRUE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  in.touch(eng::TouchPhase::Ended, 1, 100, 100, 0);
  EXPECT_FALSE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  in.touch(eng::TouchPhase::Ended, 2, 400, 100, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "a:ended", "b:ended"}));
}

TEST(TextField, InputTypesFilterWhatIsTyped) {
  struct Case {
    const char* type;
    const char* typed;
    const char* kept;
  } cases[] = {
      {"number", "12ab3", "123"},     {"number", " 56", " 56"},
      {"number", "0\xF0\x9F\x98\x80", "0"},  // an emoji
      {"no-emoji", "Ann\xF0\x9F\x98\x80", "Ann"},
      {"no-emoji", "J\xC3\xB6rg", "J\xC3\xB6rg"},  // letters beyond ASCII stay
      {"email", "a b@c.de", "ab@c.de"},
      {"default", "x\ty", "xy"},  // control characters never enter one line
      {"default", "\xFF\xFEok", "ok"},  // broken UTF-8 is dropped
  };
  // The number type lets a space through as well as digits, so callers cannot count on a result
  // made of digits alone.
  for (const Case& c : cases) EXPECT_EQ(eng::TextField::filter(c.typed, c.type), c.kept) << c.type << " " << c.typed;
}

TEST(TextField, PhasesFromFocusTypingAndKeys) {
  HeadlessApp app;
  auto* f = app.engine().stage().insert(std::make_unique<eng::TextField>(200.f, 40.f, "number"));
  f->x = 300;
  f->y = 300;
  std::vector<std::string> phases;
  f->setUserInputListener([&](const eng::TextFieldEvent& e) { phases.push_back(e.phase + "=" + e.text); });
  app.typeText("5");  // no focus: nothing
  EXPECT_EQ(f->text(), "");
  app.tapAt(300, 300);
  EXPECT_TRUE(f->isFocused());
  // Three characters typed in one call give one editing event, which carries the text after
  // filtering: x is dropped and 42 is left.
  app.typeText("4x2");
  app.key("backspace");
  app.key("enter");
  app.engine().input().setKeyboardFocus(nullptr);
  EXPECT_EQ(phases, (std::vector<std::string>{"began=", "editing=42", "editing=4", "submitted=4", "ended=4"}));
}

TEST(TextField, AFocusedFieldThatIsHiddenOrRemovedEnds) {
  for (const bool remove : {false, true}) {
    HeadlessApp app;
    // The group is what gets hidden or removed below, not the field. The field's own isVisible is
    // left alone, so its state has to be judged through its parent.
    auto* holder = app.engine().stage().add<eng::Group>();
    auto* f = holder->insert(std::make_unique<eng::TextField>(200.f, 40.f, "default"));
    f->x = 300;
    f->y = 300;
    std::vector<std::string> phases;
    f->setUserInputListener([&](const eng::TextFieldEvent& e) { phases.push_back(e.phase); });
    app.tapAt(300, 300);
    ASSERT_TRUE(f->isFocused());
    if (remove)
      holder->removeSelf();
    else
      holder->isVisible = false;  // the field's group goes out of sight
    // The phases are checked after time has advanced, which gives the app a chance to notice the
    // change. The field pointer is not used from here on, as the field may have gone with its
    // group.
    app.advance(20);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"})) << (remove ? "removed" : "hidden");
    EXPECT_EQ(app.engine().input().keyboardFocus(), nullptr);
  }
}

TEST(TextField, BackKeyGoesToTheAppWhileLettersStayWithTheField) {
  HeadlessApp app;
  auto* f = app.engine().stage().insert(std::make_unique<eng::TextField>(200.f, 40.f));
  std::vector<std::string> keys;
  app.engine().input().pushKeyListener([&](const eng::KeyEvent& e) {
    keys.push_back(e.keyName + ":" + e.phase);
    return true;
  });
  app.engine().input().setKeyboardFocus(f);
  // Each app.key call stands for a press and a release. The listener gets neither for the letter
  // and both for the back key.
  app.key("a");
  app.key("back");
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));
}

TEST(RichText, SpansColoursSizesAndBreaks) {
  eng::RichTextOptions o;
  o.fontSize = 100;
  // Runs of spaces fold into one and the outer ends are trimmed, but the single space before a
  // span stays with its run. The line break is a run of its own, which brings the count to six.
  const auto runs = eng::parseRichText(
      "  Enter   Name - <span style='color:rgb(1,0.3,0.3);font-size:40px'>Minimum <span "
      "style=\"color:rgb(0,0,1)\">1</span> character</span><br>next &amp; last ",
      o);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "Enter Name - ");
  EXPECT_EQ(runs[0].fontSize, 100);
  EXPECT_EQ(runs[1].text, "Minimum ");
  EXPECT_EQ(runs[1].color, eng::Color::rgb(1, 0.3f, 0.3f));
  EXPECT_EQ(runs[1].fontSize, 40);
  EXPECT_EQ(runs[2].text, "1");
  EXPECT_EQ(runs[2].color, eng::Color::rgb(0, 0, 1));
  EXPECT_EQ(runs[2].fontSize, 40);  // inherited
  EXPECT_EQ(runs[3].text, " character");
  EXPECT_TRUE(runs[4].lineBreak);
  EXPECT_EQ(runs[5].text, "next & last");
  // Both spans are closed by now, so the colour is back to the default white.
  EXPECT_EQ(runs[5].color, eng::Color::rgb(1, 1, 1));
}

TEST(RichText, WrapsAtSpacesToTheWidth) {
  HeadlessApp app;
  eng::RichTextOptions o;
  o.font = fixtures::copyFont(app.resources(), "f.ttf");
  o.fontSize = 30;
  o.width = 200;
  auto g = eng::renderRichText("one two three four five six seven", o);
  float maxRight = 0, maxY = 0;
  for (const auto& c : g->children()) {
    const eng::Bounds b = c->localBounds();
    // The bounds are in the child's own coordinates, so its x is added to get the right edge
    // within the group.
    maxRight = std::max(maxRight, c->x + b.xMax);
    maxY = std::max(maxY, c->y);
  }
  EXPECT_LE(maxRight, 200.5f);
  EXPECT_GT(maxY, 60);  // more than one line
  // Seven words give seven children: words are placed one by one and the spaces between them are
  // not children.
  EXPECT_EQ(g->numChildren(), 7);
}

}  // namespace
