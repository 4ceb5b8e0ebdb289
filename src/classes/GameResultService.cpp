#include "classes/GameResultService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Engine.h"

namespace {
// Fractions dropped toward zero, as every stored number; what int64 cannot hold is 0.
int64_t whole(double v) {
  return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<int64_t>(std::trunc(v)) : 0;
}

constexpr int64_t kAutopilot = 0, kCustom = 2, kQuest = 7;
}  // namespace

double GameResultService::standardizeScore(double score, double playingTime, double incorrectAnswers) {
  double t = playingTime;
  if ((playingTime < 60 && incorrectAnswers >= 3) || !(playingTime > 0)) t = 60;
  return score / t * 60;
}

int64_t GameResultService::masteryLevel(double standardized, int64_t topScore, std::optional<double> high,
                                        std::optional<double> low) {
  const double v = high ? standardized : static_cast<double>(topScore);
  int level = v > high.value_or(2) ? 3 : v > low.value_or(1) ? 2 : 1;
  return level * 30 + 10;
}

std::optional<StatisticRecord> GameResultService::updateStatistic(int64_t userId, const std::string& course,
                                                                  const std::string& category) {
  bool writeFailed = false;
  return writeStatistic(userId, course, category, writeFailed);
}

std::optional<StatisticRecord> GameResultService::writeStatistic(int64_t userId, const std::string& course,
                                                                 const std::string& category,
                                                                 bool& writeFailed) {
  writeFailed = false;
  if (userId <= 0 || course.empty() || category.empty()) return std::nullopt;
  auto cat = links_.questionService->getCategory(category);
  if (!cat) return std::nullopt;
  auto& db = links_.userDataService->db();
  // Results stored within one second share a CreatedDate: insertion order decides.
  auto rows = db.query(
      "SELECT Score, PlayingTime, IncorrectAnswers, CorrectAnswers, TotalAnswers, CreatedDate FROM GameResult "
      "WHERE UserId = ? AND Course = ? AND Category = ? ORDER BY CreatedDate, rowid",
      {userId, course, category});
  if (rows.empty()) return std::nullopt;
  StatisticRecord s;
  s.userId = userId;
  s.course = course;
  s.category = category;
  double last = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const int64_t score = r.integerOr("Score", 0);
    const double st = standardizeScore(static_cast<double>(score), r.realOr("PlayingTime", 0),
                                        r.realOr("IncorrectAnswers", 0));
    if (i == 0) {
      s.firstGameScore = s.topScore = score;
      s.standardFirstScore = s.standardTopScore = st;
      s.createdDate = r.textOr("CreatedDate");
    } else {
      s.topScore = std::max(s.topScore, score);
      if (st > s.standardTopScore) {
        s.standardTopScore = st;
        ++s.personalBests;
        if (i + 1 == rows.size()) s.isPersonalBest = true;
      }
    }
    s.correctAnswers += r.integerOr("CorrectAnswers", 0);
    s.totalAnswers += r.integerOr("TotalAnswers", 0);
    s.totalScore += score;
    s.totalPlayingTime += r.integerOr("PlayingTime", 0);
    ++s.totalGames;
    last = st;
    s.lastGameCreatedDate = r.textOr("CreatedDate");
  }
  s.masteryLevel = masteryLevel(last, s.topScore, cat->standardHighScore, cat->standardLowScore);
  bool ok = db.exec(
      "INSERT OR REPLACE INTO StatisticCategory (UserId, Course, Category, FirstGameScore, StandardFirstScore, "
      "TopScore, StandardTopScore, CorrectAnswers, TotalAnswers, TotalScore, TotalGames, TotalPlayingTime, "
      "MasteryLevel, PersonalBests, LastGameCreatedDate, CreatedDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?)",
      {userId, course, category, s.firstGameScore, whole(s.standardFirstScore), s.topScore,
       whole(s.standardTopScore), s.correctAnswers, s.totalAnswers, s.totalScore, s.totalGames, s.totalPlayingTime,
       s.masteryLevel, s.personalBests, s.lastGameCreatedDate, s.createdDate});
  if (!ok) {
    writeFailed = true;
    return std::nullopt;
  }
  return s;
}

bool GameResultService::writePlay(const Play& play, std::optional<StatisticRecord>& stats) {
  auto& db = links_.userDataService->db();
  const ResultRecord& r = play.result;
  stats.reset();
  return db.transaction([&] {
    if (!play.answers.empty()) {
      // One multi-row insert for the whole log.
      std::string sql = "INSERT INTO Answer (GameId, QuestionId, Correct, AnswerTime, AnswerOrder) VALUES ";
      db::Params params;
      params.reserve(play.answers.size() * 5);
      for (size_t i = 0; i < play.answers.size(); ++i) {
        const AnswerRecord& a = play.answers[i];
        sql += i ? ", (?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?)";
        params.insert(params.end(), {r.gameId, a.questionId, a.correct, a.answerTime, a.answerOrder});
      }
      if (!db.exec(sql, params)) return false;
    }
    const std::string now = db::utcDateTime(eng::engine().wallClock().nowMs());
    if (!db.exec("INSERT OR REPLACE INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, "
                 "IncorrectAnswers, TotalAnswers, Score, PlayingTime, GameOverride, Position, CreatedDate) VALUES (?, "
                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.gameId, r.userId, r.course, r.category, r.correctAnswers, r.incorrectAnswers, r.totalAnswers,
                  r.playerScore, whole(r.playingTime), r.gameOverride, r.position, now}))
      return false;
    if (r.gameOverride && (*r.gameOverride == kQuest || *r.gameOverride == kAutopilot || *r.gameOverride == kCustom) &&
        links_.learningPath)
      links_.learningPath->finishChallenge(r.category);
    bool statFailed = false;
    stats = writeStatistic(r.userId, r.course, r.category, statFailed);
    return !statFailed;
  });
}

std::optional<StatisticRecord> GameResultService::storeResult(const ResultRecord& r,
                                                              const std::vector<AnswerRecord>& answers) {
  // Plays that could not be written before go first, in their order.
  std::optional<StatisticRecord> ignored;
  std::erase_if(unsaved_, [&](const Play& p) { return writePlay(p, ignored); });

  Play play{r, answers};
  std::optional<StatisticRecord> stats;
  lastStoreFailed_ = !writePlay(play, stats);
  if (lastStoreFailed_) {
    stats.reset();
    std::fprintf(stderr,
                 "[GameResultService] the play %s could not be saved (%s); it is kept and tried again "
                 "with the next result\n",
                 r.gameId.c_str(), links_.userDataService->db().lastError().c_str());
    unsaved_.push_back(std::move(play));
  }
  return stats;
}

std::optional<GameResultRecord> GameResultService::getLastResult() {
  auto row = links_.userDataService->db().queryOne(
      "SELECT * FROM GameResult ORDER BY CreatedDate DESC, rowid DESC LIMIT 1");
  if (!row) return std::nullopt;
  return GameResultRecord::fromRow(*row);
}

std::vector<GameResultRecord> GameResultService::getUnsyncedResults() {
  std::vector<GameResultRecord> out;
  for (const auto& r : links_.userDataService->query("SELECT * FROM GameResult WHERE IsSynced = 0 ORDER BY rowid"))
    out.push_back(GameResultRecord::fromRow(r));
  return out;
}

bool GameResultService::markResultsAsSynced(const std::vector<std::string>& gameIds) {
  auto& db = links_.userDataService->db();
  return db.transaction([&] {
    constexpr size_t chunk = 400;
    for (size_t at = 0; at < gameIds.size(); at += chunk) {
      db::Params ids(gameIds.begin() + at, gameIds.begin() + std::min(gameIds.size(), at + chunk));
      const std::string in = "(" + db::placeholders(ids.size()) + ")";
      if (!db.exec("UPDATE GameResult SET IsSynced = 1 WHERE GameId IN " + in, ids)) return false;
      if (!db.exec("UPDATE Answer SET IsSynced = 1 WHERE GameId IN " + in, ids)) return false;
    }
    return true;
  });
}

std::vector<AnswerRecord> GameResultService::getAnswersForGame(const std::string& gameId) {
  std::vector<AnswerRecord> out;
  for (const auto& r : links_.userDataService->query("SELECT * FROM Answer WHERE GameId = ? ORDER BY rowid", {gameId}))
    out.push_back(AnswerRecord::fromRow(r));
  return out;
}

bool GameResultService::markAnswersForGameAsSynced(const std::string& gameId) {
  return links_.userDataService->exec("UPDATE Answer SET IsSynced = 1 WHERE GameId = ?", {gameId});
}
