#include "components/ParentalGate.h"

#include "base/PersistentData.h"
#include "base/constants.h"
#include "base/stateKeys.h"
#include "components/MenuButton.h"
#include "engine/Engine.h"

const std::vector<ParentalGate::Question>& ParentalGate::questions() {
  static const std::vector<Question> q = {{"7 x 8", "56"}, {"9 x 6", "54"}, {"8 x 9", "72"}, {"6 x 7", "42"}};
  return q;
}

ParentalGate::ParentalGate(AppContext& app, eng::Group& parentView, std::function<void(bool)> callback,
                           bool closable)
    : app_(app),
      parentView_(&parentView),
      parentAlive_(parentView.token()),
      callback_(std::move(callback)),
      closable_(closable) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& vp = c.viewDefs.viewPort;
  const auto& screen = c.viewDefs.screen;
  name = "parentalGate";
  question_ = static_cast<int>(e.random().range(0, static_cast<int64_t>(questions().size()) - 1));

  // Laid out around the gate's own origin, which sits at the viewport's centre.
  auto bg = eng::Image::load(e.resourcePath(c.assetsDir.menu + "BG.png"));
  if (!bg) bg = std::make_unique<eng::Image>(e.resourcePath(c.assetsDir.menu + "BG.png"), 1.f, 1.f);
  bg->setWidth(static_cast<float>(screen.width));
  bg->setHeight(static_cast<float>(screen.height));
  bg->name = "parentalGate.bg";
  eng::Image* bgp = insert(std::move(bg));
  const eng::LifeToken alive = token();
  bgp->addTouchListener([](eng::TouchEvent&) { return true; });
  bgp->addTapListener([](eng::TapEvent&) {
    eng::engine().input().setKeyboardFocus(nullptr);
    return true;
  });
  if (auto chars = eng::Image::load(e.resourcePath(c.assetsDir.menu + "BG-Chars.png"))) {
    chars->y = static_cast<float>(vp.height / 2) - chars->height() / 2;
    insert(std::move(chars));
  }

  eng::TextStyle hs;
  hs.font = e.resourcePath(c.fonts.BPReplayBold);
  hs.fontSize = 55;
  hs.align = eng::TextAlign::Center;
  auto* heading = add<eng::Text>("Ask your parent for help!", hs);
  heading->y = -150;
  hs.fontSize = 60;
  questionText_ = add<eng::Text>("", hs);
  questionText_->name = "parentalGate.question";
  questionText_->y = -70;
  setQuestion(question_);

  field_ = add<eng::TextField>(250.f, static_cast<float>(vp.height * 0.1), "number");
  field_->name = "parentalGate.field";
  field_->setFont(e.resourcePath(c.fonts.VAGRounded), static_cast<float>(vp.height * 0.06));
  field_->y = questionText_->y + questionText_->height() / 2 + 10 + field_->height() / 2;
  field_->setUserInputListener([this, alive](const eng::TextFieldEvent& ev) {
    if (!alive.expired()) onFieldEvent(ev);
  });

  MenuButton::Options so;
  so.btnOptions.defaultFile = e.resourcePath(c.assetsDir.general + "submit-btn.png");
  so.clickCB = [this, alive] {
    if (!alive.expired()) check();
  };
  submit_ = insert(MenuButton::create(std::move(so)));
  submit_->name = "parentalGate.submit";
  submit_->x = -submit_->face()->width() / 2;
  submit_->y = field_->y + field_->height() / 2 + 40;

  if (closable_) {
    MenuButton::Options co;
    co.btnOptions.defaultFile = e.resourcePath(c.assetsDir.general + "close_btn-2.png");
    co.clickCB = [this, alive] {
      if (!alive.expired()) closeButtonTapped();
    };
    close_ = insert(MenuButton::create(std::move(co)));
    close_->name = "parentalGate.close";
    close_->x = static_cast<float>(vp.width / 2) - close_->face()->width() - 20;
    close_->y = static_cast<float>(-vp.height / 2) + 20;
  }
  x = static_cast<float>(vp.originX + vp.width / 2);
  y = static_cast<float>(vp.originY + vp.height / 2);

  // Released, not pressed, so the release does not reach the screen below once the gate is gone.
  // A gate left behind on a screen that is no longer shown holds no keys.
  openKeys_ = e.input().pushKeyListener([this, alive](const eng::KeyEvent& k) {
    if (alive.expired()) return false;
    for (const eng::DisplayObject* o = this; o; o = o->parent())
      if (!o->isVisible) return false;
    if (k.keyName == "back" && k.phase == "up" && closable_) closeButtonTapped();
    return true;
  });
}

ParentalGate::~ParentalGate() {
  if (keyListener_) eng::engine().input().removeKeyListener(keyListener_);
  stopTakingKeys();
}

void ParentalGate::stopTakingKeys() {
  if (openKeys_) eng::engine().input().removeKeyListener(openKeys_);
  openKeys_ = 0;
}

void ParentalGate::onRemoved() {
  // A gate taken away by its screen leaves no shift and no key listener behind.
  if (!closed_) {
    if (field_ && field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
    shiftBack();
  }
  stopTakingKeys();
  eng::Group::onRemoved();
}

void ParentalGate::setQuestion(int index) {
  const int n = static_cast<int>(questions().size());
  question_ = ((index % n) + n) % n;
  questionText_->setText(std::string("What is ") + questions()[question_].text + "?");
}

void ParentalGate::shiftUp() {
  RunState& pd = *app_.persistentData;
  eng::Engine& e = eng::engine();
  if (!parentAlive_.expired()) {
    if (shift_) e.transitions().cancel(shift_);
    if (!savedYKnown_) {
      savedY_ = parentView_->y;
      savedYKnown_ = true;
    }
    const float by = static_cast<float>(pd.number(state::screenShiftYForKeyboard, 165));
    shift_ = e.transitions().to(parentView_, eng::TransitionParams().y(savedY_ - by).ms(200));
  }
  // One listener of our own however often the keyboard opens; it takes every key.
  if (!keyListener_) {
    const eng::LifeToken alive = token();
    keyListener_ = e.input().pushKeyListener([alive, app = &app_](const eng::KeyEvent& k) {
      if (alive.expired()) return false;
      if (k.keyName == "back" && k.phase == "up" && app->persistentData->isTrue(state::isScreenShiftedUp))
        eng::engine().input().setKeyboardFocus(nullptr);
      return true;
    });
  }
  pd.set(state::isScreenShiftedUp, true);
}

void ParentalGate::shiftBack() {
  eng::Engine& e = eng::engine();
  if (shift_) e.transitions().cancel(shift_);
  shift_ = 0;
  if (savedYKnown_ && !parentAlive_.expired()) parentView_->y = savedY_;
  if (keyListener_) {
    e.input().removeKeyListener(keyListener_);
    keyListener_ = 0;
  }
  if (app_.persistentData) app_.persistentData->set(state::isScreenShiftedUp, false);
}

void ParentalGate::onFieldEvent(const eng::TextFieldEvent& ev) {
  if (closed_) return;
  if (ev.phase == "began") {
    // A physical keyboard covers nothing: the gate stays where it is.
    if (eng::engine().platform().device.onScreenKeyboard) shiftUp();
  } else if (ev.phase == "ended") {
    shiftBack();
  } else if (ev.phase == "submitted") {
    shiftBack();
    check();
  }
}

void ParentalGate::check() {
  if (closed_) return;
  eng::engine().input().setKeyboardFocus(nullptr);
  const std::string typed = field_->text();
  const bool right = typed == questions()[question_].answer;
  if (closable_ || right) {
    close(right);
    return;
  }
  // Another question, never the one shown; the typed text stays.
  const int n = static_cast<int>(questions().size());
  int next = question_;
  while (next == question_) next = static_cast<int>(app_.rng().range(0, n - 1));
  setQuestion(next);
}

void ParentalGate::closeButtonTapped() {
  if (closed_) return;
  eng::engine().input().setKeyboardFocus(nullptr);
  close(false);
}

void ParentalGate::close(bool result) {
  if (closed_) return;
  closed_ = true;
  stopTakingKeys();
  // The field's "ended" may come after this (or never, once its listener is
  // gone): the shift and the key listener are put right here as well.
  shiftBack();
  // Hidden from the next frame on: until then the backdrop still takes the
  // rest of the touch that closed it (its tap), which must not reach the
  // screen below while that screen is already leaving.
  after(0, [this] { isVisible = false; });
  if (field_) {
    field_->setUserInputListener(nullptr);
    field_->removeSelf();
    field_ = nullptr;
  }
  auto cb = std::move(callback_);
  callback_ = nullptr;
  if (cb) cb(result);
}
