/*
 * Shows a form for a child's name, checks the typed text and passes it on. Two flags of the stored
 * player profile steer it: "create" starts with an empty field and leads to the avatar choice,
 * otherwise the current user is renamed and the main menu follows; "firstCreate" takes away the
 * ways back. create() lays out the views, show() fills them and starts listening, hide() and
 * destroy() stop it. Submitting and going back share leaving_, so the first of them to succeed is
 * the one that changes the scene.
 */
#include "scenes/setPlayerName.h"

#include "base/constants.h"
#include "classes/globals.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/MenuButton.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "engine/RichText.h"
#include "engine/TextField.h"
#include "lib/stringAdditions.h"

namespace {

// Counts bytes of the trimmed text: 25 pass, 26 do not. Accepted names are pure ASCII, so for them
// bytes and characters agree.
constexpr size_t maxNameBytes = 25;
const char* const sceneName_ = "scenes.setPlayerName";

// Plain ranges keep the answer independent of the locale. Bytes from 128 up, as in UTF-8 accented
// letters, fall outside both.
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Red, green and blue fractions as the rich-text renderer reads them.
const char* const white = "rgb(1,1,1)";
const char* const lightRed = "rgb(1,0.3,0.3)";

// Without a warning the white span stands alone. With one, the white span is closed after the dash
// and a red one opened, so the last closing tag fits either case.
std::string hintHtml(const char* warning) {
  std::string html = std::string("<span style=\"color:") + white + ";font-size:40px\">Enter Name";
  if (warning)
    html += std::string(" - </span><span style=\"color:") + lightRed + ";font-size:40px\">" + warning;
  return html + "</span>";
}

class SetPlayerNameScene : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    eng::Engine& e = eng::engine();
    const auto& vp = constants().viewDefs.viewPort;
    const auto& screen = constants().viewDefs.screen;
    // The resting height is taken before a keyboard can move the view; userInput() measures its
    // shift from here and returns to it.
    restY_ = view.y;

    // A tap on the background reaches the start-up's mainBG, which closes the keyboard.

    const float formW = static_cast<float>(vp.width) * 0.9f;
    const float cx = static_cast<float>(vp.originX + vp.width / 2);
    const float fieldW = formW / 2, fieldH = static_cast<float>(vp.height) * 0.1f;
    const float submitW = 220, submitH = 70;

    // Hint variants, stacked in one place.
    eng::RichTextOptions ro;
    ro.font = menu::boldFont();
    ro.fontSize = 40;
    // The order is the index that showHint() takes: 0 plain, 1 too short, 2 bad characters, 3 too
    // long. hint_ and the loop in showHint() are sized for these four.
    const std::pair<const char*, const char*> variants[] = {
        {"base", nullptr},
        {"tooShort", "Minimum 1 character"},
        {"badChars", "No special characters allowed"},
        {"tooLong", "Maximum 25 characters"},
    };
    float hintH = 0;
    std::vector<std::unique_ptr<eng::Group>> hints;
    // Rendered before anything is placed, because the tallest variant decides where the field and
    // the button go. Changing the hint then moves nothing below it.
    for (const auto& [key, warning] : variants) {
      auto g = eng::renderRichText(hintHtml(warning), ro);
      g->name = std::string("setPlayerName.hint.") + key;
      hintH = std::max(hintH, g->height());
      hints.push_back(std::move(g));
    }
    // With a hint 48 high and a viewport 640 high the field is 64, so the form is 48 + 20 + 64 +
    // 20 + 70 = 222 and starts 209 below the viewport's top.
    const float formH = hintH + 20 + fieldH + 20 + submitH;
    const float formTop = static_cast<float>(vp.originY + vp.height / 2) - formH / 2;

    // A soft backdrop so the white texts read on any background.
    auto* panel = view.add<eng::RoundedRect>(formW, formH + 110, 24);
    panel->setFillColor(eng::Color::rgb(0.25f, 0.12f, 0.45f, 0.45f));
    // The position is the panel's centre: it reaches 80 above the form, behind the title, and 30
    // below it.
    panel->setPosition(cx, formTop - 80 + (formH + 110) / 2);
    panel->name = "setPlayerName.panel";

    eng::TextStyle ts;
    ts.font = menu::boldFont();
    ts.fontSize = 40;
    title_ = view.add<eng::Text>("Create A Child", ts);
    title_->name = "setPlayerName.title";
    title_->anchorY = 1;
    title_->setPosition(cx, formTop - 30);

    // The view takes ownership here; hint_ keeps plain pointers for switching visibility.
    for (size_t i = 0; i < hints.size(); ++i) {
      eng::Group* g = view.insert(std::move(hints[i]));
      g->setPosition(cx - g->width() / 2, formTop);
      hint_[i] = g;
    }

    field_ = view.add<eng::TextField>(fieldW, fieldH, "no-emoji");
    field_->name = "setPlayerName.field";
    field_->setFont(menu::font(constants().fonts.VAGRounded), fieldH * 0.5f);
    // The field's box is centred on its position.
    field_->setPosition(cx, formTop + hintH + 20 + fieldH / 2);
    field_->setUserInputListener([this](const eng::TextFieldEvent& ev) { userInput(ev); });

    MenuButton::Options submit;
    submit.btnOptions.id = "setPlayerName.submit";
    submit.btnOptions.label = "Submit";
    submit.btnOptions.font = menu::boldFont();
    submit.btnOptions.fontSize = 30;
    submit.btnOptions.labelDefault = submit.btnOptions.labelOver = eng::Color::rgb(1, 1, 1);
    submit.btnOptions.shape = "roundedRect";
    submit.btnOptions.fillDefault = submit.btnOptions.fillOver = eng::Color::rgb(0.2f, 0.72f, 0.25f);
    submit.btnOptions.strokeDefault = submit.btnOptions.strokeOver = eng::Color::rgb(0.1f, 0.45f, 0.12f);
    submit.btnOptions.strokeWidth = 4;
    submit.btnOptions.cornerRadius = 14;
    submit.btnOptions.width = submitW;
    submit.btnOptions.height = submitH;
    submit.clickCB = [this] { submitForm(); };
    auto* submitBtn = view.insert(MenuButton::create(std::move(submit)));
    submitBtn->name = "setPlayerName.submit";
    submitBtn->setPosition(cx - submitW / 2, formTop + hintH + 20 + fieldH + 20);

    MenuButton::Options back;
    back.btnOptions.id = "setPlayerName.back";
    back.btnOptions.defaultFile = menu::image(constants().assetsDir.general, "back.png");
    back.clickCB = [this] { exit(); };
    back_ = view.insert(MenuButton::create(std::move(back)));
    back_->name = "setPlayerName.back";
    back_->setPosition(static_cast<float>(screen.originX) + 10, static_cast<float>(screen.originY) + 10);
    (void)e;
    loaded = true;
  }

  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    PersistentData& profile = persistentData().sub(state::playerProfile);
    // Cleared at each showing, so a scene object that was left once can be left again.
    leaving_ = false;
    field_->isVisible = false;
    back_->isVisible = !profile.isTrue("firstCreate");
    setupChildAccount();
    backKey_.listen([this](const eng::KeyEvent& ev) { return onBackKey(ev); });
  }

  void hide(eng::Phase p) override {
    if (p == eng::Phase::Did) stopListening();
  }

  void destroy() override { stopListening(); }

 private:
  // Fills the field from the profile's "create" flag and goes back to the plain hint, so a warning
  // from an earlier showing is gone.
  void setupChildAccount() {
    field_->isVisible = true;
    if (persistentData().sub(state::playerProfile).isTrue("create")) {
      field_->setText("");
      title_->isVisible = true;
    } else {
      field_->setText(userDataService().currentUser().name);
      title_->isVisible = false;
    }
    showHint(0);
  }

  // -1 hides every variant.
  void showHint(int which) {
    for (int i = 0; i < 4; ++i) hint_[i]->isVisible = i == which;
  }

  // Shows the hint for the rule that failed. An accepted name hides all four, so an earlier
  // warning does not linger.
  bool validateName(const std::string& trimmed) {
    switch (checkName(trimmed)) {
      case NameCheck::TooShort:
        showHint(1);
        return false;
      case NameCheck::TooLong:
        showHint(3);
        return false;
      case NameCheck::BadCharacters:
        showHint(2);
        return false;
      case NameCheck::Accepted:
        break;
    }
    showHint(-1);
    return true;
  }

  // Reached from the button and from the keyboard's own submit.
  void submitForm() {
    if (leaving_) return;
    // Focus is given up before the check, so it is gone even when the name is refused and the form
    // stays.
    eng::engine().input().setKeyboardFocus(nullptr);
    const std::string name = trimName(field_->text());
    if (!validateName(name)) return;
    // Set only after the name has passed, so a refused one can be corrected and sent again.
    leaving_ = true;
    field_->isVisible = false;
    backKey_.stop();
    SceneManager& sm = sceneManager();
    if (persistentData().sub(state::playerProfile).isTrue("create")) {
      // The new child's name is only put in the profile here; the return scene is handed on to the
      // avatar choice.
      persistentData().sub(state::playerProfile).set("name", name);
      sm.gotoScene("scenes.avatarSelect", sceneName_, returnScene());
    } else {
      // The update takes name and avatar together, so the present avatar is passed back unchanged.
      userDataService().updateUser(name, userDataService().currentUser().avatar);
      sm.gotoScene("scenes.mainMenu", sceneName_);
    }
  }

  // Uses find() because operator[] would add an empty entry for a missing name. Empty means no
  // return scene, which exit() turns into the main menu.
  std::string returnScene() const {
    const auto& way = sceneManager().sceneToReturn;
    auto it = way.find(sceneName_);
    return it == way.end() ? std::string() : it->second;
  }

  void exit() {
    if (leaving_) return;
    leaving_ = true;
    field_->isVisible = false;
    backKey_.stop();
    const std::string way = returnScene();
    sceneManager().gotoScene(way.empty() ? "scenes.mainMenu" : way, sceneName_);
  }

  // Leaves on the key's release, so the press and release of one stroke count once. With
  // "firstCreate" set the key is still reported as handled but does nothing.
  bool onBackKey(const eng::KeyEvent& ev) {
    if (ev.keyName != "back") return false;
    if (persistentData().isTrue(state::isScreenShiftedUp)) return false;
    if (ev.phase == "up" && !persistentData().sub(state::playerProfile).isTrue("firstCreate")) exit();
    return true;
  }

  // The keyboard's phases move the whole view out of its way.
  void userInput(const eng::TextFieldEvent& ev) {
    eng::Engine& e = eng::engine();
    RunState& pd = persistentData();
    if (!e.platform().device.onScreenKeyboard) {
      // A physical keyboard covers nothing and leaves Escape to the screen.
      if (ev.phase == "submitted") submitForm();
      return;
    }
    if (ev.phase == "began") {
      if (shift_) e.transitions().cancel(shift_);
      const float dy = static_cast<float>(pd.number(state::screenShiftYForKeyboard, 165));
      // The target is counted from the resting height, not the present one, so a second "began"
      // does not add up: rest 0 and shift 165 give -165 both times.
      shift_ = e.transitions().to(view, eng::TransitionParams().y(restY_ - dy).ms(200));
      // The flag is still the old one here, so a repeated "began" does not push a second listener.
      if (!pd.isTrue(state::isScreenShiftedUp)) {
        keyboardBack_ = e.input().pushKeyListener([](const eng::KeyEvent& k) {
          if (k.keyName == "back" && k.phase == "up" && persistentData().isTrue(state::isScreenShiftedUp))
            eng::engine().input().setKeyboardFocus(nullptr);
          return true;
        });
      }
      pd.set(state::isScreenShiftedUp, true);
    } else if (ev.phase == "ended" || ev.phase == "submitted") {
      if (shift_) e.transitions().cancel(shift_);
      shift_ = 0;
      // The view jumps back at once; the slide was cancelled just above so that it cannot pull the
      // view up again.
      view->y = restY_;
      if (pd.isTrue(state::isScreenShiftedUp)) removeKeyboardBack();
      pd.set(state::isScreenShiftedUp, false);
      // Comes last because it may leave the scene, and the view, listener and flag are restored by
      // then.
      if (ev.phase == "submitted") submitForm();
    }
  }

  void removeKeyboardBack() {
    if (keyboardBack_) eng::engine().input().removeKeyListener(keyboardBack_);
    keyboardBack_ = 0;
  }

  // Runs from hide() and again from destroy(); the second run finds nothing left. A listener still
  // held means the keyboard was up, so the shared flag is cleared too, provided the store still
  // exists.
  void stopListening() {
    backKey_.stop();
    if (keyboardBack_) {
      removeKeyboardBack();
      if (globals().persistentData) persistentData().set(state::isScreenShiftedUp, false);
    }
  }

  eng::Text* title_ = nullptr;
  eng::Group* hint_[4] = {};
  eng::TextField* field_ = nullptr;
  eng::Button* back_ = nullptr;
  menu::BackKey backKey_;
  // Zero stands for no listener, as it stands for no slide in shift_.
  int keyboardBack_ = 0;
  eng::TransitionId shift_ = 0;
  float restY_ = 0;
  bool leaving_ = false;
};

}  // namespace

std::string trimName(std::string_view typed) { return wob::trim(typed); }

// Expects trimmed text: three blanks passed in directly would be accepted. Length is tested before
// the letters, so a long name with digits is reported as too long. "Anna Lee" passes, "O'Neil"
// fails on the apostrophe; tab to carriage return count as blanks like the space.
NameCheck checkName(std::string_view name) {
  if (name.empty()) return NameCheck::TooShort;
  if (name.size() > maxNameBytes) return NameCheck::TooLong;
  for (unsigned char c : name)
    if (!isAsciiLetter(c) && !(c == ' ' || (c >= '\t' && c <= '\r'))) return NameCheck::BadCharacters;
  return NameCheck::Accepted;
}

std::unique_ptr<eng::Scene> makeSetPlayerNameScene() { return std::make_unique<SetPlayerNameScene>(); }
