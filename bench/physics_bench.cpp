// Physics benchmark: 200 dynamic boxes raining onto a floor and piling up
// (contacts every step), stepped at the fixed 1/60 s; then the snack catch
// game in play on its demo pictures, with the update (an engine frame with
// its change check) and drawing (as the app draws: see frameLoop.h) of each
// frame.
// Usage: physics_bench [FRAMES]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../tools/demo/contentDb.h"
#include "../tools/demo/snackCrunchArt.h"
#include "base/constants.h"
#include "app/startUp.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "frameLoop.h"
#include "ownDisplay.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

using bench::Clock;
using bench::msSince;
using bench::Stats;
using bench::stats;

using bench::runUntil;

void bodiesBench(int frames) {
  testsupport::TempDir docs, res;
  eng::Engine e(bench::engineConfig(res.path(), docs.path()));
  eng::Physics physics;
  physics.setGravity(0, 9.8f);
  auto* floor = e.stage().add<eng::Rect>(900, 20);
  floor->setPosition(480, 620);
  eng::BodyOptions fo;
  fo.type = eng::BodyType::Static;
  physics.addBody(*floor, fo);
  for (float x : {40.f, 920.f}) {
    auto* wall = e.stage().add<eng::Rect>(20, 640);
    wall->setPosition(x, 320);
    physics.addBody(*wall, fo);
  }
  int began = 0;
  physics.addCollisionListener([&](const eng::Collision&) { ++began; });
  for (int i = 0; i < 200; ++i) {
    auto* box = e.stage().add<eng::Rect>(24, 24);
    box->setPosition(80 + static_cast<float>((i * 37) % 800), -static_cast<float>(i / 20) * 40);
    // Awake all the time, so every step solves the whole pile.
    eng::BodyOptions bo;
    bo.isSleepingAllowed = false;
    physics.addBody(*box, bo);
  }
  std::vector<double> step;
  for (int f = 0; f < frames; ++f) {
    const auto t0 = Clock::now();
    physics.step();
    step.push_back(msSince(t0));
  }
  const Stats s = stats(step);
  std::printf("physics_bodies: %zu bodies\n", physics.bodyCount());
  std::printf("physics_began_contacts: %d contacts\n", began);
  std::printf("physics_step_median: %.3f ms\n", s.median);
  std::printf("physics_step_p99: %.3f ms\n", s.p99);
}

int snackBench(int frames) {
  testsupport::TempDir docs, res, serverRoot;
  if (!demo::writeResourceDatabases(res.path(), 1) || !demo::writeSnackCrunchArt(res.path()) ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/BPReplayBold.ttf") ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/VAGRoundedBold.ttf")) {
    std::fprintf(stderr, "physics_bench: the demo content could not be written\n");
    return 1;
  }
  demo::writeWav(res.path() + "/assets/audio/game/incorrect.mp3", {demo::Note{300, 300}});
  testsupport::LoopbackServer server;
  server.serveFolder("/", serverRoot.path());
  int status = 0;
  {
    eng::Engine e(bench::engineConfig(res.path(), docs.path()));
    bench::startAgainst(e, server);
    // The pet's sheets and the clip, as a download leaves them.
    const Constants& c = constants();
    const auto& w = c.docPath.wobbetSprites;
    for (const auto* t : {&w.racingGame, &w.lobbyScreen, &w.speaking, &w.idle, &w.snackGame, &w.giggleLeft}) {
      const std::string path = docs.path() + "/" + fillTemplate(*t, "WOBBET29");
      demo::writeSolidPng(path, 258 * 12, 258 * 12, {200, 140, 90, 255});
    }
    demo::writeWav(docs.path() + "/" + fillTemplate(c.docPath.audio, "SNQ1"), {demo::Note{440, 400}});
    if (!bench::openGame(e, "scenes.wobbetSnack", "en_read", "SN101", "E4")) {
      std::fprintf(stderr, "physics_bench: the game did not open\n");
      status = 1;
    } else {
      e.advance(1500);  // the intro
      int64_t touch = 1;
      bench::timeFrames(e, frames, "snack", [&](int f) {
        // The child holds one side for a second, then the other.
        if (f % 60 != 0) return;
        const float x = (f / 60) % 2 ? 20.f : 940.f;
        if (f) e.input().touch(eng::TouchPhase::Ended, touch++, x, 600, e.nowMs());
        e.input().touch(eng::TouchPhase::Began, touch, x, 600, e.nowMs());
      });
    }
    e.exit();
    endServices();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bench::OwnDisplay display;  // the window figures
  const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1200;
  bodiesBench(frames);
  std::fflush(stdout);
  return snackBench(frames);
}
