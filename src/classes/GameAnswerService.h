#pragma once
// The score of one play: counts, the answer log and, in the racing game, the
// computer opponent that answers on timers to stay close to the child. One
// instance per play; its result is stored once.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"
#include "engine/Lifetime.h"

struct GameAnswerOptions {
  std::optional<bool> useAI;          // the opponent runs only when exactly true
  std::optional<double> gameDuration;  // accepted, not used
};

class GameAnswerService {
 public:
  struct ScoreRanks {
    int opponent = 1, player = 1;
    bool operator==(const ScoreRanks&) const = default;
  };
  struct AnswerEntry {
    int64_t questionId = 0;
    int correct = 0;
    double answerTime = 0;
    int64_t answerOrder = 0;
  };

  // Takes course and category of `selectedGame` now.
  GameAnswerService(DataLinks& links, GameAnswerOptions options = {});
  ~GameAnswerService();
  GameAnswerService(const GameAnswerService&) = delete;
  GameAnswerService& operator=(const GameAnswerService&) = delete;

  void addAnswer(const Question* question, bool isCorrect, double answerTimeMs);
  void addAnswer(const std::optional<Question>& question, bool isCorrect, double answerTimeMs) {
    addAnswer(question ? &*question : nullptr, isCorrect, answerTimeMs);
  }
  void updateScore(bool isCorrect, int64_t points = 1);
  // Games that score by distance set the points outright.
  void setPlayerScore(int64_t points) { playerScore_ = points; }
  ScoreRanks getScoreRanks() const;
  // Ends the play (no opponent point counts after it) and stores the result.
  std::optional<StatisticRecord> stop(double playingTimeSeconds);
  // Writes the answer log and the result, once: a further call writes nothing
  // and gives the first call's statistics again.
  std::optional<StatisticRecord> storeResult(double playingTimeSeconds);

  // Called after every opponent point.
  std::function<void(ScoreRanks)> aiAnswerCB;

  const std::string& gameId() const { return gameId_; }
  const std::string& course() const { return course_; }
  const std::string& category() const { return category_; }
  int64_t playerScore() const { return playerScore_; }
  int64_t correctAnswers() const { return correctAnswers_; }
  int64_t incorrectAnswers() const { return incorrectAnswers_; }
  int64_t totalAnswers() const { return totalAnswers_; }
  double playerAnsweringTimeMinMs() const { return playerAnsweringTimeMinMs_; }
  bool useAI() const { return useAI_; }
  int64_t ai1Score() const { return ai1Score_; }
  int64_t aiTargetScore() const { return aiTargetScore_; }
  bool isEnded() const { return isEnded_; }
  bool isStored() const { return stored_; }
  const std::vector<AnswerEntry>& answerRecord() const { return answerRecord_; }

 private:
  void queueAIAnswers();
  void processAIAnswerQueue();
  void triggerAIAnswer();
  // A one-shot timer of this play under `key`.
  void after(const std::string& key, double ms, std::function<void()> fn);

  DataLinks& links_;
  std::string gameId_, course_, category_;
  int64_t playerScore_ = 0, correctAnswers_ = 0, incorrectAnswers_ = 0, totalAnswers_ = 0;
  double playerAnsweringTimeMinMs_ = 999999;
  bool useAI_ = false;
  int64_t ai1Score_ = 0, aiTargetScore_ = 0;
  std::deque<double> aiAnswerQueue_;
  bool isAIProcessing_ = false;
  bool isEnded_ = false;
  bool stored_ = false;
  std::optional<StatisticRecord> storedStats_;
  std::vector<AnswerEntry> answerRecord_;
  eng::Lifetime life_;
};
