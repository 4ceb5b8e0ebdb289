#pragma once
// A game scene played headless: the real start-up on the demo content
// database against a loopback server of the test's own, the game sounds and
// fonts, a child made, a pet on the device, the game's category selected and
// its scene opened through the scene changer. Each game's tests add their
// own files through the options' hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../../tools/demo/contentDb.h"
#include "base/constants.h"
#include "app/startUp.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/sqliteDB.h"
#include "lib/stringAdditions.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/fixtures.h"
#include "support/gameStart.h"

namespace gametest {

class GameWorld;

struct GameOptions {
  std::string scene;
  std::string category;
  std::string templateCode;
  std::string course = "en_brn";
  uint64_t seed = 42;
  bool draw = false;
  int pixelWidth = 960, pixelHeight = 640;
  bool countSound = true;  // off: "go321.mp3" is missing
  bool music = true;       // the child's music setting
  bool easy = false;       // the child's easy mode
  // Run on the shipped content database before start-up.
  std::string contentSql;
  // Files in the resource and documents folders, and on the server, before start-up.
  std::function<void(const std::string& resources, const std::string& documents, const std::string& serverRoot)>
      files = {};
  // After start-up and the child, before the scene opens.
  std::function<void(GameWorld&)> beforeOpen = {};
  bool open = true;  // else the world stops on the name form
  // Scenes besides the game's own that opening may end on (the main menu always).
  std::vector<std::string> alsoEndsOn = {};
};

class GameWorld {
 public:
  explicit GameWorld(const GameOptions& o) : o_(o), app_(headless(o)) {
    const std::string res = app_.resources(), docs = app_.documents();
    EXPECT_TRUE(demo::writeResourceDatabases(res, 1));
    if (!o.contentSql.empty()) patchContent(res, o.contentSql);
    EXPECT_TRUE(fixtures::copyComponentArt(res, docs));
    for (const char* font : {"BPReplayBold.ttf", "VAGRoundedBold.ttf"})
      EXPECT_FALSE(fixtures::copyFont(res, font, true).empty());
    EXPECT_FALSE(fixtures::copyFont(res, "VAGRounded.ttf").empty());
    const std::string sounds = res + "/assets/audio/game/";
    EXPECT_TRUE(fixtures::writeWav(sounds + "correct.mp3", 300, 660));
    EXPECT_TRUE(fixtures::writeWav(sounds + "incorrect.mp3", 400, 300));
    if (o.countSound) {
      EXPECT_TRUE(fixtures::writeWav(sounds + "go321.mp3", 3400, 520));
    }
    EXPECT_TRUE(fixtures::writeWav(sounds + "bgloop.mp3", 1200, 392));
    if (o.files) o.files(res, docs, serverRoot_.path());
    server_.serveFolder("/", serverRoot_.path());

    EXPECT_TRUE(testsupport::startForGames(app_, server_));
    auto id = appServices().ctx.userDataService->createUser("Ada", "pig");
    EXPECT_TRUE(id);
    if (id) {
      userId = *id;
      if (!o.music)
        appServices().ctx.userDataService->setUserPref(UserDataService::childKey(UserDataService::prefs.music, *id), "0");
      if (o.easy)
        appServices().ctx.userDataService->setUserPref(UserDataService::childKey(UserDataService::prefs.easyMode, *id), "1");
    }
    appServices().ctx.manifestService->add("WOBBET29", ManifestService::Types::wobbet, 100);
    PersistentData& game = appServices().ctx.persistentData->sub(state::selectedGame);
    game.set("course", o.course);
    game.set("category", o.category);
    game.set("template", o.templateCode);
    game.set("gameOverride", constants().gameOverride.Quest);
    if (o.beforeOpen) o.beforeOpen(*this);
    if (o.open) open();
  }
  ~GameWorld() { endServices(); }
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  // Opens the game's scene from the name form and waits until it (or the main menu) shows.
  void open() {
    appServices().ctx.sceneManager->gotoScene(o_.scene, "scenes.setPlayerName");
    EXPECT_TRUE(app_.runUntil(
        [&] {
          const std::string now = sceneNow();
          if (now == o_.scene || now == "scenes.mainMenu") return true;
          for (const auto& s : o_.alsoEndsOn)
            if (now == s) return true;
          return false;
        },
        20000));
    shownAt = app_.engine().nowMs();
  }

  testsupport::HeadlessApp& app() { return app_; }
  testsupport::LoopbackServer& server() { return server_; }
  const std::string& serverRoot() const { return serverRoot_.path(); }
  const GameOptions& options() const { return o_; }
  eng::DisplayObject* find(const std::string& name) { return app_.find(name); }
  std::string sceneNow() { return app_.engine().composer().currentName(); }
  eng::Scene* current() { return app_.engine().composer().current(); }
  template <class S>
  S* scene() {
    return dynamic_cast<S*>(app_.engine().composer().getScene(sceneNow()));
  }
  // Until play has begun: 3500 ms after the countdown, which starts as the scene shows.
  void untilPlay() { app_.advance(3500 - (app_.engine().nowMs() - shownAt) + 20); }
  bool noticeShown(const std::string& prefix, const char* file) {
    auto* n = app_.find(prefix + "." + file);
    return n && n->isVisible;
  }
  std::string text(const std::string& name) {
    auto* t = dynamic_cast<eng::Text*>(app_.find(name));
    return t ? t->text() : "<none>";
  }
  std::string score(const std::string& prefix) {
    auto* t = dynamic_cast<eng::Text*>(app_.find(prefix + ".score"));
    return t ? t->text() : "";
  }
  std::vector<GameResultRecord> results() {
    std::vector<GameResultRecord> out;
    for (const auto& r : appServices().ctx.userDataService->db().query("SELECT * FROM GameResult"))
      out.push_back(GameResultRecord::fromRow(r));
    return out;
  }
  std::vector<AnswerRecord> answerRows() {
    std::vector<AnswerRecord> out;
    for (const auto& r : appServices().ctx.userDataService->db().query("SELECT * FROM Answer ORDER BY AnswerOrder"))
      out.push_back(AnswerRecord::fromRow(r));
    return out;
  }
  int playingChannels() {
    int n = 0;
    for (int ch = 1; ch <= eng::Audio::channelCount; ++ch) n += app_.engine().audio().isPlaying(ch);
    return n;
  }
  // The result screen follows 2000 ms after the end.
  bool leadsToResultScreen(double ms = 3000) {
    return app_.runUntil([&] { return sceneNow() == "scenes.challengeSegway"; }, ms);
  }
  // A picture in the build folder, for a person to look at.
  bool screenshot(const std::string& file) {
    std::filesystem::create_directories("screens");
    return app_.screenshot("screens/" + file);
  }

  int64_t userId = 0;
  double shownAt = 0;

 private:
  static testsupport::HeadlessOptions headless(const GameOptions& o) {
    testsupport::HeadlessOptions h;
    h.seed = o.seed;
    h.draw = o.draw;
    h.pixelWidth = o.pixelWidth;
    h.pixelHeight = o.pixelHeight;
    return h;
  }
  // The shipped content database, changed.
  static void patchContent(const std::string& res, const std::string& sql) {
    const std::string work = res + "/.patch";
    std::filesystem::create_directories(work);
    ASSERT_TRUE(demo::writeContentDatabase(work + "/static.db"));
    {
      db::Database d;
      ASSERT_TRUE(d.open(work + "/static.db", db::Database::Mode::ReadWrite));
      for (const auto& statement : wob::split(sql, ";")) ASSERT_TRUE(d.exec(statement)) << statement;
    }
    ASSERT_TRUE(demo::zipSingle(res + "/static.db.zip", "static.db", work + "/static.db"));
    std::filesystem::remove_all(work);
  }

  GameOptions o_;
  testsupport::TempDir serverRoot_;
  testsupport::LoopbackServer server_;
  testsupport::HeadlessApp app_;
};

// Every object of the group (and below) with that name.
inline void collect(eng::DisplayObject* root, const std::string& name, std::vector<eng::DisplayObject*>& out) {
  if (!root) return;
  if (root->name == name) out.push_back(root);
  if (root->isGroup())
    for (const auto& c : static_cast<eng::Group*>(root)->children()) collect(c.get(), name, out);
}

}  // namespace gametest
