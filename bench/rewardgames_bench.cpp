// Frame benchmark of the jump-and-slide runner, the busiest reward game: its
// demo world, the avatar's and the dragon's sheets, and a child who slides
// under the dragon and jumps the rocks, with the update (an engine frame with
// its change check) and drawing (as the app draws: see frameLoop.h) of each
// frame.
// Usage: rewardgames_bench [FRAMES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../tools/demo/contentDb.h"
#include "../tools/demo/rewardContentA.h"
#include "../tools/demo/rewardContentB.h"
#include "base/constants.h"
#include "engine/Engine.h"
#include "frameLoop.h"
#include "ownDisplay.h"
#include "gameSounds.h"
#include "scenes/rewardGames/jumpAndSlide.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

// Writes the game's pictures and sounds into temporary folders, starts an engine against a
// loopback server, opens the game and lets timeFrames drive it through a callback that plays by
// touch. The content has to be on disk before the engine starts and the scene opens. The callback
// steers by the positions of stage objects looked up once by name, and carries the state of the
// held slide from frame to frame. Lives and score are printed after the timed frames, and a setup
// failure returns 1.
int main(int argc, char** argv) {
  bench::OwnDisplay display;  // the window figures
  // At least 100 frames are run: "12" gives 100, and so does a word, which atoi reads as 0.
  const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1800;
  testsupport::TempDir docs, res, serverRoot;
  if (!demo::writeResourceDatabases(res.path(), 1) ||
      !demo::rewardContentB::writeRunnerPictures(res.path()) ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/BPReplayBold.ttf") ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/VAGRoundedBold.ttf")) {
    std::fprintf(stderr, "rewardgames_bench: the demo content could not be written\n");
    return 1;
  }
  demo::saveAndFree(demo::rewardContentA::drawArrowButton(110),
                    res.path() + "/assets/img/fruity-sprint/arrow_button.png");
  // The empty list replaces the default answer sounds, so only go321.mp3 is written.
  bench::writeGameSounds(res.path(), {});
  testsupport::LoopbackServer server;
  server.serveFolder("/", serverRoot.path());
  int status = 0;
  {
    eng::Engine e(bench::engineConfig(res.path(), docs.path()));
    bench::startAgainst(e, server);
    const Constants& c = constants();
    demo::writeSheet(docs.path() + "/" + fillTemplate(c.docPath.avatarSprites.sprintingGame, "pig"),
                     demo::SheetArt{258, 258, 73, 12, {240, 150, 170, 255}, "sprintingGame", "avatar.pig"});
    demo::saveAndFree(demo::rewardContentB::drawDragonSheet(196, 178, {200, 60, 60, 255}),
                      docs.path() + "/" + c.docPath.sprites + "fruitySprint/dragon.png");
    if (!bench::openGame(e, "scenes.rewardGames.jumpAndSlide", "en_rew", "REWARD02", "")) {
      std::fprintf(stderr, "rewardgames_bench: the game did not open\n");
      // No early return here, so the exit and endServices below run on this path too.
      status = 1;
    } else {
      bench::runUntil(
          e, [&] { return jumpAndSlideState(e.composer().current()).started; }, 5000);
      eng::DisplayObject* dragon = e.stage().findByName("dragon");
      // The rocks share one name and findByName gives a single object, so the rest are gathered
      // from its parent's children.
      std::vector<eng::DisplayObject*> rocks;
      if (eng::DisplayObject* first = e.stage().findByName("rocks"))
        for (const auto& o : first->parent()->children())
          if (o->name == "rocks") rocks.push_back(o.get());
      eng::DisplayObject* jump = e.stage().findByName("jumpAndSlide.jump");
      eng::DisplayObject* slide = e.stage().findByName("jumpAndSlide.slide");
      auto centre = [](eng::DisplayObject* o) {
        const eng::Bounds b = o->contentBounds();
        return eng::Vec2{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
      };
      // Slide touches count up from 101, which keeps their ids apart from the jump's fixed id 1.
      int64_t touch = 100;
      bool sliding = false;
      bench::timeFrames(e, frames, "jumpandslide", [&](int) {
        // Slide while the dragon passes over, jump as the rock nears.
        const bool dragonNear = dragon->x < 400 && dragon->x + 300 > 0;
        // Acts only on a change: the touch begins once as the dragon comes within range and ends,
        // under the same id, once it has left. With x at 399 the slide is held, at -300 it is let
        // go.
        if (dragonNear != sliding) {
          const eng::Vec2 p = centre(slide);
          if (dragonNear)
            e.input().touch(eng::TouchPhase::Began, ++touch, p.x, p.y, e.nowMs());
          else
            e.input().touch(eng::TouchPhase::Ended, touch, p.x, p.y, e.nowMs());
          sliding = dragonNear;
        }
        const bool rockNear = std::any_of(rocks.begin(), rocks.end(),
                                          [](eng::DisplayObject* r) { return r->x < 280 && r->x > 200; });
        // The slide state is already this frame's, so a jump is never sent while the slide is
        // held, even with a rock between 200 and 280.
        if (!sliding && rockNear) {
          const eng::Vec2 p = centre(jump);
          e.input().touch(eng::TouchPhase::Began, 1, p.x, p.y, e.nowMs());
          e.input().touch(eng::TouchPhase::Ended, 1, p.x, p.y, e.nowMs());
        }
      });
      const JumpAndSlideState s = jumpAndSlideState(e.composer().current());
      std::printf("jumpandslide_lives_left: %d lives\n", s.lives);
      std::printf("jumpandslide_score: %lld points\n", static_cast<long long>(s.score));
    }
    e.exit();
    endServices();
  }
  return status;
}
