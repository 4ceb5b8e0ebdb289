#include "components/TutorialMC.h"

#include <cctype>
#include <cstdio>

#include "base/constants.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "components/fetchFiles.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }
}  // namespace

std::optional<std::string> TutorialMC::introClip(const IntroFacts& f, const std::optional<std::string>& clipCode) {
  const auto& c = f.category;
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

TutorialMC::IntroFacts TutorialMC::factsForSelectedGame(AppContext& app) {
  IntroFacts f;
  if (!app.persistentData) return f;
  const std::string code = app.persistentData->sub(state::selectedGame).text("category");
  if (code.empty()) return f;
  QuestionService* questions = app.questionService;
  UserDataService* users = app.userDataService;
  if (questions)
    if (auto c = questions->getCategory(code)) f.category = IntroCategory{c->course, c->templateCode, c->postAudio};
  auto totalGames = [users](const std::string& k) -> std::optional<int64_t> {
    auto s = users->getStatisticCategory(k);
    if (!s) return std::nullopt;
    return s->totalGames;
  };
  if (users) f.totalGames = totalGames(code);
  if (f.category && users && questions) {
    // The categories of one kind, whose plays together decide the intro.
    std::vector<Category> kind;
    if (utils::isTemplateForRacingGame(f.category->templateName))
      kind = questions->getRacingGameCategories();
    else if (utils::isTemplateForBasicGame(f.category->templateName))
      kind = questions->getBasicGameCategories();
    for (const Category& k : kind) {
      if (f.kindTotalGames >= 10) break;
      f.kindTotalGames += totalGames(k.categoryCode).value_or(0);
    }
  }
  return f;
}

bool TutorialMC::shouldSkipForLowerEndDevices(AppContext& app) {
  return app.isLowEndDevice && app.sceneManager && app.sceneManager->loadingSceneName == "scenes.racingGame";
}

TutorialMC::TutorialMC(AppContext& app, std::optional<std::string> pet, std::optional<std::string> clip,
                       bool question)
    : TutorialMC(app, std::move(pet), std::move(clip), question, factsForSelectedGame(app)) {}

TutorialMC::TutorialMC(AppContext& app, std::optional<std::string> pet, std::optional<std::string> clip,
                       bool question, const IntroFacts& facts)
    : isQuestionClip(question), petId(std::move(pet)), app_(app) {
  clipCode = introClip(facts, clip);
  build();
}

TutorialMC::~TutorialMC() = default;

void TutorialMC::build() {
  if (!present(petId)) {
    petId.reset();
    std::vector<std::string> ids;
    if (app_.manifestService) ids = app_.manifestService->getWobbetIDList();
    if (!ids.empty()) petId = ids[static_cast<size_t>(app_.rng().range(0, static_cast<int64_t>(ids.size()) - 1))];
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
  wobbetMC = host_.get();
  hostAlive_ = host_->token();
}

WobbetMC* TutorialMC::insertHost(eng::Group& view) {
  if (!host_) return wobbetMC && !hostAlive_.expired() ? wobbetMC : nullptr;
  return view.insert(std::move(host_));
}

void TutorialMC::load(std::function<void()> callback) {
  if (!clipCode || !wobbetMC) {
    if (callback) callback();
    return;
  }
  const std::string code = *clipCode;
  const bool question = isQuestionClip;
  const eng::LifeToken alive = life_.token();
  fetchFiles(
      app_, code, question ? AssetType::questionAudio : AssetType::speechAudio,
      [this, alive, code, question, callback](bool ok) {
        if (alive.expired()) return;
        if (ok) {
          const auto& dp = constants().docPath;
          if (app_.audioHandler)
            audioObj = app_.audioHandler->loadSound(fillTemplate(question ? dp.audio : dp.speechAudio, code),
                                                    app_.documentsDir);
        }
        if (callback) callback();
      });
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
  po.onComplete = [host, alive, callback](bool) {
    if (!alive.expired()) {
      host->idle();
      host->popOut();
    }
    if (callback) callback();
  };
  eng::engine().audio().play(audioObj, std::move(po));
}
