/*
 * Builds a menu of text links plus a back button, and two bare screens from one class. Every way
 * out of the menu ends in go(), which lets the first request through and hands the scene name to
 * the scene manager. Links whose target needs settings write them first, into persistent data or
 * the shared constants, and only then change the screen. The factories at the end give each caller
 * a new scene object.
 */
#include "scenes/demoSelect.h"

#include "base/constants.h"
#include "scenes/app.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "components/MenuButton.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {

const char* const self = "scenes.demoSelect";

// An empty screen; the blank one drops keyboard focus on a tap.
class EmptyScene : public eng::Scene {
 public:
  explicit EmptyScene(bool tapClearsFocus) : tapClearsFocus_(tapClearsFocus) {}
  void create(eng::Group& v) override {
    if (tapClearsFocus_) {
      const auto& sc = constants().viewDefs.screen;
      auto* r = v.add<eng::Rect>(static_cast<float>(sc.width), static_cast<float>(sc.height));
      r->anchorX = r->anchorY = 0;
      r->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
      // Not drawn, yet still hit by taps: hit testing is switched on separately from visibility,
      // so the screen looks empty while the listener gets its events.
      r->isVisible = false;
      r->isHitTestable = true;
      r->name = "blank.tap";
      r->addTapListener([](eng::TapEvent&) {
        eng::engine().input().setKeyboardFocus(nullptr);
        return true;
      });
    }
    loaded = true;
  }

 private:
  bool tapClearsFocus_;
};

}  // namespace

void DemoSelectScene::create(eng::Group& v) {
  const auto& sc = constants().viewDefs.screen;
  const float sx = static_cast<float>(sc.originX), sy = static_cast<float>(sc.originY);
  const float sw = static_cast<float>(sc.width);
  MenuButton::Options b;
  // The token is tested before the captured scene pointer is used, because the button could call
  // back after the scene has gone.
  b.clickCB = [this, alive = token()] {
    if (!alive.expired()) go("scenes.mainMenu");
  };
  b.btnOptions.defaultFile = menu::image(constants().assetsDir.general, "back.png");
  if (auto back = MenuButton::create(b)) {
    utils::scaleDispObjByHeight(*back, 70);
    back->setPosition(sx + 10, sy + 10);
    back->name = "demoSelect.back";
    v.insert(std::move(back));
  }
  auto* title = v.add<eng::Text>("Developer Menu", [] {
    eng::TextStyle s;
    s.font = menu::boldFont();
    s.fontSize = 40;
    s.align = eng::TextAlign::Center;
    return s;
  }());
  title->setPosition(sx + sw / 2, sy + 50);
  title->name = "demoSelect.title";

  // Two columns, at 27% and 70% of the screen width, share the same rows: the first is 150 below
  // the top and each next one 80 lower, so the fifth link on the right is at 150 + 4 * 80 = 470.
  const float left = sx + 0.27f * sw, right = sx + 0.7f * sw, top = sy + 150, step = 80;
  createDemoLink("Dragon Chase", left, top, [this] { rewardGame("REWARD03", "scenes.rewardGames.dragonChase"); });
  createDemoLink("Jump n' Slide", left, top + step,
                 [this] { rewardGame("REWARD02", "scenes.rewardGames.jumpAndSlide"); });
  createDemoLink("Hide and Seek", left, top + 2 * step,
                 [this] { rewardGame("REWARD01", "scenes.rewardGames.hideAndSeekGame"); });
  createDemoLink("Dragon Balloons", left, top + 3 * step,
                 [this] { rewardGame("REWARD04", "scenes.rewardGames.dragonBalloons"); });
  createDemoLink("Menu Tutorial", right, top, [this] {
    // The flag has to be stored before the change of screen is requested, so that it is already in
    // place when the main menu is built.
    app().persistentData->set(state::shouldPlayTutorial, true);
    go("scenes.mainMenu");
  });
  createDemoLink("Letter Tracing Maker", right, top + step, [this] { go("scenes.letterTracingMaker"); });
  auto tracing = [this](const char* pool) {
    // The pool is kept in the shared constants, not in this scene, so the choice outlives the menu
    // until something sets it again.
    constants().lettersPool = pool;
    go("scenes.letterTracingDemo");
  };
  createDemoLink("Letter Tracing (Numerals)", right, top + 2 * step, [tracing] { tracing("numbers"); });
  createDemoLink("Letter Tracing (Alphabets)", right, top + 3 * step, [tracing] { tracing("letters"); });
  createDemoLink("Letter Tracing (Alphabets - Caps)", right, top + 4 * step, [tracing] { tracing("lettersUp"); });
  loaded = true;
}

eng::DisplayObject* DemoSelectScene::createDemoLink(const std::string& text, float x, float y,
                                                    std::function<void()> action) {
  eng::TextStyle s;
  s.font = menu::boldFont();
  s.fontSize = 32;
  s.align = eng::TextAlign::Center;
  auto* link = view->add<eng::Text>(text, s);
  link->setPosition(x, y);
  link->name = "demoSelect.link." + text;
  // Only the first link acts: a second tap before the next screen is built
  // would rewrite what the first one set up for it.
  link->addTapListener([this, alive = token(), action = std::move(action)](eng::TapEvent&) {
    if (!alive.expired() && !leaving_) action();
    return true;
  });
  return link;
}

// One scene object leaves once: the flag is set before the manager is called and is not cleared
// again here, so a later request is dropped, whichever link or button it came from.
void DemoSelectScene::go(const std::string& scene) {
  if (leaving_) return;
  leaving_ = true;
  app().sceneManager->gotoScene(scene, self);
}

void DemoSelectScene::rewardGame(const std::string& category, const std::string& scene) {
  // go() makes the same test, but only after the writes below; testing here keeps a late call from
  // replacing the selected game.
  if (leaving_) return;
  RunState& pd = *app().persistentData;
  // Emptied first, so that no key of an earlier selection survives beside the three written below.
  pd.clear(state::selectedGame);
  PersistentData& g = pd.sub(state::selectedGame);
  g.set("course", "en_rew");
  g.set("category", category);
  g.set("gameOverride", constants().gameOverride.Custom);
  go(scene);
}

std::unique_ptr<eng::Scene> makeDemoSelectScene() { return std::make_unique<DemoSelectScene>(); }
std::unique_ptr<eng::Scene> makeBlankScene() { return std::make_unique<EmptyScene>(true); }
std::unique_ptr<eng::Scene> makeTestScene() { return std::make_unique<EmptyScene>(false); }
