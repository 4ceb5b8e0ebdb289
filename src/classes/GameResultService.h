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
  // Writes the play (its answer log, then its result row) in one transaction,
  // reports a challenge and updates the statistics: stored whole or not at
  // all. A play that cannot be written (a full disk, a damaged database) is
  // said on the console, kept in memory and tried again before the next store;
  // `lastStoreFailed` tells the result screen.
  std::optional<StatisticRecord> storeResult(const ResultRecord& record,
                                             const std::vector<AnswerRecord>& answers = {});
  bool lastStoreFailed() const { return lastStoreFailed_; }
  size_t unsavedPlays() const { return unsaved_.size(); }
  std::optional<GameResultRecord> getLastResult();
  std::vector<GameResultRecord> getUnsyncedResults();
  bool markResultsAsSynced(const std::vector<std::string>& gameIds);
  std::vector<AnswerRecord> getAnswersForGame(const std::string& gameId);
  bool markAnswersForGameAsSynced(const std::string& gameId);

 private:
  struct Play {
    ResultRecord result;
    std::vector<AnswerRecord> answers;
  };
  // False when a write failed; `stats` as updateStatistic gives them.
  bool writePlay(const Play& play, std::optional<StatisticRecord>& stats);
  std::optional<StatisticRecord> writeStatistic(int64_t userId, const std::string& course,
                                                const std::string& category, bool& writeFailed);

  DataLinks& links_;
  std::vector<Play> unsaved_;
  bool lastStoreFailed_ = false;
};
