/*
 * Keeps the score of one play and passes it on when the play ends. Each answer goes through
 * addAnswer, which counts and logs it and, when it is right and the opponent is on, may raise the
 * opponent's target. The points missing to that target become queued delays, the delays become
 * timers, and a timer that fires before the end adds one opponent point. stop sets the end flag
 * those timers check, then hands totals, place and log to the result service.
 */
#include "classes/GameAnswerService.h"

#include <algorithm>
#include <cmath>

#include "classes/GameResultService.h"
#include "base/PersistentData.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/uuid.h"

namespace {
PersistentData* selectedGame(DataLinks& links) {
  return links.persistentData ? &links.persistentData->sub(state::selectedGame) : nullptr;
}
}  // namespace

GameAnswerService::GameAnswerService(DataLinks& links, GameAnswerOptions options)
    : links_(links), gameId_(utils::uuid4(links.rng())), useAI_(options.useAI == true) {
  if (auto* g = selectedGame(links_)) {
    course_ = g->text("course");
    category_ = g->text("category");
  }
}

// Its timers are its own: the engine drops them once it is gone, and a play
// scored without a clock (the data tests) armed none.
GameAnswerService::~GameAnswerService() { life_.end(); }

void GameAnswerService::after(const std::string& key, double ms, std::function<void()> fn) {
  eng::engine().timers().arm(life_.token(), key, ms, std::move(fn));
}

// A wrong answer costs `points`, but the score stops at 0: with score 1 and 3 points the result is
// 0, not -2.
void GameAnswerService::updateScore(bool isCorrect, int64_t points) {
  if (isCorrect) {
    ++correctAnswers_;
    playerScore_ += points;
  } else {
    ++incorrectAnswers_;
    std::string tmpl;
    if (auto* g = selectedGame(links_)) tmpl = g->text("template");
    // The two-choice games ("p" templates) never take a point away.
    const bool freeMistakes = !tmpl.empty() && (tmpl[0] == 'p' || tmpl[0] == 'P');
    if (!freeMistakes) playerScore_ = std::max<int64_t>(playerScore_ - points, 0);
  }
  ++totalAnswers_;
}

void GameAnswerService::addAnswer(const Question* question, bool isCorrect, double answerTimeMs) {
  // The fastest time is updated first, because a right answer queues opponent delays derived from
  // it.
  playerAnsweringTimeMinMs_ = std::min(playerAnsweringTimeMinMs_, answerTimeMs);
  updateScore(isCorrect, 1);
  if (isCorrect && useAI_) queueAIAnswers();
  // updateScore has already counted this answer, so the first one gets order 1. Without a question
  // that number also serves as its id.
  answerRecord_.push_back({question ? question->questionId : totalAnswers_, isCorrect ? 1 : 0, answerTimeMs,
                           totalAnswers_});
}

GameAnswerService::ScoreRanks GameAnswerService::getScoreRanks() const {
  if (ai1Score_ == playerScore_) return {1, 1};
  return ai1Score_ < playerScore_ ? ScoreRanks{2, 1} : ScoreRanks{1, 2};
}

void GameAnswerService::queueAIAnswers() {
  if (isEnded_) return;
  auto& rnd = links_.rng();
  // Based on the score just raised: with 5 points and an offset of 0 the target is 5, and if it
  // was 3 before, two answers are queued.
  const int64_t target = playerScore_ + rnd.range(-3, 1);
  if (target <= aiTargetScore_) return;  // the target never moves down
  const int64_t n = target - aiTargetScore_;
  aiTargetScore_ = target;
  for (int64_t i = 0; i < n; ++i) {
    // A fastest time of 2400 ms with k = 2 gives a delay of 1200 ms; 12000 ms with k = 3 would
    // give 4000 and is cut to 3000.
    const double k = static_cast<double>(rnd.range(1, 3));
    aiAnswerQueue_.push_back(std::min(playerAnsweringTimeMinMs_ / k, 3000.0));
  }
  processAIAnswerQueue();
}

void GameAnswerService::processAIAnswerQueue() {
  if (isAIProcessing_) return;
  double sum = 0;
  int taken = 0;
  // A batch's keys are free again: the next batch is armed only after its end timer fired.
  while (!aiAnswerQueue_.empty()) {
    // Delays add up so that the answers come one after another: 1200 and 800 ms fire at 1200 and
    // 2000 ms.
    sum += aiAnswerQueue_.front();
    aiAnswerQueue_.pop_front();
    after("aiAnswer" + std::to_string(++taken), sum, [this] {
      if (!isEnded_) triggerAIAnswer();
    });
  }
  if (taken) isAIProcessing_ = true;
  if (sum > 0)
    after("aiBatchEnd", sum, [this] {
      // Delays queued while this batch ran were left waiting; they are armed from here.
      isAIProcessing_ = false;
      processAIAnswerQueue();
    });
}

void GameAnswerService::triggerAIAnswer() {
  if (isEnded_) return;
  ++ai1Score_;
  if (aiAnswerCB) aiAnswerCB(getScoreRanks());
}

std::optional<StatisticRecord> GameAnswerService::stop(double playingTimeSeconds) {
  isEnded_ = true;
  return storeResult(playingTimeSeconds);
}

std::optional<StatisticRecord> GameAnswerService::storeResult(double playingTimeSeconds) {
  if (stored_) return storedStats_;
  stored_ = true;
  auto* uds = links_.userDataService;
  if (!uds || !links_.gameResultService) return std::nullopt;
  ResultRecord r;
  r.userId = uds->currentUser().userId;
  r.gameId = gameId_;
  r.course = course_;
  r.category = category_;
  r.playerScore = playerScore_;
  r.correctAnswers = correctAnswers_;
  r.incorrectAnswers = incorrectAnswers_;
  r.totalAnswers = totalAnswers_;
  r.playingTime = playingTimeSeconds;
  if (auto* g = selectedGame(links_)) {
    auto v = g->get("gameOverride");
    if (v.isNumber()) r.gameOverride = static_cast<int64_t>(v.number());
  }
  r.position = playerScore_ < ai1Score_ ? 2 : 1;
  std::vector<AnswerRecord> answers;
  answers.reserve(answerRecord_.size());
  for (const auto& a : answerRecord_) {
    AnswerRecord rec;
    rec.gameId = gameId_;
    rec.questionId = a.questionId;
    rec.correct = a.correct;
    const double t = a.answerTime;
    // Checked before the cast, as converting a double outside the int64 range is undefined: 1234.9
    // becomes 1234, NaN becomes 0.
    rec.answerTime = std::isfinite(t) && std::fabs(t) < 9e18 ? static_cast<int64_t>(std::trunc(t)) : 0;
    rec.answerOrder = a.answerOrder;
    answers.push_back(std::move(rec));
  }
  // The log and the result go in one transaction there; a play that cannot be
  // written is kept by the result service for its next store.
  storedStats_ = links_.gameResultService->storeResult(r, answers);
  return storedStats_;
}
