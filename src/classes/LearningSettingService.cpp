/*
 * Keeps activity frequencies as rows of UserLearningSetting, one child at a time. Nothing is
 * cached: each call goes to the user database through links_, so a change of current child shows
 * on the next call. A hook set in the constructor runs copySettings when a further child is
 * created, which feeds the rows from getAll back through set.
 */
#include "classes/LearningSettingService.h"

#include "classes/UserDataService.h"

LearningSettingService::LearningSettingService(DataLinks& links) : links_(links) {
  links_.furtherChildCreated = [this](int64_t firstChildId) { copySettings(firstChildId); };
}

// The hook captures this, so it has to go before the object does.
LearningSettingService::~LearningSettingService() { links_.furtherChildCreated = nullptr; }

int64_t LearningSettingService::current() const { return links_.userDataService->currentUser().userId; }

std::vector<LearningSetting> LearningSettingService::getAll(std::optional<int64_t> userId) {
  std::vector<LearningSetting> out;
  for (const auto& r : links_.userDataService->query("SELECT * FROM UserLearningSetting WHERE UserId = ? ORDER BY rowid",
                                                     {userId.value_or(current())}))
    out.push_back(LearningSetting::fromRow(r));
  return out;
}

std::optional<LearningSetting> LearningSettingService::get(const std::string& subject, const std::string& type) {
  auto row = links_.userDataService->db().queryOne(
      "SELECT * FROM UserLearningSetting WHERE UserId = ? AND Subject = ? AND Type = ? LIMIT 1",
      {current(), subject, type});
  if (!row) return std::nullopt;
  return LearningSetting::fromRow(*row);
}

std::optional<int64_t> LearningSettingService::getSetting(const std::string& subject, const std::string& type) {
  auto row = get(subject, type);
  if (!row) return std::nullopt;
  return row->frequency;
}

bool LearningSettingService::set(const std::string& subject, const std::string& type, int64_t frequency,
                                 std::optional<int64_t> userId) {
  bool ok = links_.userDataService->exec(
      "INSERT OR REPLACE INTO UserLearningSetting (UserId, Subject, Type, Frequency) VALUES (?, ?, ?, ?)",
      {userId.value_or(current()), subject, type, frequency});
  // Comes after the write, so that a rebuilt list can take in the new row.
  if (links_.learningPath) links_.learningPath->resetChallenges();
  return ok;
}

// Rows with Frequency 0 do not count: a child whose rows are all 0 still gives true.
bool LearningSettingService::areSettingsEmpty() {
  auto row = links_.userDataService->db().queryOne(
      "SELECT UserId FROM UserLearningSetting WHERE UserId = ? AND Frequency > 0 LIMIT 1", {current()});
  return !row;
}

bool LearningSettingService::copySettings(int64_t fromUserId) {
  auto rows = getAll(fromUserId);
  return links_.userDataService->db().transaction([&] {
    bool ok = true;
    // set stands left of && so that it runs for every row; if the second of three fails, the third
    // is still tried and the result is false.
    for (const auto& r : rows) ok = set(r.subject, r.type, r.frequency) && ok;
    return ok;
  });
}
