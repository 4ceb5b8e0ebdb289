#pragma once
// The real start-up on a headless engine with the demo content and pictures,
// a child named and made current, and stand-in scenes for the screens that
// are built elsewhere, so the menus can be driven through real input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/AppServices.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/menuArt.h"
#include "app/startUp.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "engine/Engine.h"
#include "scenes/appIntro.h"
#include "scenes/mainMenu.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/fixtures.h"

namespace menutest {

// A scene that only says it is there.
class StandIn : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    view.add<eng::Group>()->name = "standIn." + sceneName();
    loaded = true;
  }
};

struct MenuAppOptions {
  demo::ContentOptions content;
  std::string childName = "Sam";
  std::string avatar = "pig";
  bool drawEveryFrame = false;  // true: every frame is drawn, not only a screenshot's
  // The spoken tours of the entry screen and the main menu, which play for a
  // child with empty learning settings (this one's); off, the screens show at once.
  bool tours = false;
  int pixelWidth = 960, pixelHeight = 640;
};

class MenuApp : public testsupport::HeadlessApp {
 public:
  explicit MenuApp(MenuAppOptions o = {}, Settings settings = testsupport::unreachableServerSettings())
      : HeadlessApp(drawing(o.drawEveryFrame, o.pixelWidth, o.pixelHeight)) {
    const std::string& res = resources();
    fixtures::copyFont(res, "BPReplayBold.ttf", true);
    fixtures::copyFont(res, "VAGRounded.ttf");
    fixtures::copyFont(res, "VAGRoundedBold.ttf", true);
    EXPECT_TRUE(demo::writeMenuArt(res));
    SDL_Surface* bg = demo::drawBgTile(128);
    EXPECT_TRUE(demo::savePng(bg, res + "/assets/img/general/bg-tile.png"));
    if (bg) SDL_FreeSurface(bg);
    EXPECT_TRUE(demo::writeResourceDatabases(res, 1, o.content));
    engine().platform().device = settings.device;
    startApp(settings);
    if (!o.tours) {
      learningSettingsTourFactory() = {};
      MainMenuScene::tourFactory() = {};
    }
    for (const char* name :
         {"scenes.setPlayerName", "scenes.appIntro", "scenes.avatarSelect", "scenes.parentMenu",
          "scenes.challengeSegway", "scenes.wobbetRoomSelect", "scenes.demoSelect"})
      if (!engine().composer().isRegistered(name))
        engine().composer().registerScene(name, [] { return std::make_unique<StandIn>(); });
    EXPECT_TRUE(
        runUntil([] { return appServices().ctx.activityService != nullptr && !appServices().ctx.sceneManager->inTransition; }, 20000));
    EXPECT_TRUE(appServices().ctx.userDataService->createUser(o.childName, o.avatar).has_value());
  }
  ~MenuApp() { endServices(); }

  // Screenshots draw the frame they are taken in; drawing every frame is for
  // the tests that ask for it.
  static testsupport::HeadlessOptions drawing(bool everyFrame, int pixelWidth, int pixelHeight) {
    testsupport::HeadlessOptions h;
    h.draw = everyFrame;
    h.pixelWidth = pixelWidth;
    h.pixelHeight = pixelHeight;
    return h;
  }

  // Goes to the scene through the scene changer and waits until it shows.
  bool open(const std::string& scene, const std::string& toRemove = {}) {
    appServices().ctx.sceneManager->gotoScene(scene, toRemove);
    return settle(scene);
  }
  bool settle(const std::string& scene) {
    return runUntil(
        [&] { return !appServices().ctx.sceneManager->inTransition && engine().composer().currentName() == scene; }, 20000);
  }
  std::string current() { return engine().composer().currentName(); }

  // A picture of the screen in the build folder, for people to look at.
  void shot(const std::string& name) {
    std::filesystem::create_directories("screens");
    EXPECT_TRUE(screenshot("screens/" + name + ".png"));
  }
};

}  // namespace menutest
