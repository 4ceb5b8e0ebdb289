#pragma once
// Results of finished activities (table GameResult) and each child's
// statistics per category (table StatisticCategory): totals, personal bests
// and the mastery level 40, 70 or 100.
#include <optional>
#include <string>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"

class GameResultService {
 public:
  explicit GameResultService(DataLinks& links) : links_(links) {}

  // Points per minute. A play shorter than a minute with three or more wrong
  // answers counts as a full minute; so does a play without a measured time
  // (0 seconds or less), instead of dividing by zero.
  static double standardizeScore(double score, double playingTime, double incorrectAnswers);
  // 40, 70 or 100 from the newest result: its standardised score, or the raw
  // best score when the category has no StandardHighScore.
  static int64_t masteryLevel(double standardized, int64_t topScore, std::optional<double> standardHighScore,
                              std::optional<double> standardLowScore);

  // Nothing when an argument is missing or the category is not in the content database.
  std::optional<StatisticRecord> updateStatistic(int64_t userId, const std::string& course,
                                                 const std::string& category);
  std::optional<StatisticRecord> storeResult(const ResultRecord& record);
  std::optional<GameResultRecord> getLastResult();
  std::vector<GameResultRecord> getUnsyncedResults();
  bool markResultsAsSynced(const std::vector<std::string>& gameIds);
  std::vector<AnswerRecord> getAnswersForGame(const std::string& gameId);
  bool markAnswersForGameAsSynced(const std::string& gameId);

 private:
  DataLinks& links_;
};
