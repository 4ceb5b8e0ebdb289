#pragma once
// Per child, how often each pair of subject and activity type comes up in the
// daily challenges: Frequency 0 No, 1 Little, 2 Yes; no row: not set.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"

class LearningSettingService {
 public:
  // Copies the first child's settings to each further child while it lives.
  explicit LearningSettingService(DataLinks& links);
  ~LearningSettingService();
  LearningSettingService(const LearningSettingService&) = delete;
  LearningSettingService& operator=(const LearningSettingService&) = delete;

  // userId nothing: the current child, read at the moment of the call.
  std::vector<LearningSetting> getAll(std::optional<int64_t> userId = std::nullopt);
  std::optional<LearningSetting> get(const std::string& subject, const std::string& type);
  // The Frequency; nothing when the pair has no row (0 is a setting).
  std::optional<int64_t> getSetting(const std::string& subject, const std::string& type);
  // Inserts or replaces the row, then the challenge list is built anew.
  bool set(const std::string& subject, const std::string& type, int64_t frequency,
           std::optional<int64_t> userId = std::nullopt);
  bool areSettingsEmpty();
  // Every row of that child, set for the current child (one transaction).
  bool copySettings(int64_t fromUserId);

 private:
  int64_t current() const;
  DataLinks& links_;
};
