#pragma once
// The whole app on a headless engine, as the demo ships it: the demo resource
// folder (pictures, fonts, sounds, databases) and the demo server's tree on a
// loopback server; no stand-in scenes. Input goes through the engine's touch,
// key and text paths only, and every tap is written down as a line of a timed
// input file, so a run of the real program can follow the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/basicGameArt.h"
#include "../../tools/demo/componentArt.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/menuArt.h"
#include "../../tools/demo/profileArt.h"
#include "../../tools/demo/serverTree.h"
#include "app/Settings.h"
#include "app/globals.h"
#include "app/startUp.h"
#include "classes/SceneManager.h"
#include "engine/Engine.h"
#include "engine/WebView.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/fixtures.h"

namespace firstrun {

// The demo server's tree, written once for the whole test run.
inline const std::string& demoServerTree() {
  static testsupport::TempDir tree;
  static const bool written =
      demo::writeServerTree(tree.path()) && demo::writeBasicGameServerFiles(tree.path() + "/assets");
  EXPECT_TRUE(written);
  return tree.path();
}

// What the demo's resource folder holds.
inline bool writeDemoResources(const std::string& res) {
  using N = demo::Note;
  SDL_Surface* tile = demo::drawBgTile(128);
  bool ok = demo::savePng(tile, res + "/assets/img/general/bg-tile.png");
  if (tile) SDL_FreeSurface(tile);
  ok = ok && demo::writeComponentArt(res) && demo::writeBasicGamePictures(res) && demo::writeMenuArt(res) &&
       demo::profileArt::writeResourceFiles(res);
  ok = ok && !fixtures::copyFont(res, "BPReplayBold.ttf", true).empty() &&
       !fixtures::copyFont(res, "VAGRounded.ttf").empty() &&
       !fixtures::copyFont(res, "VAGRoundedBold.ttf", true).empty();
  const std::string game = res + "/assets/audio/game/";
  ok = ok && demo::writeWav(game + "correct.mp3", {N{660, 120}, N{880, 200}}) &&
       demo::writeWav(game + "incorrect.mp3", {N{300, 150}, N{220, 250}}) &&
       demo::writeWav(game + "go321.mp3", {N{520, 200}, N{0, 800}, N{520, 200}, N{0, 800}, N{520, 200},
                                           N{0, 800}, N{1040, 500}}) &&
       demo::writeWav(game + "bgloop.mp3", {N{392, 300}, N{440, 300}, N{494, 300}, N{440, 300}, N{0, 400}});
  return ok && demo::writeResourceDatabases(res, 1) && demo::writeShippedAssetPack(res);
}

class FirstRunApp : public testsupport::HeadlessApp {
 public:
  FirstRunApp() : HeadlessApp(options()) {
    const std::string& tree = demoServerTree();
    server_.serveFolder("/", tree);
    server_.addRoute("/", "ok", "text/plain");
    server_.addHandler("/api/", [](const testsupport::LoggedRequest&) {
      return testsupport::Reply{200, R"({"status":"ok"})"};
    });
    EXPECT_TRUE(writeDemoResources(resources()));
    Settings s = testsupport::settingsFor(server_);
    s.ads = {{"simulation", {{"initMs", 300}, {"loadMs", 400}, {"interstitialMs", 1500}}}};
    engine().platform().device = s.device;
    // As in a headless run of the program: the stand-in pages say they are ready.
    if (auto* fakes = dynamic_cast<eng::FakeWebViews*>(&engine().webViews())) fakes->pagesSayReady = true;
    startApp(s);
  }
  ~FirstRunApp() { resetGlobals(); }

  // The seed of the scripted run of the program, so chance falls the same way.
  static testsupport::HeadlessOptions options() {
    testsupport::HeadlessOptions o;
    o.seed = 7;
    return o;
  }

  std::string current() { return engine().composer().currentName(); }
  bool reach(const std::string& scene, double ms = 30000) {
    return runUntil([&] { return current() == scene && !sceneManager().inTransition; }, ms);
  }
  eng::DisplayObject* need(const std::string& name) {
    eng::DisplayObject* o = find(name);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }

  // Input that is also written down, in content coordinates.
  void tapOn(const eng::DisplayObject& o) {
    const eng::Bounds b = o.contentBounds();
    tapPoint((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  void tapPoint(float x, float y) {
    note() << "tap " << static_cast<int>(x + 0.5f) << " " << static_cast<int>(y + 0.5f) << "\n";
    tapAt(x, y);
  }
  void typed(const std::string& text) {
    note() << "text " << text << "\n";
    typeText(text);
  }

  // A picture of the screen, numbered in the order of the run.
  void shot(const std::string& scene) {
    std::filesystem::create_directories("screens");
    char n[8];
    std::snprintf(n, sizeof n, "%02d", ++shots_);
    const std::string short_ = scene.rfind("scenes.", 0) == 0 ? scene.substr(7) : scene;
    EXPECT_TRUE(screenshot("screens/firstRun-" + std::string(n) + "-" + short_ + ".png"));
  }
  const std::string& script() {
    script_ = log_.str();
    return script_;
  }

 private:
  std::ostringstream& note() {
    log_ << static_cast<long long>(engine().nowMs()) << " ";
    return log_;
  }
  testsupport::LoopbackServer server_;
  std::ostringstream log_;
  std::string script_;
  int shots_ = 0;
};

}  // namespace firstrun
