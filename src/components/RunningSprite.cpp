/*
 * Makes a racing sprite whose horizontal place shows its rank. create picks the pet or avatar
 * sheet and defines both sequences; the constructor starts in idle at the first-rank place, and
 * changeRankTo slides the sprite from there. Running is only defined here, for the owner to
 * select.
 */
#include "components/RunningSprite.h"

#include "base/constants.h"
#include "engine/Engine.h"

namespace {
constexpr int frameSize = 258;
constexpr int sheetFrames = 84;
constexpr double rankMoveMs = 500;
}  // namespace

std::unique_ptr<RunningSprite> RunningSprite::create(const std::string& id, bool isPet, float baseX) {
  const Constants& c = constants();
  const std::string& tmpl = isPet ? c.docPath.wobbetSprites.racingGame : c.docPath.avatarSprites.racingGame;
  eng::SpriteSequence idle;
  idle.name = "idle";
  idle.start = 1;
  idle.count = 35;
  idle.time = 800;
  eng::SpriteSequence running;
  running.name = "running";
  // Running uses frames 40 to 53 and idle 1 to 35, both on the one sheet of 84.
  running.start = 40;
  running.count = 14;
  // A stride of its own for each runner, so the two never step in time.
  running.time = 420 + static_cast<double>(eng::engine().random().range(20, 50));
  auto sheets = makeSheets({eng::engine().documentsPath(fillTemplate(tmpl, id))},
                           {eng::SheetLayout{frameSize, frameSize, sheetFrames}});
  return std::make_unique<RunningSprite>(std::move(sheets), std::vector<eng::SpriteSequence>{idle, running},
                                         baseX);
}

RunningSprite::RunningSprite(std::vector<Sheet> sheets, std::vector<eng::SpriteSequence> sequences,
                             float base)
    : AnimatedSprite(std::move(sheets), std::move(sequences)), baseX(base) {
  anchorX = 0;
  x = placeOf(baseX, 1);
  setSequence("idle");
}

// Rank 3 stands at the base and better ranks further right: with 100 per rank and base 50, rank 1
// is at 250 and rank 3 at 50.
float RunningSprite::placeOf(float base, int rank) {
  return base + static_cast<float>((3 - rank) * constants().gameDefs.racingGame.spriteXPerRank);
}

void RunningSprite::changeRankTo(int rank) {
  rank_ = rank;
  eng::Transitions& t = eng::engine().transitions();
  // A rank may change again within the 500 ms, and two transitions must not drive x together.
  if (move_) t.cancel(move_);
  move_ = t.to(this, eng::TransitionParams().x(placeOf(baseX, rank)).ms(rankMoveMs));
}
