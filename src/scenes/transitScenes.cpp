/*
 * Implements three passing scenes that look alike and differ in what they do once on screen. The
 * base class builds the word and runs its pulse; the loading scene adds nothing more. The interim
 * scene takes a target and an optional delay from the store and moves on to that target, while the
 * ad scene waits for the ad to end and then starts the activity kept in the store.
 */
#include "scenes/transitScenes.h"

#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/AdService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {

// The common view: the word "Loading" at the centre of the viewport, pulsing.
class PulsingWordScene : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    eng::Engine& e = eng::engine();
    const auto& vp = constants().viewDefs.viewPort;
    group_ = view.add<eng::Group>();
    group_->name = sceneName() + ".word";
    group_->x = vp.width / 2;
    group_->y = vp.height / 2;
    eng::TextStyle style;
    style.font = e.resourcePath(constants().fonts.BPReplayBold);
    style.fontSize = 100;
    auto* text = group_->add<eng::Text>("Loading", style);
    text->name = sceneName() + ".text";
    loaded = true;
  }

 protected:
  // Grow to 1.2 in 500 ms, hold 100 ms, shrink back in 500 ms, hold 100 ms,
  // for as long as the scene shows: one endless transition of the word.
  void startPulse() {
    eng::Engine& e = eng::engine();
    // An earlier pulse is removed and the size reset first, so a second showing does not run two
    // pulses on one word or start from a half-grown size.
    e.transitions().cancel(group_);
    group_->setScale(1);
    e.transitions().repeatForever(group_, {eng::TransitionParams().scale(1.2f).ms(500), eng::TransitionParams().ms(100),
                                           eng::TransitionParams().scale(1.f).ms(500), eng::TransitionParams().ms(100)});
  }
  void stopPulse() {
    eng::engine().transitions().cancel(group_);
  }

  eng::Group* group_ = nullptr;
};

class LoadingScene : public PulsingWordScene {
 public:
  void show(eng::Phase p) override {
    if (p == eng::Phase::Did) startPulse();
  }
  void hide(eng::Phase p) override {
    if (p == eng::Phase::Did) stopPulse();
  }
};

class InterimScene : public PulsingWordScene {
 public:
  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    startPulse();
    PersistentData& interim = app().persistentData->sub(state::interim);
    const std::string target = interim.get("sceneName").text();
    const PersistentData::Value delay = interim.get("delayMS");
    // Target and delay are already in locals; clearing makes the request count once, so a later
    // visit does not repeat it.
    app().persistentData->clear(state::interim);
    if (!utils::isEmpty(delay)) {
      // The target is captured by value because it has to outlast this call.
      after(delay.number(), [target] { reopen(target); });
    } else {
      reopen(target);
    }
  }
  void destroy() override { stopPulse(); }

 private:
  static void reopen(const std::string& target) {
    SceneManager& sm = *app().sceneManager;
    // Asking count() first keeps operator[] from adding an empty entry. Handing the target's own
    // return scene on keeps its way back from becoming the interim scene.
    const std::string way = sm.sceneToReturn.count(target) ? sm.sceneToReturn[target] : std::string();
    sm.gotoScene(target, "scenes.interim", way);
  }
};

// The free edition's full-screen ad before an activity; the activity parked
// in the store starts 100 ms after the ad has closed or failed.
class InterstitialAdScene : public PulsingWordScene {
 public:
  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    startPulse();
    eng::LifeToken alive = token();
    auto closed = [this, alive] {
      // The report may come after the scene has gone, or come twice; the token covers the first
      // case and closed_ the second, so the activity is started once.
      if (alive.expired() || closed_) return;
      closed_ = true;
      after(100, [] { startActivity(); });
    };
    // Without an ad service the same path is taken at once, including the 100 ms wait.
    if (app().adService)
      app().adService->showAdmobInterstitial(closed);
    else
      closed();
  }
  void destroy() override {
    stopPulse();
    if (app().adService) app().adService->removeCurAd();
  }

 private:
  // With nothing stored, the main menu is opened so that the child is not left at the pulsing
  // word.
  static void startActivity() {
    auto rec = app().persistentData->sub(state::interstitialAd).get("activityOptions").record();
    if (!rec) {
      std::fprintf(stderr, "[interstitialAd] no activity was parked behind the ad\n");
      app().sceneManager->gotoScene("scenes.mainMenu", "scenes.interstitialAd");
      return;
    }
    app().activityService->goToActivity(ActivityService::fromRecord(*rec), "scenes.interstitialAd");
  }
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<eng::Scene> makeInterstitialAdScene() { return std::make_unique<InterstitialAdScene>(); }
std::unique_ptr<eng::Scene> makeLoadingScene() { return std::make_unique<LoadingScene>(); }
std::unique_ptr<eng::Scene> makeInterimScene() { return std::make_unique<InterimScene>(); }
