// Frame benchmark of the two-choice game: the demo content on a loopback
// server, a child answering right every 700 ms through real touches, and the
// update (an engine frame with its change check) and drawing (as the app
// draws: see frameLoop.h) of each frame of play. Usage: basicgame_bench [FRAMES]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../tools/demo/basicGameArt.h"
#include "../tools/demo/contentDb.h"
#include "base/constants.h"
#include "app/startUp.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/AnswerPanel.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "frameLoop.h"
#include "ownDisplay.h"
#include "gameSounds.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

using bench::runUntil;

int main(int argc, char** argv) {
  bench::OwnDisplay display;  // the window figures
  const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1200;
  testsupport::TempDir docs, res, serverRoot;
  if (!demo::writeResourceDatabases(res.path(), 1) || !demo::writeBasicGamePictures(res.path()) ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/BPReplayBold.ttf") ||
      !demo::writeBasicGameServerFiles(serverRoot.path() + "/assets")) {
    std::fprintf(stderr, "basicgame_bench: the demo content could not be written\n");
    return 1;
  }
  bench::writeGameSounds(res.path(), {"correct.mp3", "incorrect.mp3", "bgloop.mp3"});
  testsupport::LoopbackServer server;
  server.serveFolder("/", serverRoot.path());

  int status = 0;
  {
    eng::Engine e(bench::engineConfig(res.path(), docs.path()));
    bench::startAgainst(e, server);
    if (!bench::openGame(e, "scenes.basicGame", "en_read", "BG101", "P3")) {
      std::fprintf(stderr, "basicgame_bench: the game did not open\n");
      status = 1;
    } else {
      auto* left = dynamic_cast<AnswerButton*>(e.stage().findByName("answerPanel.left"));
      auto* right = dynamic_cast<AnswerButton*>(e.stage().findByName("answerPanel.right"));
      e.advance(3600);
      int64_t touch = 1;
      int answered = 0;
      bench::timeFrames(e, frames, "basicgame", [&](int f) {
        // Eleven right answers 700 ms apart, then the game goes on unanswered.
        if (f % 42 != 0 || answered >= 11) return;
        AnswerButton* b = left->isCorrect ? left : right;
        const eng::Bounds bb = b->face()->contentBounds();
        const float x = (bb.xMin + bb.xMax) / 2, y = (bb.yMin + bb.yMax) / 2;
        e.input().touch(eng::TouchPhase::Began, touch, x, y, e.nowMs());
        e.input().touch(eng::TouchPhase::Ended, touch++, x, y, e.nowMs());
        ++answered;
      });
    }
    e.exit();
    endServices();
  }
  return status;
}
