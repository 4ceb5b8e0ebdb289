#pragma once
// A puzzle played headless: the app started on the demo content against a
// loopback server, a child made, a pet downloaded, the puzzle's category
// selected and its scene shown. The built-in pictures are left out (each
// shows as a grey box of its usual size), which keeps the tests fast.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/startUp.h"
#include "classes/ManifestService.h"
#include "classes/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "support/HeadlessApp.h"
#include "support/gameStart.h"
#include "support/LoopbackServer.h"
#include "support/fixtures.h"

namespace puzzletest {

struct PuzzleOptions {
  std::string category;  // a demo puzzle category ("BM2", "BR7", ...)
  std::string templateCode;
  std::string scene;
  bool draw = false;
  std::string course = "en_brn";
  bool countSound = true;  // off: "go321.mp3" is missing
  // Writes the game's own pictures into the resource folder before the scene opens.
  std::function<void(const std::string& resources)> pictures = {};
  int pixelWidth = 960, pixelHeight = 640;
};

class PuzzleWorld {
 public:
  explicit PuzzleWorld(const PuzzleOptions& o) : app_(headless(o)), scene_(o.scene) {
    const std::string res = app_.resources();
    EXPECT_TRUE(demo::writeResourceDatabases(res, 1));
    EXPECT_TRUE(fixtures::copyComponentArt(res, app_.documents()));
    for (const char* font : {"BPReplayBold.ttf", "VAGRoundedBold.ttf"})
      EXPECT_FALSE(fixtures::copyFont(res, font, true).empty());
    EXPECT_FALSE(fixtures::copyFont(res, "VAGRounded.ttf").empty());
    const std::string sounds = res + "/assets/audio/game/";
    EXPECT_TRUE(fixtures::writeWav(sounds + "correct.mp3", 300, 660));
    EXPECT_TRUE(fixtures::writeWav(sounds + "incorrect.mp3", 400, 300));
    if (o.countSound) {
      EXPECT_TRUE(fixtures::writeWav(sounds + "go321.mp3", 3400, 520));
    }
    if (o.pictures) o.pictures(res);
    EXPECT_TRUE(fixtures::writeWav(sounds + "bgloop.mp3", 1200, 392));
    server_.serveFolder("/", serverRoot_.path());

    EXPECT_TRUE(testsupport::startForGames(app_, server_));
    eng::Composer& composer = app_.engine().composer();
    EXPECT_TRUE(userDataService().createUser("Ada", "pig"));
    manifestService().add("WOBBET29", ManifestService::Types::wobbet, 100);
    PersistentData& game = persistentData().sub("selectedGame");
    game.set("course", o.course);
    game.set("category", o.category);
    game.set("template", o.templateCode);
    game.set("gameOverride", constants().gameOverride.Quest);
    sceneManager().gotoScene(o.scene, "scenes.setPlayerName");
    EXPECT_TRUE(app_.runUntil([&] { return composer.currentName() == o.scene; }, 20000));
    shownAt_ = app_.engine().nowMs();
  }
  ~PuzzleWorld() { resetGlobals(); }

  testsupport::HeadlessApp& app() { return app_; }
  eng::DisplayObject* find(const std::string& name) { return app_.find(name); }
  // Until play has begun: 3500 ms after the countdown, which starts as the scene shows.
  void untilPlay() { app_.advance(3500 - (app_.engine().nowMs() - shownAt_) + 20); }
  std::string sceneNow() { return app_.engine().composer().currentName(); }
  bool noticeShown(const std::string& prefix, const char* file) {
    auto* n = app_.find(prefix + "." + file);
    return n && n->isVisible;
  }
  std::vector<GameResultRecord> results() {
    std::vector<GameResultRecord> out;
    for (const auto& r : userDataService().db().query("SELECT * FROM GameResult"))
      out.push_back(GameResultRecord::fromRow(r));
    return out;
  }
  std::vector<AnswerRecord> answerRows() {
    std::vector<AnswerRecord> out;
    for (const auto& r : userDataService().db().query("SELECT * FROM Answer ORDER BY AnswerOrder"))
      out.push_back(AnswerRecord::fromRow(r));
    return out;
  }
  std::string score(const std::string& prefix) {
    auto* t = dynamic_cast<eng::Text*>(app_.find(prefix + ".score"));
    return t ? t->text() : "";
  }
  // The result screen follows 2000 ms after the end.
  bool leadsToResultScreen() {
    return app_.runUntil([&] { return sceneNow() == "scenes.challengeSegway"; }, 3000);
  }

 private:
  static testsupport::HeadlessOptions headless(const PuzzleOptions& o) {
    testsupport::HeadlessOptions h;
    h.draw = o.draw;
    h.pixelWidth = o.pixelWidth;
    h.pixelHeight = o.pixelHeight;
    return h;
  }
  testsupport::TempDir serverRoot_;
  testsupport::LoopbackServer server_;
  testsupport::HeadlessApp app_;
  std::string scene_;
  double shownAt_ = 0;
};

// Every object of the group (and below) with that name.
inline void collect(eng::DisplayObject* root, const std::string& name,
                    std::vector<eng::DisplayObject*>& out) {
  if (!root) return;
  if (root->name == name) out.push_back(root);
  if (root->isGroup())
    for (const auto& c : static_cast<eng::Group*>(root)->children()) collect(c.get(), name, out);
}

}  // namespace puzzletest
