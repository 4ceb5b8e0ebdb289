/*
 * Builds a form with a caption, an e-mail field and an update button, and stores the address as a
 * user preference. The button and the field's own events both lead to submitForm, which checks the
 * text, saves it and reports the result in the caption. While the field is edited, shift_ moves
 * the parent view, so hide() and onRemoved() both end the editing and bring the view down again.
 */
#include "components/parentMenu/ReportsPanel.h"

#include <cstdio>

#include "base/constants.h"
#include "classes/UserDataService.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "lib/utils.h"

ReportsPanel::ReportsPanel(AppContext& app, eng::Group& parentView)
    : app_(app), parentView_(&parentView), parentAlive_(parentView.token()), shift_(app) {
  name = "reports";
  const auto& vp = constants().viewDefs.viewPort;
  const float fw = static_cast<float>(0.7 * vp.width), fh = static_cast<float>(0.1 * vp.height);

  eng::TextStyle cs;
  cs.font = menu::boldFont();
  cs.fontSize = 30;
  cs.align = eng::TextAlign::Center;
  caption_ = add<eng::Text>("Access to Bimbly School\nParent Dashboard and Reports", cs);
  caption_->name = "reports.caption";
  caption_->anchorY = 1;
  // The caption hangs from its bottom edge, 20 above the field's top, so its two lines grow
  // upwards.
  caption_->y = -fh / 2 - 20;

  // The field and the button to its right form one row centred on 0.
  eng::DisplayObject* button =
      menu::addImage(*this, menu::image(constants().assetsDir.parent, "update-btn.png"));
  const float bw = button->width(), gap = 20;
  // With a field of 700 and a button of 200, the row runs from -460 to 460; the field's centre is
  // at -110 and the button's at 360.
  const float left = -(fw + gap + bw) / 2;
  field_ = add<eng::TextField>(fw, fh, "email");
  field_->name = "reports.field";
  field_->setFont(app_.resourcePath(constants().fonts.VAGRounded), fh * 0.5f);
  field_->setPlaceholder("Your email address");
  field_->x = left + fw / 2;
  if (auto stored = app_.userDataService->getUserPref(UserDataService::prefs.parentEmail);
      stored && stored->value)
    field_->setText(*stored->value);
  field_->isVisible = false;
  const eng::LifeToken alive = token();
  field_->setUserInputListener([this, alive](const eng::TextFieldEvent& ev) {
    if (!alive.expired()) onFieldEvent(ev);
  });
  button->x = left + fw + gap + bw / 2;
  button->name = "reports.update";
  button->addTapListener([this, alive](eng::TapEvent&) {
    if (!alive.expired()) submitForm();
    return true;
  });
  update_ = button;
}

void ReportsPanel::show() { field_->isVisible = true; }

void ReportsPanel::hide() {
  // A field hidden while it is edited ends its editing first.
  if (field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
  shift_.down();
  field_->isVisible = false;
}

// Does the same clean-up as hide(), as the panel can be removed while its tab is open and the
// field has the focus.
void ReportsPanel::onRemoved() {
  if (field_ && field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
  shift_.down();
  eng::Group::onRemoved();
}

void ReportsPanel::onFieldEvent(const eng::TextFieldEvent& ev) {
  // The parent view may be gone before this panel, so its token is checked and null is passed
  // instead of a dangling pointer.
  shift_.follow(ev, parentAlive_.expired() ? nullptr : parentView_, [this] { submitForm(); });
}

void ReportsPanel::submitForm() {
  const std::optional<std::string> address = utils::checkedEmail(field_->text());
  // Storing is tried only for an address that passed the check. The field then shows the checked
  // form, which is what was stored.
  if (address && app_.userDataService->setUserPref(UserDataService::prefs.parentEmail, *address)) {
    field_->setText(*address);
    caption_->setText("Parent Email Updated");
    caption_->setFillColor(eng::Color::rgb(0.5f, 1, 0.5f));
    return;
  }
  if (address) std::fprintf(stderr, "[reports] the e-mail address could not be stored\n");
  caption_->setText("Enter a valid email address");
  caption_->setFillColor(eng::Color::rgb(1, 0, 0));
}
