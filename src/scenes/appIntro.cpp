/*
 * Leads the player from start-up to the main menu, stopping for ad consent where it is needed.
 * Once shown, the scene either hands over at once or puts up the consent prompt, whose two buttons
 * each open a parental gate. A passed gate after "I Agree" stores the consent and joins the same
 * hand-over, which runs the settings tour first if one was made. The prompt and gate pointers
 * refer to children owned by the view.
 */
#include "scenes/appIntro.h"

#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/LearningSettingService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "engine/Engine.h"

namespace {

const char* const sceneName_ = "scenes.appIntro";

class AppIntroScene : public eng::Scene {
 public:
  void create(eng::Group& v) override {
    // A tap on the background closes the keyboard: the tap reaches the start-up's mainBG.
    settingsEmpty_ = app().learningSettingService->areSettingsEmpty();
    // Without a factory or with settings present, tour_ stays null and the hand-over goes straight
    // to the main menu.
    if (settingsEmpty_ && learningSettingsTourFactory()) tour_ = learningSettingsTourFactory()(v);
    loaded = true;
  }

  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    if (constants().isProVersion || app().userDataService->hasUserAgreedToAds()) {
      tutorialHandler();
      return;
    }
    showConsent();
  }

 private:
  // Latches handedOver_ so that a repeated show or a late button tap cannot start the tour or the
  // scene change twice. The tour reports back later, so its callback checks the life token before
  // it leaves.
  void tutorialHandler() {
    if (handedOver_) return;
    handedOver_ = true;
    if (tour_) {
      eng::LifeToken alive = token();
      tour_->run([alive] {
        if (!alive.expired()) app().sceneManager->gotoScene("scenes.mainMenu", sceneName_);
      });
      return;
    }
    app().sceneManager->gotoScene("scenes.mainMenu", sceneName_);
  }

  void showConsent() {
    // The prompt is built once and reused; after a failed gate it is raised and shown again.
    if (!prompt_) {
      PromptWindow::Options o;
      o.headingText = "Advertisement Alert";
      o.subText =
          "Bimbly School Rorovododezi Vizo may serve child-directed ads during the play session. These ads may "
          "lead to an external link. To play without ads please download Bimbly School Rorovododezi Pro.";
      o.yesBtnLabel = "I Agree";
      o.yesBtnFontSize = 30;
      o.yesBtnCB = [this] { agreeTapped(); };
      o.secondBtnLabel = "Get PRO";
      o.secondBtnCB = [this] { getProTapped(); };
      o.hideCloseBtn = true;
      prompt_ = view->insert(std::make_unique<PromptWindow>(std::move(o)));
      prompt_->name = "appIntro.consent";
    }
    prompt_->toFront();
    prompt_->isVisible = true;
  }

  // A new gate each time; the last one goes once it has answered.
  void openGate(std::function<void(bool)> onAnswer) {
    if (gate_) return;
    eng::LifeToken alive = token();
    auto gate = std::make_unique<ParentalGate>(
        app(), *view,
        [this, alive, onAnswer](bool passed) {
          if (alive.expired()) return;
          if (gate_) gate_->removeSelf();
          // Cleared before the answer is passed on, because both buttons and openGate itself
          // refuse to act while gate_ is set.
          gate_ = nullptr;
          onAnswer(passed);
        },
        true);
    gate_ = view->insert(std::move(gate));
    gate_->name = "appIntro.gate";
  }

  void agreeTapped() {
    if (gate_ || handedOver_) return;
    prompt_->isVisible = false;
    openGate([this](bool passed) {
      if (!passed) {
        showConsent();
        return;
      }
      if (!app().userDataService->setUserPref(UserDataService::prefs.agreedToAds, 1, true))
        std::fprintf(stderr, "[appIntro] the ad consent could not be stored\n");
      tutorialHandler();
    });
  }

  void getProTapped() {
    if (gate_ || handedOver_) return;
    // The prompt stays visible under this gate, unlike after "I Agree", so the choice is still
    // there whatever the gate answers.
    openGate([](bool passed) {
      if (!passed) return;
      eng::Platform& pf = eng::engine().platform();
      const std::string& url = constants().storeLink.proApp.forStore(pf.device.targetStore);
      if (url.empty()) {
        std::fprintf(stderr, "[appIntro] no store page for the paid edition is set\n");
        return;
      }
      pf.openURL(url);
    });
  }

  bool settingsEmpty_ = false;
  bool handedOver_ = false;
  std::unique_ptr<LearningSettingsTour> tour_;
  PromptWindow* prompt_ = nullptr;
  ParentalGate* gate_ = nullptr;
};

}  // namespace

LearningSettingsTourFactory& learningSettingsTourFactory() {
  static LearningSettingsTourFactory factory;
  return factory;
}

std::unique_ptr<eng::Scene> makeAppIntroScene() { return std::make_unique<AppIntroScene>(); }
