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

#include "app/AppServices.h"
#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/basicGameArt.h"
#include "../../tools/demo/componentArt.h"
#include "../../tools/demo/contentDb.h"
#include "../../tools/demo/menuArt.h"
#include "../../tools/demo/profileArt.h"
#include "../../tools/demo/parentArt.h"
#include "../../tools/demo/serverTree.h"
#include "../../tools/demo/tourContent.h"
#include "base/Settings.h"
#include "app/startUp.h"
#include "classes/SceneManager.h"
#include "engine/Engine.h"
#include "engine/Button.h"
#include "engine/WebView.h"
#include "scenes/mainMenu.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/fixtures.h"

namespace firstrun {

// "What is 7 x 8?" → "56"; empty when the text holds no product.
inline std::string product(const std::string& question) {
  const size_t digit = question.find_first_of("0123456789");
  int a = 0, b = 0;
  if (digit == std::string::npos || std::sscanf(question.c_str() + digit, "%d x %d", &a, &b) != 2) return {};
  return std::to_string(a * b);
}

// Whether the object and every parent of it are visible.
inline bool shown(const eng::DisplayObject* o) {
  if (!o) return false;
  for (; o; o = o->parent())
    if (!o->isVisible) return false;
  return true;
}

// What the demo's resource folder holds.
inline bool writeDemoResources(const std::string& res) {
  using N = demo::Note;
  SDL_Surface* tile = demo::drawBgTile(128);
  bool ok = demo::savePng(tile, res + "/assets/img/general/bg-tile.png");
  if (tile) SDL_FreeSurface(tile);
  ok = ok && demo::writeComponentArt(res) && demo::writeBasicGamePictures(res) && demo::writeMenuArt(res) &&
       demo::profileArt::writeResourceFiles(res) && demo::parentArt::writeParentArt(res) &&
       demo::tourContent::writeResourceFiles(res);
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

// The demo server's tree ("server") and the resource folder ("resources"),
// written once for every test process of this build; the tree first, as it
// fills the address table that the resources are drawn with.
inline const std::string& demoContent() {
  static const std::string dir = fixtures::cachedFolder("firstRun", [](const std::string& d) {
    return demo::writeServerTree(d + "/server") && demo::writeBasicGameServerFiles(d + "/server/assets") &&
           std::filesystem::create_directories(d + "/resources") && writeDemoResources(d + "/resources");
  });
  EXPECT_FALSE(dir.empty());
  return dir;
}

class FirstRunApp : public testsupport::HeadlessApp {
 public:
  FirstRunApp() : HeadlessApp(options()) {
    const std::string& content = demoContent();
    server_.serveFolder("/", content + "/server");
    server_.addRoute("/", "ok", "text/plain");
    server_.addHandler("/api/", [](const testsupport::LoggedRequest&) {
      return testsupport::Reply{200, R"({"status":"ok"})"};
    });
    EXPECT_TRUE(!content.empty() && fixtures::copyFolder(content + "/resources", resources()));
    Settings s = testsupport::settingsFor(server_);
    s.ads = {{"simulation", {{"initMs", 300}, {"loadMs", 400}, {"interstitialMs", 1500}}}};
    engine().platform().device = s.device;
    // As in a headless run of the program: the stand-in pages say they are ready.
    if (auto* fakes = dynamic_cast<eng::FakeWebViews*>(&engine().webViews())) fakes->pagesSayReady = true;
    startApp(s);
  }
  ~FirstRunApp() { endServices(); }

  // The seed of the scripted run of the program, so chance falls the same way.
  static testsupport::HeadlessOptions options() {
    testsupport::HeadlessOptions o;
    o.seed = 7;
    return o;
  }

  std::string current() { return engine().composer().currentName(); }
  bool reach(const std::string& scene, double ms = 30000) {
    return runUntil([&] { return current() == scene && !appServices().ctx.sceneManager->inTransition; }, ms);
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
  // The parental gate that is up: the parent reads the sum and answers it.
  bool answerGate(const std::string& shotName = {}) {
    auto* question = dynamic_cast<eng::Text*>(find("parentalGate.question"));
    if (!question) return false;
    const std::string answer = product(question->text());
    if (answer.empty()) return false;
    tapOn(*need("parentalGate.field"));
    advance(400);
    typed(answer);
    advance(200);
    if (!shotName.empty()) shot(shotName);
    auto* submit = dynamic_cast<eng::Button*>(find("parentalGate.submit"));
    if (!submit) return false;
    tapOn(*submit->face());
    return true;
  }

  // Both tours of a first run, by taps on what they show: Yes to reading and
  // No to the other areas, the e-mail step (behind the gate) declined, the
  // closing picture; then the main menu's tour to its end. With `shots`, a
  // picture of each step.
  void passTours(bool shots) {
    auto waitShown = [&](const std::string& name) {
      return runUntil([&] { return shown(find(name)); }, 30000);
    };
    ASSERT_TRUE(waitShown("lsTour.picture1"));
    advance(600);
    if (shots) shot("scenes.appIntro-tour1");
    for (int k = 2; k <= 7; ++k) {
      ASSERT_TRUE(waitShown("lsTour.picture" + std::to_string(k))) << "scenario " << k;
      advance(700);
      if (shots && (k == 2 || k == 3)) shot("scenes.appIntro-tour" + std::to_string(k));
      tapOn(*need(k == 2 ? "lsTour.yes" : "lsTour.no"));
    }
    ASSERT_TRUE(runUntil([&] { return find("parentalGate.question") != nullptr; }, 10000));
    advance(300);
    ASSERT_TRUE(answerGate(shots ? "scenes.appIntro-tour8-gate" : ""));
    ASSERT_TRUE(waitShown("lsTour.email.noThanks"));
    advance(700);
    if (shots) shot("scenes.appIntro-tour8");
    tapOn(*need("lsTour.email.noThanks"));
    ASSERT_TRUE(waitShown("lsTour.picture9"));
    advance(700);
    if (shots) shot("scenes.appIntro-tour9");
    tapOn(*need("lsTour.picture9"));

    ASSERT_TRUE(reach("scenes.mainMenu"));
    auto* menu = dynamic_cast<MainMenuScene*>(engine().composer().getScene("scenes.mainMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isTourRunning) << "a first run plays the main menu's tour";
    const double shotsAt[] = {3000, 14000, 40000, 52000};
    double at = 0;
    for (double t : shotsAt) {
      if (!menu->isTourRunning) break;
      advance(t - at);
      at = t;
      if (shots) shot("scenes.mainMenu-tour");
    }
    ASSERT_TRUE(runUntil([&] { return !menu->isTourRunning; }, 90000));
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
