#pragma once
// The user database "user_data.db": every child's profile, preferences, play,
// statistics, rewards, learning settings and the record of downloaded content.
// It is made (from the shipped archive, or by our own statements) only when it
// is missing, so the data of earlier runs survives every start. WAL journal;
// every multi-row write runs in one transaction.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"
#include "engine/Lifetime.h"
#include "lib/sqliteDB.h"

class UserDataService {
 public:
  static constexpr int maxChildren = 4;

  // Preference keys; "%s" stands for a child's UserId.
  struct Prefs {
    const char* parentEmail = "parentEmail";
    const char* userId = "userId";
    const char* music = "%s_music";
    const char* easyMode = "%s_easyMode";
    const char* currentUser = "currentUser";
    const char* agreedToAds = "agreedToAds";
  };
  static const Prefs prefs;
  // The key with the child's id for "%s".
  static std::string childKey(const char* pattern, int64_t userId);

  // Every table of the user database, by our own statements (idempotent).
  static bool createSchema(db::Database& db);
  // Content can be reached: online; offline only in the paid edition with a completed pack.
  static bool canAccessContent(bool online, bool isPro, bool packCompleted);

  explicit UserDataService(DataLinks& links);
  ~UserDataService();
  UserDataService(const UserDataService&) = delete;
  UserDataService& operator=(const UserDataService&) = delete;

  // Makes "user_data.db" when it is missing, then connectDB, then onDone().
  void init(std::function<void()> onDone);
  bool connectDB();
  std::string dbPath() const;

  // What went wrong with the stored data at start-up, for the parent to read
  // once on screen: a damaged file kept aside under `keptAs` and a fresh one
  // made, or a database that cannot be written at all.
  enum class StorageProblem { None, DamagedAndKept, NotWritable };
  StorageProblem storageProblem() const { return storageProblem_; }
  const std::string& keptAs() const { return keptAs_; }
  // Whether the file is there but is no SQLite database or fails its check.
  static bool isDamagedDatabase(const std::string& path,
                                db::Database::Check check = db::Database::Check::Full);
  // Written beside the database when it is opened and removed when it is
  // closed at the app's exit: found at a start, the last run ended uncleanly
  // (a kill, a crash, a power cut) and the database gets the full check.
  // Otherwise only its header and schema are checked, in no time.
  static constexpr const char* openMarkerFile = "user_data.db.open";
  // At the app's exit: the database closes and, unless it met damage, the marker goes.
  void closeAtExit();

  db::Database& db() { return db_; }
  bool exec(std::string_view sql, const db::Params& params = {}) { return db_.exec(sql, params); }
  db::Rows query(std::string_view sql, const db::Params& params = {}) { return db_.query(sql, params); }

  // The new child's UserId, made current; nothing when refused (already
  // `maxChildren` children) or when it could not be stored.
  std::optional<int64_t> createUser(const std::string& name, const std::string& avatar);
  std::optional<std::string> getDefaultUserId();
  std::optional<UserRecord> getFirstUser();
  std::vector<UserRecord> getAllUsers();
  void switchChild();
  bool canSwitchChild();
  // False (and `currentUser` unchanged) when there is no such child; false
  // too, with the child current, when the choice cannot be stored.
  bool setUser(int64_t userId);
  void updateUser(const std::string& name, const std::string& avatar);
  std::string getPlatformForUser(const std::optional<std::string>& name = std::nullopt) const;
  void updateRewards();

  const CurrentUser& currentUser() const { return currentUser_; }

  std::vector<StatisticRecord> getStatisticCategories();
  std::optional<StatisticRecord> getStatisticCategory(const std::string& categoryCode);
  std::vector<StatisticRecord> getStatisticCourse(const std::string& course);
  std::optional<StatisticRecord> getLatestStatisticCategory();
  int64_t getStarsUnlocked();
  int64_t getBooksRead();
  int64_t getTotalCorrectAnswers();
  int64_t getRewardGamesPlayed();

  std::optional<UserPref> getUserPref(const std::string& key);
  bool setUserPref(const std::string& key, const std::string& value, bool isSynced = false);
  bool setUserPref(const std::string& key, const char* value, bool isSynced = false) {
    return setUserPref(key, std::string(value ? value : ""), isSynced);
  }
  template <class N, std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>, int> = 0>
  bool setUserPref(const std::string& key, N value, bool isSynced = false) {
    return setUserPref(key, numberText(static_cast<double>(value)), isSynced);
  }
  void markUserPrefAsSynced(const std::string& key);
  void markUserAsSynced(int64_t userId);

  bool isMusicAllowed();
  bool hasUserAgreedToAds();
  bool isEasyModeEnabled();
  bool canAccessContent();

 private:
  static std::string numberText(double v);
  std::vector<StatisticRecord> statistics(const db::Rows& rows);
  // A sum over the current child's rows of the learning courses (reward
  // games, videos and books left out).
  enum class LearningSum { stars, correctAnswers };
  int64_t sumOverLearningCourses(LearningSum what);

  DataLinks& links_;
  db::Database db_;
  CurrentUser currentUser_;
  StorageProblem storageProblem_ = StorageProblem::None;
  std::string keptAs_;
  bool keepDamagedAside(db::Database::Check check);
  std::string openMarkerPath() const;
  static void cannotWrite(const std::string& why);
  eng::Lifetime life_;  // last: ends first, before what its callbacks use
};
