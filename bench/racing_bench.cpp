// Frame benchmark of the racing game: the demo content on a loopback server,
// the world's pictures and the runners' sheets in the documents folder, a
// child answering right every 700 ms through real touches, and the update (an
// engine frame with its change check) and drawing of each frame of the race
// in 1280 x 800, as the app draws it: the changed areas of a kept offscreen
// surface and, in windows (on an X server of its own when there is no
// display), the app's window on SDL's software renderer and on GL.
// Usage: racing_bench [FRAMES]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../tools/demo/contentDb.h"
#include "../tools/demo/racingArt.h"
#include "base/constants.h"
#include "app/startUp.h"
#include "frameLoop.h"
#include "gameSounds.h"
#include "ownDisplay.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "components/AnswerPanel.h"
#include "components/LevelBG.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

// One world's pictures under every world's name, and both runners' sheets.
bool writeRaceArt(const std::string& docs) {
  namespace fs = std::filesystem;
  const auto& w = demo::racingArt::worlds().front();
  const std::string one = docs + "/.world/";
  bool ok = demo::saveAndFree(demo::racingArt::drawSky(w, 1152, 640), one + "bg.jpg") &&
            demo::saveAndFree(demo::racingArt::drawMid(w, 1200, 200), one + "mid.png") &&
            demo::saveAndFree(demo::racingArt::drawTrack(w, 96, 192), one + "track_mini.jpg");
  for (const auto& world : demo::racingArt::worlds()) {
    const std::string dir = docs + "/" + LevelBG::worldFolder(world.name);
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char* f : {"bg.jpg", "mid.png", "track_mini.jpg"})
      ok = ok && fs::copy_file(one + f, dir + f, ec);
  }
  const auto& d = constants().docPath;
  ok = ok && demo::saveAndFree(demo::racingArt::drawRacingSheet({90, 200, 190, 255}),
                               docs + "/" + fillTemplate(d.wobbetSprites.racingGame, "WOBBET29"));
  ok = ok && demo::saveAndFree(demo::racingArt::drawRacingSheet({240, 120, 150, 255}),
                               docs + "/" + fillTemplate(d.avatarSprites.racingGame, "pig"));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1800;
  testsupport::TempDir docs, res, serverRoot;
  if (!demo::writeResourceDatabases(res.path(), 1) || !demo::racingArt::writeResourcePictures(res.path()) ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/BPReplayBold.ttf") ||
      !demo::copyInto(demo::dejaVuSansBold, res.path() + "/VAGRoundedBold.ttf")) {
    std::fprintf(stderr, "racing_bench: the demo content could not be written\n");
    return 1;
  }
  bench::writeGameSounds(res.path());
  testsupport::LoopbackServer server;
  server.serveFolder("/", serverRoot.path());

  bench::OwnDisplay display;
  int status = 0;
  {
    eng::Engine e(bench::engineConfig(res.path(), docs.path()));
    bench::startAgainst(e, server);
    // The category's question sounds, where the loader fetches them.
    for (const Question& q : appServices().ctx.questionService->getQuestions("10984").value_or(std::vector<Question>{}))
      if (q.questionAudio) {
        const std::string url = constants().remotePaths.audio.fill(*q.questionAudio);
        demo::writeWav(serverRoot.path() + "/" + url.substr(server.url("").size()), {demo::Note{330, 800}});
      }
    if (!writeRaceArt(docs.path()))
      std::fprintf(stderr, "racing_bench: the race's pictures could not be written\n");
    if (!bench::openGame(e, "scenes.racingGame", "en_read", "10984", "R1")) {
      std::fprintf(stderr, "racing_bench: the race did not open\n");
      status = 1;
    } else {
      auto* left = dynamic_cast<AnswerButton*>(e.stage().findByName("answerPanel.left"));
      auto* right = dynamic_cast<AnswerButton*>(e.stage().findByName("answerPanel.right"));
      e.advance(3600);
      int64_t touch = 1;
      bench::timeFrames(e, frames, "racing", [&](int f) {
        if (f % 42 != 0) return;
        AnswerButton* b = left->isCorrect ? left : right;
        const eng::Bounds bb = b->face()->contentBounds();
        const float x = (bb.xMin + bb.xMax) / 2, y = (bb.yMin + bb.yMax) / 2;
        e.input().touch(eng::TouchPhase::Began, touch, x, y, e.nowMs());
        e.input().touch(eng::TouchPhase::Ended, touch++, x, y, e.nowMs());
      });
    }
    e.exit();
    endServices();
  }
  return status;
}
