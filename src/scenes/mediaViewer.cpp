/*
 * Runs one visit to a web page: the constructor fills a result record from the stored selection,
 * page signals come in through onNavigation() and update it, and leave() closes the page, stores
 * the record and moves on. The page's ready signal and the scene's show can come in either order,
 * so each sets a flag and calls reveal(). An exit signal may also come before the show; the result
 * is then stored at once and only the scene change waits. Once exited_ is set, later signals and
 * the ready timer do nothing.
 */
#include "scenes/mediaViewer.h"

#include <cmath>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/AdService.h"
#include "classes/AutopilotService.h"
#include "classes/GameResultService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/uuid.h"

namespace {
constexpr double aDay = 24 * 60 * 60;
constexpr double readyWaitMs = 4000;
}  // namespace

MediaViewerScene::MediaViewerScene(std::string sceneName, StateKey selectionKey) : name_(std::move(sceneName)) {
  RunState& pd = *app().persistentData;
  PersistentData& sel = pd.sub(selectionKey);
  record_.userId = app().userDataService->currentUser().userId;
  record_.gameId = utils::uuid4(app().rng());
  record_.course = sel.text("course");
  record_.category = sel.text("category");
  // A visit without a progress signal keeps this 1, which leave() treats as below 75.
  record_.playerScore = 1;
  record_.playingTime = 1;
  const auto override = sel.get("gameOverride");
  if (override.isNumber()) record_.gameOverride = static_cast<int64_t>(override.number());
  record_.position = 0;
  isChallenge_ = pd.sub(state::challenges).isTrue("isChallenge");
}

void MediaViewerScene::applyProgress(ResultRecord& record, const StorluxFiles::PageSignal& s) {
  if (s.kind != StorluxFiles::PageSignal::Kind::progress) return;
  // The finite test is needed because NaN compares false with both limits and would pass them. A
  // refused time drops the whole signal, its score too.
  if (!std::isfinite(s.seconds) || s.seconds < 0 || s.seconds > aDay) {
    std::printf("[viewer] a playing time of %g s from the page is not taken\n", s.seconds);
    return;
  }
  // Paged or sought back: the best score stays, the time goes on.
  if (s.score && *s.score > record.playerScore) record.playerScore = *s.score;
  // With 60 on record, a signal of score 40 at 90 s leaves the 60 and sets the time to 90.
  record.playingTime = s.seconds;
}

void MediaViewerScene::openPage(const eng::WebFrame& frame, const std::string& address, bool inlineMedia) {
  page_ = eng::engine().webViews().create(frame);
  if (inlineMedia) page_->setNativeProperty("allowsInlineMediaPlayback", true);
  page_->setVisible(false);
  // Set before open(), so that the page's first signal finds a listener.
  page_->setListener([this](const eng::WebNavigation& nav) { onNavigation(nav); });
  page_->open(address);
}

void MediaViewerScene::onNavigation(const eng::WebNavigation& nav) {
  if (exited_) return;
  const auto s = StorluxFiles::parsePageSignal(nav.type, nav.url);
  using K = StorluxFiles::PageSignal::Kind;
  switch (s.kind) {
    case K::ready:
      loaded = true;
      ready_ = true;
      reveal();
      break;
    case K::exit:
      leave();
      break;
    case K::progress:
      applyProgress(record_, s);
      onProgress(s);
      break;
    case K::none:
      break;
  }
}

void MediaViewerScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  shown_ = true;
  if (moveWaits_) {
    moveOn();
    return;
  }
  if (!page_) {
    if (!exited_) app().sceneManager->gotoScene("scenes.mainMenu", name_);
    return;
  }
  // The page shows once it has drawn itself (it says "ready"); one that
  // never says so shows after a while all the same.
  reveal();
  // Passing true stands in for the ready signal only; reveal() still checks that the page exists
  // and the visit is not over.
  if (!page_->isVisible()) after(readyWaitMs, [this] { reveal(true); });
  showAd();
  backKey_.leaveOnRelease(
      app(), [this] { leave(); }, menu::BackKey::Shifted::Keep);
}

void MediaViewerScene::reveal(bool waitedEnough) {
  if (!page_ || !shown_ || exited_ || page_->isVisible() || !(ready_ || waitedEnough)) return;
  page_->setVisible(true);
}

void MediaViewerScene::leave() {
  if (exited_ || !page_) return;
  exited_ = true;
  stopWatching();
  page_.reset();
  backKey_.stop();

  const auto& go = constants().gameOverride;
  // Has to be read before the next line, which may overwrite Replay with Incomplete. Unless
  // keepsOverride() holds, a replay left at 74 becomes Incomplete yet keeps replay_ true, so
  // moveOn() does not skip the challenge; at 75 it stays a Replay.
  replay_ = record_.gameOverride && *record_.gameOverride == go.Replay;
  if (record_.playerScore < 75 && !keepsOverride()) record_.gameOverride = go.Incomplete;
  incomplete_ = record_.gameOverride && *record_.gameOverride == go.Incomplete;
  if (!app().gameResultService->storeResult(record_))
    std::printf("[viewer] the result of %s could not be stored\n", record_.category.c_str());
  // Read again, so that moveOn() goes by the flag as it stands after storeResult(), not as the
  // constructor found it.
  isChallenge_ = app().persistentData->sub(state::challenges).isTrue("isChallenge");

  // Left before the scene changer has shown this scene (an early "exit"): it
  // is ready now, and the move waits for its show.
  loaded = true;
  if (shown_)
    moveOn();
  else
    moveWaits_ = true;
}

void MediaViewerScene::moveOn() {
  moveWaits_ = false;
  if (!isChallenge_) {
    app().sceneManager->gotoScene("scenes.categorySelect", name_);
  } else if (incomplete_) {
    if (!replay_) app().autopilotService->skipChallenge();
    app().sceneManager->gotoScene("scenes.mainMenu", name_);
  } else {
    app().activityService->showChallengeResult(name_);
  }
}

void MediaViewerScene::destroy() {
  // Nothing of the page may act once the scene is gone.
  exited_ = true;
  stopWatching();
  page_.reset();
  backKey_.stop();
  if (app().adService) app().adService->removeCurAd();
}
