/*
 * Settles whether a game opens with a spoken clip, builds the pet that speaks it, and plays the
 * clip. The constructor fixes the clip and the pet. After that the calls go insertHost, load, run,
 * because run needs the sound that load leaves in audioObj. With nothing to speak, or no pet, load
 * and run call back at once, so the caller's chain goes on without an intro.
 */
#include "components/TutorialMC.h"

#include <cctype>
#include <cstdio>

#include "base/constants.h"
#include "classes/globals.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }
}  // namespace

// For racing and basic games of the two English courses the play counts decide first: with
// totalGames 1 and kindTotalGames 10 the answer is nothing, even when a clip code was passed. For
// other games a passed code wins whatever the counts, and only the category's postAudio depends on
// few plays.
std::optional<std::string> TutorialMC::introClip(const IntroFacts& f, const std::optional<std::string>& clipCode) {
  const auto& c = f.category;
  // An unknown total counts as few plays; 0 and 1 do too, 2 does not.
  const bool fewPlays = !f.totalGames || *f.totalGames < 2;
  if (c && (c->course == "en_read" || c->course == "en_math") &&
      (utils::isTemplateForRacingGame(c->templateName) || utils::isTemplateForBasicGame(c->templateName))) {
    const bool plays = fewPlays && f.kindTotalGames < 10;
    if (!plays) return std::nullopt;
    if (present(clipCode)) return clipCode;
    return present(c->postAudio) ? c->postAudio : std::nullopt;
  }
  if (present(clipCode)) return clipCode;
  if (c && fewPlays && present(c->postAudio)) return c->postAudio;
  return std::nullopt;
}

// Services that are not linked leave their facts at the defaults, which the intro rule reads as
// few plays.
TutorialMC::IntroFacts TutorialMC::factsForSelectedGame() {
  IntroFacts f;
  const ComponentLinks& links = componentLinks();
  const std::string code = persistentData().sub(state::selectedGame).text("category");
  if (code.empty()) return f;
  if (links.getCategory) f.category = links.getCategory(code);
  if (links.totalGames) f.totalGames = links.totalGames(code);
  if (f.category && links.totalGames) {
    std::vector<std::string> kind;
    if (utils::isTemplateForRacingGame(f.category->templateName) && links.racingGameCategories)
      kind = links.racingGameCategories();
    else if (utils::isTemplateForBasicGame(f.category->templateName) && links.basicGameCategories)
      kind = links.basicGameCategories();
    // The rule only asks whether the sum is below 10, so counting stops there: 6 and then 7 give
    // 13, and further categories are not queried.
    for (const auto& k : kind) {
      if (f.kindTotalGames >= 10) break;
      f.kindTotalGames += links.totalGames(k).value_or(0);
    }
  }
  return f;
}

bool TutorialMC::shouldSkipForLowerEndDevices() {
  return globals().isLowEndDevice && sceneManager().loadingSceneName == "scenes.racingGame";
}

TutorialMC::TutorialMC(std::optional<std::string> pet, std::optional<std::string> clip, bool question)
    : TutorialMC(std::move(pet), std::move(clip), question, factsForSelectedGame()) {}

// The clip passed in is only a candidate; clipCode may end up empty although one was given.
TutorialMC::TutorialMC(std::optional<std::string> pet, std::optional<std::string> clip, bool question,
                       const IntroFacts& facts)
    : isQuestionClip(question), petId(std::move(pet)) {
  clipCode = introClip(facts, clip);
  build();
}

TutorialMC::~TutorialMC() = default;

// An empty pet id is treated like a missing one. When no pet can be found, host_ and wobbetMC stay
// null, which the other methods check.
void TutorialMC::build() {
  if (!present(petId)) {
    petId.reset();
    std::vector<std::string> ids;
    if (componentLinks().downloadedWobbetIds) ids = componentLinks().downloadedWobbetIds();
    if (!ids.empty()) petId = ids[static_cast<size_t>(eng::engine().random().range(0, static_cast<int64_t>(ids.size()) - 1))];
  }
  if (!petId) {
    // No pet on the device: the game goes on without its intro.
    std::fprintf(stderr, "[TutorialMC] no downloaded pet: no intro host\n");
    return;
  }
  host_ = WobbetMC::create(*petId);
  host_->setScale(1.5f);
  host_->anchorY = 0.6f;
  const auto& vp = constants().viewDefs.viewPort;
  host_->x = static_cast<float>(vp.originX + vp.width / 2);
  host_->y = static_cast<float>(vp.originY + vp.height / 2);
  // Taken while host_ still owns the pet. Once insertHost has given it to the view, this pointer
  // and the token are the only way to reach it and to tell whether it still exists.
  wobbetMC = host_.get();
  hostAlive_ = host_->token();
}

// The first call hands ownership to the view. Later calls insert nothing and return the same pet,
// or null once it has been destroyed.
WobbetMC* TutorialMC::insertHost(eng::Group& view) {
  if (!host_) return wobbetMC && !hostAlive_.expired() ? wobbetMC : nullptr;
  return view.insert(std::move(host_));
}

void TutorialMC::load(std::function<void()> callback) {
  if (!clipCode || !wobbetMC) {
    if (callback) callback();
    return;
  }
  auto& dl = componentLinks().downloadFiles;
  if (!dl) {
    if (callback) callback();
    return;
  }
  const std::string code = *clipCode;
  const bool question = isQuestionClip;
  const eng::LifeToken alive = life_.token();
  dl(
      code, question ? AssetType::questionAudio : AssetType::speechAudio,
      [this, alive, code, question, callback](bool ok) {
        // The download can outlast this object; in that case the callback is dropped too. A failed
        // download still calls back but sets no sound.
        if (alive.expired()) return;
        if (ok) {
          const auto& dp = constants().docPath;
          audioObj = audioHandler().loadSound(fillTemplate(question ? dp.audio : dp.speechAudio, code),
                                              eng::engine().documentsDir());
        }
        if (callback) callback();
      },
      {});
}

void TutorialMC::run(std::function<void()> callback) {
  if (!audioObj || !wobbetMC || hostAlive_.expired()) {
    if (callback) callback();
    return;
  }
  WobbetMC* host = wobbetMC;
  host->popUp();
  host->talk();
  const eng::LifeToken alive = hostAlive_;
  eng::PlayOptions po;
  // Captures the host and its token instead of this, so the end of the clip does not depend on
  // this object. The callback runs even when the pet has gone in the meantime.
  po.onComplete = [host, alive, callback](bool) {
    if (!alive.expired()) {
      host->idle();
      host->popOut();
    }
    if (callback) callback();
  };
  eng::engine().audio().play(audioObj, std::move(po));
}
