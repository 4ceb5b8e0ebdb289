/*
 * Writes finished plays to the database and keeps the statistics per user, course and category in
 * step with them. storeResult first retries the plays kept from earlier failures, then writes the
 * new one: answers, result row and statistics go in one transaction. The statistics are advanced
 * by the one new play where the stored row allows it, and otherwise rebuilt from every play of the
 * category. A play that cannot be written stays in memory and in a JSON journal, which is read
 * once, before the first retry. The remaining methods read results and answers back and mark them
 * as synced.
 */
#include "classes/GameResultService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Files.h"
#include "engine/WallClock.h"
#include "lib/jsonInput.h"

namespace {
// Fractions dropped toward zero, as every stored number; what int64 cannot hold is 0.
int64_t whole(double v) {
  return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<int64_t>(std::trunc(v)) : 0;
}

// Far above any number of plays a child could make while the disk is full.
constexpr uint64_t maxJournalBytes = 32u << 20;
}  // namespace

// Points per minute. 10 points in 30 s give 20, but with three or more wrong answers a play under
// a minute counts as a full one and gives 10, so fast guessing does not pay. The negated test also
// catches a NaN time, and no time at all counts as 60 s, which avoids a division by zero.
double GameResultService::standardizeScore(double score, double playingTime, double incorrectAnswers) {
  double t = playingTime;
  if ((playingTime < 60 && incorrectAnswers >= 3) || !(playingTime > 0)) t = 60;
  return score / t * 60;
}

// Gives 40, 70 or 100. With a high limit the standardised score is judged, without one the best
// raw score against 2 and, unless `low` is set, 1. A limit must be exceeded, not just met: a top
// score of 2 with no limits is level 2, so 70.
int64_t GameResultService::masteryLevel(double standardized, int64_t topScore, std::optional<double> high,
                                        std::optional<double> low) {
  const double v = high ? standardized : static_cast<double>(topScore);
  int level = v > high.value_or(2) ? 3 : v > low.value_or(1) ? 2 : 1;
  return level * 30 + 10;
}

// The failure flag is dropped here, so an empty result means either that there was nothing to
// count or that the write failed.
std::optional<StatisticRecord> GameResultService::updateStatistic(int64_t userId, const std::string& course,
                                                                  const std::string& category) {
  bool writeFailed = false;
  return writeStatistic(userId, course, category, writeFailed);
}

// Sums, bests and the mastery level of the newest play `r` (read as the
// walk over every play reads it) added to `s`, which holds them for the plays before.
void GameResultService::addPlay(StatisticRecord& s, const db::Row& r, bool first, const Category& cat) {
  const int64_t score = r.integerOr("Score", 0);
  const double st = standardizeScore(static_cast<double>(score), r.realOr("PlayingTime", 0),
                                     r.realOr("IncorrectAnswers", 0));
  // Cleared for each play, so after a walk over many plays it speaks of the last one only.
  s.isPersonalBest = false;
  // The first play sets the best scores but is not counted as a personal best.
  if (first) {
    s.firstGameScore = s.topScore = score;
    s.standardFirstScore = s.standardTopScore = st;
    s.createdDate = r.textOr("CreatedDate");
  } else {
    s.topScore = std::max(s.topScore, score);
    // Equalling the best does not count: standardised scores of 10, 12, 12 and 15 make two
    // personal bests.
    if (st > s.standardTopScore) {
      s.standardTopScore = st;
      ++s.personalBests;
      s.isPersonalBest = true;
    }
  }
  s.correctAnswers += r.integerOr("CorrectAnswers", 0);
  s.totalAnswers += r.integerOr("TotalAnswers", 0);
  s.totalScore += score;
  s.totalPlayingTime += r.integerOr("PlayingTime", 0);
  ++s.totalGames;
  s.lastGameCreatedDate = r.textOr("CreatedDate");
  // With a high limit the level follows this play's own standardised score, so it can fall again
  // after a weaker play; judged by the top score it cannot.
  s.masteryLevel = masteryLevel(st, s.topScore, cat.standardHighScore, cat.standardLowScore);
}

// The category's statistics row plus the play in GameResult row `addedRow`,
// without reading the other plays. Nothing when the row cannot say what the
// walk over every play would: there is no row yet, the play does not sort
// last, or its standardised score lies too near the best, which is stored
// without its fraction.
std::optional<StatisticRecord> GameResultService::statisticWith(int64_t userId, const std::string& course,
                                                                const std::string& category, int64_t addedRow,
                                                                const Category& cat) {
  auto& db = links_.userDataService->db();
  auto stored =
      db.queryOne("SELECT * FROM StatisticCategory WHERE UserId = ? AND Course = ? AND Category = ?",
                  {userId, course, category});
  // The user, course and category are matched as well as the rowid, so a row of another category
  // can never be added to these sums.
  auto added = db.queryOne(
      "SELECT Score, PlayingTime, IncorrectAnswers, CorrectAnswers, TotalAnswers, CreatedDate "
      "FROM GameResult WHERE rowid = ? AND UserId = ? AND Course = ? AND Category = ?",
      {addedRow, userId, course, category});
  if (!stored || !added) return std::nullopt;
  StatisticRecord s = StatisticRecord::fromRow(*stored);
  // A new row's rowid is above every other, so among plays of one second it comes last.
  if (s.totalGames < 1 || added->textOr("CreatedDate") < s.lastGameCreatedDate) return std::nullopt;
  const double st = standardizeScore(static_cast<double>(added->integerOr("Score", 0)),
                                     added->realOr("PlayingTime", 0), added->realOr("IncorrectAnswers", 0));
  // The best standardised score lies within one of its stored whole part.
  const double w = s.standardTopScore;
  // The fraction was cut toward zero, so the side on which the true best lies depends on the sign:
  // a stored 12 means 12 up to but not including 13, a stored 0 anything between -1 and 1, a
  // stored -3 above -4 up to -3.
  const double below = w > 0 ? w : w - 1, above = w < 0 ? w : w + 1;
  // Between the bounds the order cannot be told: with 12 stored, a play of 12.4 may or may not
  // beat the best, so all plays are read. 12 or less is surely no new best, 13 or more surely is
  // one.
  if (std::fabs(w) >= 9e18 || (st > below && st < above)) return std::nullopt;
  // With the lower bound in place, addPlay's comparison gives the right answer for every score
  // that got past the test above.
  s.standardTopScore = below;
  addPlay(s, *added, false, cat);
  if (!s.isPersonalBest) s.standardTopScore = w;  // the best stays, known by its whole part
  return s;
}

// Only a failed database write sets `writeFailed`. A missing user, course or category, an unknown
// category or a category without plays gives an empty result with the flag down, and writePlay
// then still keeps the play.
std::optional<StatisticRecord> GameResultService::writeStatistic(int64_t userId, const std::string& course,
                                                                 const std::string& category,
                                                                 bool& writeFailed, int64_t addedRow) {
  writeFailed = false;
  if (userId <= 0 || course.empty() || category.empty()) return std::nullopt;
  auto cat = links_.questionService->getCategory(category);
  if (!cat) return std::nullopt;
  auto& db = links_.userDataService->db();
  std::optional<StatisticRecord> stat;
  // Without a usable row number, or when the shortcut declines, the walk below rebuilds everything
  // from the result rows.
  if (addedRow > 0) stat = statisticWith(userId, course, category, addedRow, *cat);
  if (!stat) {
    // Results stored within one second share a CreatedDate: insertion order decides.
    auto rows = db.query(
        "SELECT Score, PlayingTime, IncorrectAnswers, CorrectAnswers, TotalAnswers, CreatedDate "
        "FROM GameResult WHERE UserId = ? AND Course = ? AND Category = ? ORDER BY CreatedDate, rowid",
        {userId, course, category});
    if (rows.empty()) return std::nullopt;
    stat.emplace();
    stat->userId = userId;
    stat->course = course;
    stat->category = category;
    for (size_t i = 0; i < rows.size(); ++i) addPlay(*stat, rows[i], i == 0, *cat);
  }
  const StatisticRecord& s = *stat;
  // isPersonalBest has no column: only the returned record carries it. The standardised scores
  // lose their fraction here, which is what statisticWith has to allow for.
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
  return stat;
}

// True means that the play is in the database, even when `stats` stays empty because there were no
// statistics to write. With `onlyOnce` a play already stored is left as it is.
bool GameResultService::writePlay(const Play& play, std::optional<StatisticRecord>& stats, bool onlyOnce) {
  auto& db = links_.userDataService->db();
  const ResultRecord& r = play.result;
  stats.reset();
  return db.transaction([&] {
    // The play is written whole in this transaction, so a stored result row means a stored play.
    // One that replaces a row of its GameId changes the plays before it: the statistics are walked anew.
    const bool replaces =
        db.queryOne("SELECT 1 AS stored FROM GameResult WHERE GameId = ? LIMIT 1", {r.gameId}).has_value();
    // Reporting success lets storeUnsaved drop the kept play. Going on would add its answers a
    // second time, since they are plain inserts.
    if (onlyOnce && replaces) return true;
    // An empty log is skipped because VALUES needs at least one group.
    if (!play.answers.empty()) {
      // One multi-row insert for the whole log.
      std::string sql = "INSERT INTO Answer (GameId, QuestionId, Correct, AnswerTime, AnswerOrder) VALUES ";
      db::Params params;
      params.reserve(play.answers.size() * 5);
      for (size_t i = 0; i < play.answers.size(); ++i) {
        const AnswerRecord& a = play.answers[i];
        sql += i ? ", (?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?)";
        // The order must match the column list. Three answers make three groups and 15 parameters,
        // all under the GameId of the result, not the one in the answer record.
        params.insert(params.end(), {r.gameId, a.questionId, a.correct, a.answerTime, a.answerOrder});
      }
      if (!db.exec(sql, params)) return false;
    }
    if (!db.exec("INSERT OR REPLACE INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, "
                 "IncorrectAnswers, TotalAnswers, Score, PlayingTime, GameOverride, Position, CreatedDate) VALUES (?, "
                 "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.gameId, r.userId, r.course, r.category, r.correctAnswers, r.incorrectAnswers, r.totalAnswers,
                  r.playerScore, whole(r.playingTime), r.gameOverride, r.position, play.createdDate}))
      return false;
    bool statFailed = false;
    // The row number has to be read before any other insert changes it, and it is: the argument is
    // evaluated before writeStatistic writes its own row. 0 asks for the full walk.
    stats = writeStatistic(r.userId, r.course, r.category, statFailed, replaces ? 0 : db.lastInsertRowId());
    return !statFailed;
  });
}

std::optional<StatisticRecord> GameResultService::storeResult(const ResultRecord& r,
                                                              const std::vector<AnswerRecord>& answers) {
  storeUnsaved();  // plays that could not be written before go first, in their order

  // The date is fixed here and travels with the play into the journal, so a play stored days later
  // still sorts by when it was finished.
  Play play{r, answers, db::utcDateTime(links_.wallClock().nowMs())};
  std::optional<StatisticRecord> stats;
  const bool stored = writePlay(play, stats, false);
  // Once per play, stored now or later: a kept play stored afterwards must not move the path again.
  const auto& how = constants().gameOverride;
  // Runs whether or not the write above succeeded, and only for these three kinds of override.
  if (r.gameOverride && (*r.gameOverride == how.Quest || *r.gameOverride == how.Autopilot ||
                         *r.gameOverride == how.Custom) &&
      links_.learningPath)
    links_.learningPath->finishChallenge(r.category);
  lastStoreFailed_ = false;
  if (!stored) {
    // Statistics worked out inside a failed transaction would describe a play that is not stored.
    stats.reset();
    const std::string why = links_.userDataService->db().lastError();
    // `play` is moved away here, so the messages below take the id from `r`.
    unsaved_.push_back(std::move(play));
    // Set only when the play reached neither the database nor the journal and would be lost if the
    // app ended now.
    lastStoreFailed_ = !writeJournal();
    if (lastStoreFailed_)
      std::fprintf(
          stderr,
          "[GameResultService] the play %s could not be saved (%s) nor kept in %s; it is kept in memory "
          "and tried again with the next result\n",
          r.gameId.c_str(), why.c_str(), journalFile);
    else
      std::fprintf(
          stderr,
          "[GameResultService] the play %s could not be saved (%s); it is kept in %s and stored at the "
          "next start or with the next result\n",
          r.gameId.c_str(), why.c_str(), journalFile);
  }
  return stats;
}

std::string GameResultService::journalPath() const { return links_.documentsPath(journalFile); }

// Tries each kept play in a transaction of its own, so one that fails again does not hold back the
// others. Those that remain keep their order.
void GameResultService::storeUnsaved() {
  loadJournal();
  if (unsaved_.empty()) return;
  const size_t before = unsaved_.size();
  std::optional<StatisticRecord> ignored;
  std::erase_if(unsaved_, [&](const Play& p) { return writePlay(p, ignored, true); });
  // Nothing was stored, so the journal on disk need not be rewritten.
  if (unsaved_.size() == before) return;
  std::fprintf(stderr, "[GameResultService] %zu kept play(s) stored, %zu still kept\n",
               before - unsaved_.size(), unsaved_.size());
  // Should this fail, the journal still lists stored plays: the next attempt only drops them.
  writeJournal();
}

void GameResultService::loadJournal() {
  if (journalLoaded_) return;
  // Set before reading, so a journal that turns out unusable is not tried again. From here on the
  // list in memory leads and the file is written from it.
  journalLoaded_ = true;
  const std::string path = journalPath();
  if (!eng::files::isFile(path)) return;
  std::string why;
  std::optional<std::vector<Play>> plays;
  // The size is checked before the text is loaded into memory. The limit is 33554432 bytes, which
  // the message shows as 32 MiB.
  if (eng::files::size(path).value_or(0) > maxJournalBytes)
    why = "it is larger than " + std::to_string(maxJournalBytes >> 20) + " MiB";
  else if (auto text = eng::files::readFile(path))
    plays = parseJournal(*text, why);
  else
    why = "it cannot be read";
  if (!plays) {
    // Never thrown away, but moved aside so that a new journal can be written.
    const std::string aside = path + ".unreadable-" + std::to_string(links_.wallClock().nowMs());
    // If the file cannot be moved, writeJournal refuses from now on; otherwise it would overwrite
    // the plays in it.
    journalBlocked_ = !eng::files::move(path, aside);
    std::fprintf(stderr, "[GameResultService] the journal of unsaved plays is not used: %s; %s\n",
                 why.c_str(),
                 journalBlocked_ ? "it stays where it is, and no play is journalled"
                                 : ("it is kept as " + aside.substr(aside.find_last_of('/') + 1)).c_str());
    return;
  }
  for (Play& p : *plays) {
    // A play already in memory wins over its journal copy. As the list grows in this loop, a
    // GameId listed twice in the file is also taken once.
    const bool known = std::any_of(unsaved_.begin(), unsaved_.end(),
                                   [&](const Play& u) { return u.result.gameId == p.result.gameId; });
    if (!known) unsaved_.push_back(std::move(p));
  }
}

// Rewrites the whole journal from the plays in memory; with none left the file is removed instead.
bool GameResultService::writeJournal() {
  if (journalBlocked_) return false;
  const std::string path = journalPath();
  if (unsaved_.empty()) return eng::files::remove(path);
  return eng::files::writeFile(path, journalText(unsaved_));
}

// The format parseJournal reads back: each answer is an array of question id, correct, time and
// order, without the GameId, which the play already holds. Change both together.
std::string GameResultService::journalText(const std::vector<Play>& plays) {
  nlohmann::json list = nlohmann::json::array();
  for (const Play& p : plays) {
    const ResultRecord& r = p.result;
    nlohmann::json answers = nlohmann::json::array();
    for (const AnswerRecord& a : p.answers)
      answers.push_back({a.questionId, a.correct, a.answerTime, a.answerOrder});
    // JSON has no NaN or infinity; such a time would be written as null, and parseJournal would
    // then reject the whole journal. It is stored as 0 instead.
    nlohmann::json play = {{"gameId", r.gameId},
                           {"userId", r.userId},
                           {"course", r.course},
                           {"category", r.category},
                           {"playerScore", r.playerScore},
                           {"correctAnswers", r.correctAnswers},
                           {"incorrectAnswers", r.incorrectAnswers},
                           {"totalAnswers", r.totalAnswers},
                           {"playingTime", std::isfinite(r.playingTime) ? r.playingTime : 0.0},
                           {"position", r.position},
                           {"createdDate", p.createdDate},
                           {"answers", std::move(answers)}};
    // Left out when unset, which the reader takes as no override; a null would be refused.
    if (r.gameOverride) play["gameOverride"] = *r.gameOverride;
    list.push_back(std::move(play));
  }
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw and
  // the play would not be journalled.
  return nlohmann::json{{"plays", std::move(list)}}.dump(-1, ' ', false,
                                                         nlohmann::json::error_handler_t::replace);
}

// All or nothing: one malformed play or answer refuses the whole text, with the reason in `why`,
// and loadJournal then moves the file aside.
std::optional<std::vector<GameResultService::Play>> GameResultService::parseJournal(std::string_view text,
                                                                                    std::string& why) {
  auto doc = jsonInput::parse(text, &why);
  if (!doc) return std::nullopt;
  auto bad = [&](const std::string& what) -> std::optional<std::vector<Play>> {
    why = what;
    return std::nullopt;
  };
  if (!doc->is_object() || !doc->contains("plays") || !(*doc)["plays"].is_array())
    return bad("no list of plays");
  auto integer = [](const nlohmann::json& v, int64_t& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned values above INT64_MAX, such as 9223372036854775808, would turn negative in the
    // conversion below. Fractions such as 1.0 were already refused above.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    out = v.get<int64_t>();
    return true;
  };
  std::vector<Play> plays;
  for (const auto& j : (*doc)["plays"]) {
    if (!j.is_object()) return bad("a play that is no record");
    Play p;
    ResultRecord& r = p.result;
    auto text = [&](const char* key, std::string& out) {
      auto it = j.find(key);
      if (it == j.end() || !it->is_string()) return false;
      out = it->get<std::string>();
      return true;
    };
    auto number = [&](const char* key, int64_t& out) {
      auto it = j.find(key);
      return it != j.end() && integer(*it, out);
    };
    const auto time = j.find("playingTime");
    const auto answers = j.find("answers");
    // An empty GameId is refused too, because kept plays are told apart by it, both in memory and
    // in the database.
    if (!text("gameId", r.gameId) || r.gameId.empty() || !number("userId", r.userId) ||
        !text("course", r.course) || !text("category", r.category) || !number("playerScore", r.playerScore) ||
        !number("correctAnswers", r.correctAnswers) || !number("incorrectAnswers", r.incorrectAnswers) ||
        !number("totalAnswers", r.totalAnswers) || !number("position", r.position) ||
        !text("createdDate", p.createdDate) || time == j.end() || !time->is_number() || answers == j.end() ||
        !answers->is_array())
      return bad("a play without its fields");
    r.playingTime = time->get<double>();
    if (!std::isfinite(r.playingTime)) return bad("a play without its fields");
    // The one optional field, but when present it must be a whole number.
    if (auto o = j.find("gameOverride"); o != j.end()) {
      int64_t v = 0;
      if (!integer(*o, v)) return bad("a play without its fields");
      r.gameOverride = v;
    }
    for (const auto& a : *answers) {
      AnswerRecord rec;
      rec.gameId = r.gameId;
      // The size is tested before the elements are read, since indexing a const array past its end
      // is undefined.
      if (!a.is_array() || a.size() != 4 || !integer(a[0], rec.questionId) || !integer(a[1], rec.correct) ||
          !integer(a[2], rec.answerTime) || !integer(a[3], rec.answerOrder))
        return bad("an answer that is not four whole numbers");
      p.answers.push_back(std::move(rec));
    }
    plays.push_back(std::move(p));
  }
  return plays;
}

// The newest play of any user; the rowid decides between plays of the same second.
std::optional<GameResultRecord> GameResultService::getLastResult() {
  auto row = links_.userDataService->db().queryOne(
      "SELECT * FROM GameResult ORDER BY CreatedDate DESC, rowid DESC LIMIT 1");
  if (!row) return std::nullopt;
  return GameResultRecord::fromRow(*row);
}

// Covers all users, oldest insert first.
std::vector<GameResultRecord> GameResultService::getUnsyncedResults() {
  std::vector<GameResultRecord> out;
  for (const auto& r : links_.userDataService->query("SELECT * FROM GameResult WHERE IsSynced = 0 ORDER BY rowid"))
    out.push_back(GameResultRecord::fromRow(r));
  return out;
}

// Marks the results and their answers in one transaction, so the two flags change together. An
// empty list succeeds without touching a row.
bool GameResultService::markResultsAsSynced(const std::vector<std::string>& gameIds) {
  auto& db = links_.userDataService->db();
  return db.transaction([&] {
    // Bounds the parameters of one statement, as SQLite limits them: 900 ids go in groups of 400,
    // 400 and 100.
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

// Answers come back in the order they were inserted; a game without any gives an empty list.
std::vector<AnswerRecord> GameResultService::getAnswersForGame(const std::string& gameId) {
  std::vector<AnswerRecord> out;
  for (const auto& r : links_.userDataService->query("SELECT * FROM Answer WHERE GameId = ? ORDER BY rowid", {gameId}))
    out.push_back(AnswerRecord::fromRow(r));
  return out;
}

// Touches the answers only; the result row keeps its own flag and is still listed by
// getUnsyncedResults if it was before.
bool GameResultService::markAnswersForGameAsSynced(const std::string& gameId) {
  return links_.userDataService->exec("UPDATE Answer SET IsSynced = 1 WHERE GameId = ?", {gameId});
}
