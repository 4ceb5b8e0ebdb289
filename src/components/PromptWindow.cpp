/*
 * Builds a modal window from its options and stacks heading, sub text, button row and box by
 * measured text height. The constructor creates the parts once, with buttons only for the
 * callbacks given, and layout places them. Changing either text runs layout again, so the box
 * grows or shrinks with it. The window's own origin is the centre of the box, which the
 * constructor puts at the viewport's centre.
 */
#include "components/PromptWindow.h"

#include "base/constants.h"
#include "components/MenuButton.h"
#include "engine/Engine.h"

namespace {
// Used both to make the buttons and to reserve their row in layout, so the two stay in step.
constexpr float buttonHeight = 70;

eng::Button* labelButton(eng::Group& into, const std::string& label, float size, eng::Color fill,
                         eng::Color stroke, float width, std::function<void()> cb) {
  MenuButton::Options o;
  o.clickCB = std::move(cb);
  o.btnOptions.shape = "roundedRect";
  o.btnOptions.label = label;
  o.btnOptions.font = eng::engine().resourcePath(constants().fonts.BPReplayBold);
  o.btnOptions.fontSize = size;
  // Default and over colours are the same, since MenuButton already shows a press through alpha.
  o.btnOptions.labelDefault = o.btnOptions.labelOver = {1, 1, 1, 1};
  o.btnOptions.fillDefault = o.btnOptions.fillOver = fill;
  o.btnOptions.strokeDefault = o.btnOptions.strokeOver = stroke;
  o.btnOptions.strokeWidth = 4;
  o.btnOptions.cornerRadius = 14;
  o.btnOptions.width = width;
  o.btnOptions.height = buttonHeight;
  return into.insert(MenuButton::create(std::move(o)));
}
}  // namespace

PromptWindow::PromptWindow(Options options) : opt_(std::move(options)) {
  eng::Engine& e = eng::engine();
  const auto& vp = constants().viewDefs.viewPort;
  w_ = static_cast<float>(vp.width * 0.8);
  // The height of 10 is provisional; layout sets the real one once the texts can be measured.
  box_ = add<eng::RoundedRect>(w_, 10.f, 20.f);
  box_->fill = eng::Fill::solid({0.16f, 0.28f, 0.55f, 0.97f});
  box_->strokeColor = {1, 1, 1, 1};
  box_->strokeWidth = 8;
  box_->name = "promptWindow.box";
  // The box swallows taps, so the screen below cannot be reached through it.
  box_->addTouchListener([](eng::TouchEvent&) { return true; });
  box_->addTapListener([](eng::TapEvent&) { return true; });

  eng::TextStyle hs;
  hs.font = e.resourcePath(constants().fonts.BPReplayBold);
  hs.fontSize = 40;
  hs.align = eng::TextAlign::Center;
  hs.wrapWidth = 0.9f * w_;
  heading_ = add<eng::Text>(opt_.headingText.value_or(""), hs);
  heading_->name = "promptWindow.heading";
  // A copy of the heading's style, so the sub text keeps its alignment and wrap width.
  eng::TextStyle ss = hs;
  ss.font = e.resourcePath(constants().fonts.VAGRounded);
  ss.fontSize = 20;
  sub_ = add<eng::Text>(opt_.subText.value_or(""), ss);
  sub_->name = "promptWindow.subText";

  const float bw = 0.35f * w_;
  if (opt_.yesBtnCB) {
    yes_ = labelButton(*this, opt_.yesBtnLabel, opt_.yesBtnFontSize, {0.22f, 0.68f, 0.27f, 1},
                       {0.1f, 0.45f, 0.15f, 1}, bw, opt_.yesBtnCB);
    yes_->name = "promptWindow.yes";
  }
  // The no and second buttons share one slot, no_, and noBtnCB wins when both are given.
  if (opt_.noBtnCB) {
    no_ = labelButton(*this, opt_.noBtnLabel, 40, {1, 0.55f, 0.1f, 1}, {0.75f, 0.35f, 0, 1}, bw, opt_.noBtnCB);
    no_->name = "promptWindow.no";
  } else if (opt_.secondBtnCB) {
    no_ = labelButton(*this, opt_.secondBtnLabel.value_or(""), opt_.secondBtnFontSize, {1, 0.55f, 0.1f, 1},
                      {0.75f, 0.35f, 0, 1}, bw, opt_.secondBtnCB);
    no_->name = "promptWindow.second";
  }
  if (!opt_.hideCloseBtn) {
    // The close button takes the first callback set among close, no and yes. secondBtnCB is not in
    // this chain, so with that one alone the close button just hides the window.
    std::function<void()> action = opt_.closeBtnCB ? opt_.closeBtnCB : opt_.noBtnCB ? opt_.noBtnCB : opt_.yesBtnCB;
    const eng::LifeToken alive = token();
    if (!action)
      action = [this, alive] {
        if (!alive.expired()) isVisible = false;
      };
    MenuButton::Options o;
    o.clickCB = action;
    o.btnOptions.defaultFile = e.resourcePath(constants().assetsDir.general + "close_btn-2.png");
    o.btnOptions.width = 60;
    o.btnOptions.height = 60;
    close_ = insert(MenuButton::create(std::move(o)));
    close_->name = "promptWindow.close";
  }
  // Must come after all parts exist: it tests the button pointers to choose the arrangement and
  // moves every child.
  layout();
  const auto& v = constants().viewDefs.viewPort;
  x = static_cast<float>(v.originX + v.width / 2);
  y = static_cast<float>(v.originY + v.height / 2);
  isVisible = false;
}

void PromptWindow::layout() {
  // Laid out from the heading's top at 0, then moved so the box is centred on
  // 0, 0; every part is placed afresh, so a new text lays out again.
  const float left = -w_ / 2;
  for (eng::Text* t : {heading_, sub_}) {
    t->anchorX = 0;
    t->anchorY = 0;
    t->x = left + 0.05f * w_;
  }
  heading_->y = 0;
  sub_->y = heading_->height() + 10;
  const float rowY = sub_->y + sub_->height() + 30;
  // Tests only no_: a lone yes button is centred, while a lone no button stays in the right half.
  const bool single = !no_;
  auto place = [&](eng::Button* b, float centreFraction) {
    if (!b) return;
    // MenuButton anchors at the top left, so half the width is taken off to centre the button on
    // its fraction.
    b->x = left + centreFraction * w_ - b->face()->width() / 2;
    b->y = rowY;
  };
  place(yes_, single ? 0.5f : 0.25f);
  place(no_, 0.75f);
  // Without buttons the gap of 30 added for the row is taken back, so the box ends 30 below the
  // sub text.
  const float bottom = (yes_ || no_) ? rowY + buttonHeight : rowY - 30;
  const float top = -30, boxBottom = bottom + 30;
  box_->anchorX = 0;
  box_->anchorY = 0;
  box_->x = left;
  box_->y = top;
  box_->setHeight(boxBottom - top);
  if (close_) {
    // A quarter of the close button hangs over the box's right and top edges: 15 units each for a
    // face of 60 by 60.
    close_->x = left + w_ - close_->face()->width() * 0.75f;
    close_->y = top - close_->face()->height() * 0.25f;
  }
  // With a heading 50 high, a sub text 30 high and buttons, the row is at 120 and the box runs
  // from -30 to 220. The shift is -95, giving -125 to 125.
  const float shift = -(top + boxBottom) / 2;
  // Each part's y was set afresh above, so shifts do not add up. A new child that layout does not
  // place would drift with every text change.
  for (const auto& c : children()) c->y += shift;
}

void PromptWindow::setHeading(const std::string& text) {
  heading_->setText(text);
  layout();
}

void PromptWindow::setSubheading(const std::string& text) {
  sub_->setText(text);
  layout();
}
