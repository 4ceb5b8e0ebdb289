#pragma once
// The game tests' start: the real start-up against the test's own server,
// with empty stand-ins for the screens around a game, run until the name
// form (the first screen of a fresh install) shows.
#include <gtest/gtest.h>

#include <memory>

#include "app/startUp.h"
#include "engine/Engine.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"

namespace testsupport {

struct StubScene : eng::Scene {
  void create(eng::Group&) override { loaded = true; }
};

inline bool startForGames(HeadlessApp& app, const LoopbackServer& server) {
  Settings s = settingsFor(server);
  app.engine().platform().device = s.device;
  startApp(s);
  eng::Composer& composer = app.engine().composer();
  for (const char* name : {"scenes.setPlayerName", "scenes.appIntro", "scenes.mainMenu", "scenes.challengeSegway"})
    composer.registerScene(name, [] { return std::make_unique<StubScene>(); });
  return app.runUntil([&] { return composer.currentName() == "scenes.setPlayerName"; }, 20000);
}

}  // namespace testsupport
