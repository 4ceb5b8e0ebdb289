#pragma once
// Results of finished activities (table GameResult) and each child's
// statistics per category (table StatisticCategory): totals, personal bests
// and the mastery level 40, 70 or 100.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/AppContext.h"
#include "classes/records.h"

class GameResultService {
 public:
  explicit GameResultService(AppContext& links) : links_(links) {}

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
  // Writes the play (its answer log, then its result row) in one transaction
  // and updates the statistics: stored whole or not at all; reports a
  // challenge once, stored or not. A play that cannot be written (a full disk,
  // a damaged database) is said on the console and kept in the journal
  // `journalFile` beside the database, to be stored at the next start or
  // before the next store; `lastStoreFailed` tells the result screen that not
  // even the journal could keep it (it is then kept in memory only).
  std::optional<StatisticRecord> storeResult(const ResultRecord& record,
                                             const std::vector<AnswerRecord>& answers = {});
  bool lastStoreFailed() const { return lastStoreFailed_; }
  // Stores the kept plays, oldest first, each once: a play whose GameId is
  // stored already is only dropped, so a journal that outlived its plays (a
  // kill between a store and the journal's rewrite) stores nothing twice.
  // Called at start and by storeResult.
  void storeUnsaved();
  size_t unsavedPlays() const { return unsaved_.size(); }
  std::optional<GameResultRecord> getLastResult();
  std::vector<GameResultRecord> getUnsyncedResults();
  bool markResultsAsSynced(const std::vector<std::string>& gameIds);
  std::vector<AnswerRecord> getAnswersForGame(const std::string& gameId);
  bool markAnswersForGameAsSynced(const std::string& gameId);

  static constexpr const char* journalFile = "unsaved-plays.json";
  // The journal beside the user database.
  std::string journalPath() const;

  // A play as the journal keeps it.
  struct Play {
    ResultRecord result;
    std::vector<AnswerRecord> answers;
    std::string createdDate;  // when it was played, "YYYY-MM-DD HH:MM:SS" UTC
  };
  static std::string journalText(const std::vector<Play>& plays);
  // Nothing, with the reason, for a text that is not a whole journal.
  static std::optional<std::vector<Play>> parseJournal(std::string_view text, std::string& why);

 private:
  // False when a write failed; `stats` as updateStatistic gives them. With
  // `onlyOnce` a play whose GameId is stored is not written again.
  bool writePlay(const Play& play, std::optional<StatisticRecord>& stats, bool onlyOnce);
  void loadJournal();
  // Writes the kept plays (removes the file when there are none); false when it cannot.
  bool writeJournal();
  // Walks every play of the category, or with `addedRow` (the GameResult
  // row of a play just added) adds that play to the stored row where that
  // gives the same values.
  std::optional<StatisticRecord> writeStatistic(int64_t userId, const std::string& course,
                                                const std::string& category, bool& writeFailed,
                                                int64_t addedRow = 0);
  std::optional<StatisticRecord> statisticWith(int64_t userId, const std::string& course,
                                               const std::string& category, int64_t addedRow,
                                               const Category& cat);
  static void addPlay(StatisticRecord& s, const db::Row& r, bool first, const Category& cat);

  AppContext& links_;
  std::vector<Play> unsaved_;
  bool journalLoaded_ = false;
  bool journalBlocked_ = false;  // an unreadable journal could not be moved aside: it is not overwritten
  bool lastStoreFailed_ = false;
};
