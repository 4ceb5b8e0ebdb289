// Frame benchmark of the busiest reward game, the balloon game: the demo
// content on a loopback server, the dragons' sheets in the documents folder,
// the dragon steered up and down by turns through real touches on its
// buttons, and the update (an engine frame with the physics and the change
// check) and drawing (as the app draws: see frameLoop.h) of each frame of
// its minute of play.
// Usage: balloons_bench [FRAMES]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppServices.h"
#include "../tools/demo/componentArt.h"
#include "../tools/demo/contentDb.h"
#include "../tools/demo/rewardContentA.h"
#include "engine/Engine.h"
#include "engine/Zip.h"
#include "frameLoop.h"
#include "ownDisplay.h"
#include "gameSounds.h"
#include "scenes/rewardGames/dragonBalloons.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
  bench::OwnDisplay display;  // the window figures
  const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3500;
  testsupport::TempDir docs, res, serverRoot;
  bool ok = true;
  for (const auto& entry : demo::rewardContentA::writePackArt(docs.path(), ok)) (void)entry;
  if (!ok || !demo::writeResourceDatabases(res.path(), 1) || !demo::writeComponentArt(res.path()) ||
      !demo::rewardContentA::writeResourceFiles(res.path()) ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/BPReplayBold.ttf")) {
    std::fprintf(stderr, "balloons_bench: the demo content could not be written\n");
    return 1;
  }
  bench::writeGameSounds(res.path());
  testsupport::LoopbackServer server;
  server.serveFolder("/", serverRoot.path());

  int status = 0;
  {
    eng::Engine e(bench::engineConfig(res.path(), docs.path()));
    bench::startAgainst(e, server);
    if (!bench::openGame(e, "scenes.rewardGames.dragonBalloons", "en_rew", "REWARD04", "")) {
      std::fprintf(stderr, "balloons_bench: the game did not open\n");
      status = 1;
    } else {
      e.advance(3500);
      eng::DisplayObject* buttons[2] = {e.stage().findByName("dragonBalloons.down"),
                                        e.stage().findByName("dragonBalloons.up")};
      int64_t touch = 1;
      bench::timeFrames(e, frames, "balloons", [&](int f) {
        // Held down for 42 frames, released, then held up: 108 frames a turn.
        const int at = f % 108;
        if (at != 0 && at != 42 && at != 54 && at != 96) return;
        eng::DisplayObject* b = buttons[at < 54 ? 0 : 1];
        if (!b) return;
        const eng::Bounds bb = b->contentBounds();
        const float x = (bb.xMin + bb.xMax) / 2, y = (bb.yMin + bb.yMax) / 2;
        const bool press = at == 0 || at == 54;
        e.input().touch(press ? eng::TouchPhase::Began : eng::TouchPhase::Ended, press ? ++touch : touch, x,
                        y, e.nowMs());
      });
      if (auto* g = dynamic_cast<DragonBalloonsGame*>(e.composer().current()))
        std::printf("balloons_caught: %zu balloons\n", g->caught().size());
    }
    e.exit();
    endServices();
  }
  return status;
}
