/*
 * Places the two runners and the finish gate in one group and passes the game's commands on to
 * them. The gate is made first because its back half must lie behind the runners, while its front
 * half is inserted after them to cover them. Both runners get the same animation on start and
 * stop, but separate ranks.
 */
#include "components/LevelFG.h"

#include "base/constants.h"
#include "base/PersistentData.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"

namespace {
void fitRunner(RunningSprite& r, float y) {
  const float h = static_cast<float>(0.3 * constants().viewDefs.screen.height);
  // A sprite without a height keeps its scale, which avoids a division by zero. On a screen 800
  // high the target is 240, so a sprite of 120 is scaled by 2.
  if (r.height() > 0) r.setScale(h / r.height());
  r.y = y;
}
}  // namespace

LevelFG::LevelFG(AppContext& app, double gameDuration) {
  const auto& race = constants().gameDefs.racingGame;
  name = "levelFG";
  std::string petId;
  if (auto rec = app.persistentData->record(state::racingGame)) petId = rec->text("selectedWobbet");
  gate = std::make_unique<FinishGate>(gameDuration);
  insert(gate->takeBack());

  const float petBase = static_cast<float>(race.spriteXPerRank);
  pet = insert(RunningSprite::create(petId, true, petBase));
  pet->name = "levelFG.pet";
  fitRunner(*pet, static_cast<float>(race.trackYPos - 0.2 * race.trackHeight));

  // The avatar starts 0.4 of a rank behind the pet: with 100 per rank, the pet is given 100 and
  // the avatar 60.
  avatar = insert(RunningSprite::create(app.userDataService->currentUser().avatar, false,
                                        petBase - static_cast<float>(0.4 * race.spriteXPerRank)));
  avatar->name = "levelFG.avatar";
  fitRunner(*avatar, static_cast<float>(race.trackYPos + 0.25 * race.trackHeight));
  midSpriteX = avatar->x;

  insert(gate->takeFront());
  // Needs the finished pet, so it has to follow the runner's creation and fitting.
  gate->initX(gameDuration, *pet);
  pet->animPlay("idle");
  avatar->animPlay("idle");
}

// Uses the same speed setting as the background, so the gate travels with the scenery.
void LevelFG::update() { gate->move(static_cast<float>(constants().gameDefs.racingGame.scrollingSpeed)); }

void LevelFG::start() {
  pet->animPlay("running");
  avatar->animPlay("running");
}

void LevelFG::stop() {
  pet->animPlay("idle");
  avatar->animPlay("idle");
}

void LevelFG::changeRank(Ranks ranks) {
  pet->changeRankTo(ranks.pet);
  avatar->changeRankTo(ranks.avatar);
}
