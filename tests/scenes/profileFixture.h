#pragma once
// The real start-up on a headless engine with fonts, pictures and a loopback
// server for the sprite sheets and speech; the main menu and the parent area
// stand in as plain scenes so a test can see where a flow lands.
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppServices.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/menuArt.h"
#include "../../tools/demo/profileArt.h"
#include "base/Settings.h"
#include "app/startUp.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "engine/Engine.h"
#include "scenes/appIntro.h"
#include "scenes/mainMenu.h"
#include "support/AppFixture.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/fixtures.h"

namespace profiletest {

// A scene that only says it is there.
class StandInScene : public eng::Scene {
 public:
  void create(eng::Group&) override { loaded = true; }
};

inline Settings serverSettings(const testsupport::LoopbackServer& server, bool draw) {
  (void)draw;
  return testsupport::settingsFor(server);
}

// The demo server's tree, drawn once for the whole test run.
inline const std::string& serverTreePath() {
  static testsupport::TempDir tree;
  static bool written = demo::profileArt::writeServerFiles(tree.path(), /*small=*/true);
  (void)written;
  return tree.path();
}

// The app's start-up on a headless engine whose resource folder holds the
// demo databases, fonts and pictures.
class MenuHeadless : public testsupport::HeadlessApp {
 public:
  MenuHeadless(testsupport::HeadlessOptions o, const Settings& s, bool pro) : HeadlessApp(o) {
    const std::string res = resources();
    demo::writeResourceDatabases(res, 1);
    fixtures::copyFont(res, "BPReplayBold.ttf", true);
    fixtures::copyFont(res, "VAGRounded.ttf");
    fixtures::copyFont(res, "VAGRoundedBold.ttf", true);
    demo::writeMenuArt(res);
    demo::profileArt::writeResourceFiles(res);
    demo::writeSolidPng(res + "/assets/img/general/bg-tile.png", 64, 64, {255, 246, 226, 255});
    (void)pro;
    engine().platform().device = s.device;
    startApp(s);
    // The tours have their own tests; here the first child goes straight on.
    learningSettingsTourFactory() = {};
    MainMenuScene::tourFactory() = {};
  }
  ~MenuHeadless() { endServices(); }
};

struct ProfileApp {
  testsupport::LoopbackServer server;
  std::unique_ptr<MenuHeadless> app;

  explicit ProfileApp(bool draw = false, bool standIns = true, bool onScreenKeyboard = true,
                      int pixelWidth = 960, int pixelHeight = 640) {
    const std::string& tree = serverTreePath();
    server.serveFolder("/sprites/", tree + "/sprites");
    server.serveFolder("/assets/", tree + "/assets");
    server.addRoute("/assets/", "ok", "text/plain");
    server.addHandler("/api/", [](const testsupport::LoggedRequest&) {
      return testsupport::Reply{200, "{}"};
    });
    testsupport::HeadlessOptions o;
    o.draw = draw;
    o.pixelWidth = pixelWidth;
    o.pixelHeight = pixelHeight;
    Settings s = serverSettings(server, draw);
    s.device.onScreenKeyboard = onScreenKeyboard;
    app = std::make_unique<MenuHeadless>(o, s, false);
    if (standIns)
      for (const char* name : {"scenes.mainMenu", "scenes.parentMenu"})
        app->engine().composer().registerScene(name, [] { return std::make_unique<StandInScene>(); });
  }

  eng::Engine& engine() { return app->engine(); }
  std::string current() { return engine().composer().currentName(); }
  // Runs until the named scene is shown and no change is running.
  bool reach(const std::string& scene, double ms = 20000) {
    return app->runUntil([&] { return current() == scene && !appServices().ctx.sceneManager->inTransition; }, ms);
  }
  eng::DisplayObject* find(const std::string& name) { return app->find(name); }
  void tap(const std::string& name) {
    eng::DisplayObject* o = find(name);
    if (o) app->tap(*o);
    app->advance(50);
  }
  void key(const std::string& k) {
    app->key(k);
    app->advance(50);
  }
  // Into the build folder, for a person to look at.
  void screenshot(const std::string& scene) {
    std::filesystem::create_directories("screens");
    app->advance(600);
    app->screenshot("screens/" + scene + ".png");
  }
};

}  // namespace profiletest
