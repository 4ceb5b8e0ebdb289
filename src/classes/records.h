#pragma once
// Typed records of the content and user databases. A column that may be NULL
// or "" is a std::optional, so 0 and "absent" stay apart.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/sqliteDB.h"

// Content database, table Category: one activity.
struct Category {
  std::string categoryCode;
  std::optional<std::string> title, course, subject, type, templateCode, video, thumbnail, descriptor, preAudio,
      postAudio;
  std::optional<int64_t> order, released, orderRules, prepackaged;
  std::optional<double> standardHighScore, standardLowScore;

  static Category fromRow(const db::Row& r);
};

// Content database, table Question.
struct Question {
  int64_t questionId = 0;
  std::string categoryCode;
  std::optional<std::string> questionText, questionGraphic, questionAudio, answerText, answerGraphic, distractorText,
      distractorGraphic;

  static Question fromRow(const db::Row& r);
};

// Content database, table Inventory: a pet or one of its room items.
struct Inventory {
  std::string inventoryId;
  std::optional<std::string> inventorySlot, inventoryCategory, displayName, description, audio;
  std::optional<int64_t> order;

  static Inventory fromRow(const db::Row& r);
};

// User database, table User.
struct UserRecord {
  int64_t userId = 0;
  std::string name, avatar;
  bool isSynced = false;

  static UserRecord fromRow(const db::Row& r);
};

// The current child. userId 0: none chosen yet.
struct CurrentUser {
  int64_t userId = 0;
  std::string name, avatar;
  int64_t rewardsUnlocked = 0;
};

// User database, table UserPrefs.
struct UserPref {
  std::string key;
  std::optional<std::string> value;
  bool isSynced = false;

  static UserPref fromRow(const db::Row& r);
};

// What a finished activity hands to the results service.
struct ResultRecord {
  int64_t userId = 0;
  std::string gameId, course, category;
  int64_t playerScore = 0, correctAnswers = 0, incorrectAnswers = 0, totalAnswers = 0;
  double playingTime = 0;  // seconds
  std::optional<int64_t> gameOverride;
  int64_t position = 1;
};

// User database, table GameResult.
struct GameResultRecord {
  std::string gameId;
  int64_t userId = 0;
  std::optional<std::string> course, category;
  int64_t correctAnswers = 0, incorrectAnswers = 0, totalAnswers = 0, score = 0, playingTime = 0;
  std::optional<int64_t> gameOverride;
  int64_t position = 0;
  std::optional<std::string> createdDate;
  bool isSynced = false;

  static GameResultRecord fromRow(const db::Row& r);
};

// User database, table Answer.
struct AnswerRecord {
  std::string gameId;
  int64_t questionId = 0, correct = 0, answerTime = 0, answerOrder = 0;
  bool isSynced = false;

  static AnswerRecord fromRow(const db::Row& r);
};

// A child's statistics of one category (table StatisticCategory); the
// standardised scores keep their fractions here, the stored row drops them.
struct StatisticRecord {
  int64_t userId = 0;
  std::string course, category;
  int64_t firstGameScore = 0;
  double standardFirstScore = 0;
  int64_t topScore = 0;
  double standardTopScore = 0;
  int64_t correctAnswers = 0, totalAnswers = 0, totalScore = 0, totalGames = 0, totalPlayingTime = 0;
  int64_t masteryLevel = 0, personalBests = 0;
  std::string lastGameCreatedDate, createdDate;
  bool isPersonalBest = false;  // not stored

  static StatisticRecord fromRow(const db::Row& r);
};

// User database, table UserInventory: an item a child owns.
struct UserInventory {
  int64_t userId = 0;
  std::string slot, inventoryId;
  std::optional<std::string> description;

  static UserInventory fromRow(const db::Row& r);
};

// User database, table UserLearningSetting.
struct LearningSetting {
  int64_t userId = 0;
  std::string subject, type;
  int64_t frequency = 0;

  static LearningSetting fromRow(const db::Row& r);
};

// User database, table Manifest: content on the device.
struct ManifestRecord {
  std::string id;
  int64_t type = 0;
  std::optional<int64_t> bytes, status;
  std::optional<std::string> data;

  static ManifestRecord fromRow(const db::Row& r);
};
