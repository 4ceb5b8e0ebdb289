/*
 * Stores the children's profiles, preferences and statistics in one SQLite file and answers
 * questions about the current child. At start-up init puts a shipped database in place when there
 * is none, then connectDB sets a damaged file aside, opens the database and makes the tables; the
 * queries rely on that open handle. The current child lives in memory, with its id also kept as a
 * preference, and the statistics are read for the id in memory. A marker file written by connectDB
 * and removed by closeAtExit tells the next start how thorough its check must be.
 */
#include "classes/UserDataService.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "engine/Files.h"
#include "engine/WallClock.h"
#include "engine/Zip.h"
#include "lib/utils.h"

const UserDataService::Prefs UserDataService::prefs{};

namespace {

// Run at every start, so each statement has IF NOT EXISTS and leaves present tables and rows
// alone. For the same reason a column added here does not reach a table that already exists. The
// UNIQUE on "Key" is what lets setUserPref replace a value instead of adding a second row.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS "User" (
  UserId INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT,
  Avatar TEXT,
  IsSynced INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS UserPrefs (
  "Key" TEXT NOT NULL UNIQUE,
  Value TEXT,
  IsSynced INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS GameResult (
  GameId TEXT NOT NULL UNIQUE,
  UserId INTEGER,
  Course TEXT,
  Category TEXT,
  CorrectAnswers INTEGER,
  IncorrectAnswers INTEGER,
  TotalAnswers INTEGER,
  Score INTEGER,
  PlayingTime INTEGER,
  GameOverride INTEGER,
  Position INTEGER,
  CreatedDate TEXT DEFAULT (datetime('now')),
  IsSynced INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS GameResultByChild ON GameResult (UserId, Course, Category, CreatedDate);
-- The learning path counts a child's challenges and looks for today's song at every start.
CREATE INDEX IF NOT EXISTS GameResultByOverride ON GameResult (UserId, GameOverride, CreatedDate);
CREATE INDEX IF NOT EXISTS GameResultByCategory ON GameResult (UserId, Category, CreatedDate);
CREATE INDEX IF NOT EXISTS GameResultUnsynced ON GameResult (IsSynced);
CREATE TABLE IF NOT EXISTS Answer (
  GameId TEXT,
  QuestionId INTEGER,
  Correct INTEGER,
  AnswerTime INTEGER,
  AnswerOrder INTEGER,
  IsSynced INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS AnswerByGame ON Answer (GameId);
CREATE TABLE IF NOT EXISTS StatisticCategory (
  UserId INTEGER,
  Course TEXT,
  Category TEXT,
  FirstGameScore INTEGER,
  StandardFirstScore INTEGER,
  TopScore INTEGER,
  StandardTopScore INTEGER,
  CorrectAnswers INTEGER,
  TotalAnswers INTEGER,
  TotalScore INTEGER,
  TotalGames INTEGER,
  TotalPlayingTime INTEGER,
  MasteryLevel INTEGER,
  PersonalBests INTEGER,
  LastGameCreatedDate TEXT,
  CreatedDate TEXT,
  UNIQUE (UserId, Course, Category)
);
CREATE TABLE IF NOT EXISTS UserInventory (
  UserId INTEGER,
  Slot TEXT,
  InventoryId TEXT,
  Description TEXT,
  UNIQUE (UserId, Slot, InventoryId)
);
CREATE TABLE IF NOT EXISTS UserLearningSetting (
  UserId INTEGER,
  Subject TEXT,
  Type TEXT,
  Frequency INTEGER,
  UNIQUE (UserId, Subject, Type)
);
CREATE TABLE IF NOT EXISTS Manifest (
  ID TEXT,
  Type INTEGER,
  Bytes INTEGER,
  Status INTEGER,
  Data TEXT,
  UNIQUE (ID, Type)
);
)sql";

}  // namespace

// Replaces the first "%s" only: "%s_music" for child 3 gives "3_music". A pattern without "%s"
// comes back unchanged.
std::string UserDataService::childKey(const char* pattern, int64_t userId) {
  std::string s = pattern;
  auto at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, std::to_string(userId));
  return s;
}

// Whole numbers are written without a fraction or exponent, so 3.0 becomes "3" and compares equal
// to such text later. The 9e15 limit lies just under 2^53, up to which a double holds each whole
// number exactly, and keeps the cast within int64_t.
std::string UserDataService::numberText(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15)
    return std::to_string(static_cast<int64_t>(v));
  // Fractions, huge values, infinities and NaN end here: 2.5 gives "2.5". Fifteen digits with
  // sign, point and exponent fit well within 40 characters.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

bool UserDataService::createSchema(db::Database& db) { return db.execScript(kSchema); }

bool UserDataService::canAccessContent(bool online, bool isPro, bool packCompleted) {
  if (online) return true;
  return isPro && packCompleted;
}

UserDataService::UserDataService(AppContext& links) : links_(links) {}

UserDataService::~UserDataService() = default;

std::string UserDataService::dbPath() const { return links_.documentsPath("user_data.db"); }
std::string UserDataService::openMarkerPath() const { return links_.documentsPath(openMarkerFile); }

void UserDataService::closeAtExit() {
  // Damage met while running is checked in full at the next start, as after an unclean end.
  const bool damaged = db_.sawDamage();
  // The close comes before the marker is removed: if the process dies while closing, the marker is
  // still there and the next start checks in full.
  db_.close();
  if (!damaged) eng::files::remove(openMarkerPath());
}

// Each path ends in finish. onDone runs whether or not connectDB succeeded, so a caller learns of
// trouble from storageProblem(). With a database already present, or no archive, onDone runs
// before init returns.
void UserDataService::init(std::function<void()> onDone) {
  auto finish = [this, onDone = std::move(onDone)] {
    connectDB();
    if (onDone) onDone();
  };
  if (eng::files::exists(dbPath())) {
    finish();
    return;
  }
  const std::string archive = links_.resourcePath("user_data.db.zip");
  const std::string staging = links_.documentsPath(".staging-user");
  if (!eng::files::isFile(archive)) {
    finish();  // connectDB makes the tables
    return;
  }
  // An earlier run may have ended while unpacking; its leftovers must not be taken for this
  // archive's content.
  eng::files::remove(staging);
  eng::zip::UnzipOptions opts;
  opts.onlyEntries = {"user_data.db"};
  // 256 << 20 is 268435456 bytes, or 256 MiB. One limit serves for both, as a single entry is
  // wanted.
  opts.maxTotalBytes = opts.maxEntryBytes = 256ull << 20;
  eng::zip::unzipAsync(
      links_.eventQueue(), archive, staging, opts,
      [this, staging, finish](bool ok, std::string error) {
        const std::string staged = staging + "/user_data.db";
        // The file is checked while still in staging, so a partial or foreign file does not reach
        // dbPath(). If the check or the move fails, finish still runs and connectDB creates an
        // empty database.
        if (ok && db::Database::isValidDatabaseFile(staged)) {
          // The file may only appear where none was: never over a child's data.
          if (!eng::files::exists(dbPath()) && !eng::files::move(staged, dbPath()))
            std::fprintf(stderr,
                         "[UserDataService] the shipped user database could not be moved into place\n");
        } else {
          std::fprintf(stderr,
                       "[UserDataService] the shipped user database is unusable (%s); making a new one\n",
                       ok ? "not a database" : error.c_str());
        }
        eng::files::remove(staging);
        finish();
      },
      life_.token());
}

// True means open and writable. False does not mean closed: after a read-only open or a failed
// table write the handle stays open, and queries can still read.
bool UserDataService::connectDB() {
  // Must be asked before the end of this method, where this run writes its own marker.
  const bool uncleanEnd = eng::files::exists(openMarkerPath());
  // Has to come before the open, because it may rename the database and its journal files. When a
  // damaged file cannot be moved, the connection is not opened at all.
  if (!keepDamagedAside(uncleanEnd ? db::Database::Check::Full : db::Database::Check::Light)) {
    storageProblem_ = StorageProblem::NotWritable;
    return false;
  }
  if (!db_.open(dbPath(), db::Database::Mode::ReadWriteCreate)) {
    storageProblem_ = StorageProblem::NotWritable;
    // Kept before the read-only attempt, so that the message gives the reason the writable open
    // failed.
    const std::string why = db_.lastError();
    // What cannot be written may still be read: the children and their play stay on show.
    if (eng::files::isFile(dbPath()) && db_.open(dbPath(), db::Database::Mode::ReadOnly)) {
      cannotWrite(why);
      return false;
    }
    std::fprintf(stderr, "[UserDataService] the user database cannot be opened (%s); nothing will be saved\n",
                 why.c_str());
    return false;
  }
  // In WAL mode, synchronous = FULL syncs the log at each commit, so a committed result outlasts a
  // power cut. A failure here is not acted on; the transaction below is the test for writing.
  db_.execScript("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = OFF;");
  // The tables are made, or found, by writing: a database that takes no
  // writes (a read-only folder or file) fails here.
  // One transaction: one wait for the disk at start-up instead of one a table.
  if (!db_.transaction([this] {
        // On an existing database createSchema changes nothing and so proves nothing about
        // writing. Making and dropping a scratch table forces a real write, and doing both in one
        // transaction leaves no trace of it.
        return createSchema(db_) && db_.exec("CREATE TABLE IF NOT EXISTS \"WriteCheck\" (x INTEGER)") &&
               db_.exec("DROP TABLE \"WriteCheck\"");
      })) {
    cannotWrite(db_.lastError());
    storageProblem_ = StorageProblem::NotWritable;
    return false;
  }
  // Left in place by an end without the exit event; a marker that cannot be
  // written means only that the next start checks lightly.
  if (!uncleanEnd) eng::files::writeFile(openMarkerPath(), "");
  return true;
}

void UserDataService::cannotWrite(const std::string& why) {
  std::fprintf(
      stderr,
      "[UserDataService] the user database cannot be written (%s); it is read as it is and nothing will "
      "be saved\n",
      why.c_str());
}

// Looks at the header first and asks SQLite only if that fits. When in doubt the answer is false,
// since true makes keepDamagedAside rename the file.
bool UserDataService::isDamagedDatabase(const std::string& path, db::Database::Check check) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;  // unreadable is no proof of damage: it is left where it is
  char head[16] = {};
  in.read(head, sizeof head);
  const std::streamsize n = in.gcount();
  if (n == 0) return false;  // an empty file is an empty database
  // The text has 15 characters and the compare takes 16 bytes, so the closing zero byte, part of
  // the SQLite header, is checked too. A file of 1 to 15 bytes counts as damaged.
  if (n < static_cast<std::streamsize>(sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0)
    return true;
  std::string why;
  switch (db::Database::checkFile(path, &why, check)) {
    case db::Database::FileState::Sound:
      return false;
    case db::Database::FileState::Damaged:
      return true;
    case db::Database::FileState::Unreadable:
      // A folder that takes no writes or a lock says nothing about the content.
      std::fprintf(stderr,
                   "[UserDataService] the user database cannot be checked here (%s); it is left as it is\n",
                   why.c_str());
      return false;
  }
  return false;
}

// A damaged database is renamed under the date, with its journal files, and
// never deleted: a parent or the maker may still get something out of it.
bool UserDataService::keepDamagedAside(db::Database::Check check) {
  const std::string path = dbPath();
  // True tells connectDB it may go on: there is no file, the file is usable, or it has been moved
  // away. False is left for a damaged file that would not move.
  if (!eng::files::isFile(path) || !isDamagedDatabase(path, check)) return true;
  // Milliseconds to seconds; the stamp is in UTC, so it does not depend on the device's time zone.
  const std::time_t t = static_cast<std::time_t>(links_.wallClock().nowMs() / 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string kept = path + ".damaged-" + stamp;
  // Two damaged files within one second would get the same name; the later one gets "-2", then
  // "-3", so an earlier kept file is not overwritten.
  for (int i = 2; eng::files::exists(kept); ++i) kept = path + ".damaged-" + stamp + "-" + std::to_string(i);
  // The main file goes first: if it cannot be moved, its journal files are still beside it under
  // matching names.
  if (!eng::files::move(path, kept)) {
    std::fprintf(stderr, "[UserDataService] the user database is damaged and cannot be moved aside\n");
    return false;
  }
  // SQLite finds these files by the database's name. Left behind, they would be taken for the
  // journals of the new database; moved along, they still match the kept one, whose latest commits
  // may exist only in "-wal".
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (eng::files::isFile(path + side)) eng::files::move(path + side, kept + side);
  std::fprintf(stderr,
               "[UserDataService] the user database was damaged; it is kept as %s and a new one is made\n",
               kept.c_str());
  // Only the file name, without the folder. connectDB can still replace the problem set below with
  // NotWritable if the new database fails as well.
  keptAs_ = kept.substr(kept.find_last_of('/') + 1);
  storageProblem_ = StorageProblem::DamagedAndKept;
  return true;
}

// The new row, the current-child preference and the easy mode preference are stored together or
// not at all.
std::optional<int64_t> UserDataService::createUser(const std::string& name, const std::string& avatar) {
  auto count = db_.queryOne("SELECT count(*) AS n FROM \"User\"");
  if (count && count->integerOr("n", 0) >= maxChildren) {
    std::fprintf(stderr, "[UserDataService] no child was created: there are already %d children\n",
                 maxChildren);
    return std::nullopt;
  }
  std::optional<int64_t> created;
  // setUser changes currentUser_ inside the transaction. A rollback restores the tables but not
  // this member, so it is put back by hand on failure.
  const CurrentUser before = currentUser_;
  bool ok = db_.transaction([&] {
    if (!db_.exec("INSERT INTO \"User\" (Name, Avatar) VALUES (?, ?)", {name, avatar})) return false;
    // AUTOINCREMENT does not reuse ids and counts upwards, so the highest id is the row just
    // inserted.
    auto newest = db_.queryOne("SELECT UserId FROM \"User\" ORDER BY UserId DESC LIMIT 1");
    auto first = getFirstUser();
    if (!newest || !first) return false;
    const int64_t id = newest->integerOr("UserId", 0);
    if (!setUser(id)) return false;
    // The links are called before the commit, with the new child already current; a failure after
    // this point still takes the child back.
    if (links_.childCreated) links_.childCreated();
    // For the very first child both ids are equal, and no easy mode preference is written.
    if (first->userId != id) {
      if (links_.furtherChildCreated) links_.furtherChildCreated(first->userId);
      // A further child starts with easy mode off; the first child's own choice stays.
      if (!setUserPref(childKey(prefs.easyMode, id), "0")) return false;
    }
    created = id;
    return true;
  });
  if (!ok) {
    currentUser_ = before;
    std::fprintf(stderr, "[UserDataService] the child could not be stored\n");
    return std::nullopt;
  }
  return created;
}

// Gives the stored text as it is; whether that child still exists is found out by setUser.
std::optional<std::string> UserDataService::getDefaultUserId() {
  auto p = getUserPref(prefs.currentUser);
  if (!p) return std::nullopt;
  return p->value;
}

std::optional<UserRecord> UserDataService::getFirstUser() {
  auto row = db_.queryOne("SELECT * FROM \"User\" ORDER BY UserId LIMIT 1");
  if (!row) return std::nullopt;
  return UserRecord::fromRow(*row);
}

std::vector<UserRecord> UserDataService::getAllUsers() {
  std::vector<UserRecord> out;
  for (const auto& r : db_.query("SELECT * FROM \"User\" ORDER BY UserId"))
    out.push_back(UserRecord::fromRow(r));
  return out;
}

// Goes round in order of UserId. With ids 1, 2 and 5, child 2 leads to index 2, child 5, and from
// there (2 + 1) % 3 = 0 leads back to child 1. If the current id is not in the list, the first
// child is taken.
void UserDataService::switchChild() {
  auto users = getAllUsers();
  if (users.empty()) return;
  size_t next = 0;
  for (size_t i = 0; i < users.size(); ++i)
    if (users[i].userId == currentUser_.userId) next = (i + 1) % users.size();
  setUser(users[next].userId);
}

bool UserDataService::canSwitchChild() {
  if (!links_.pro()) return false;
  return getAllUsers().size() > 1;
}

bool UserDataService::setUser(int64_t userId) {
  auto row = db_.queryOne("SELECT * FROM \"User\" WHERE UserId = ? LIMIT 1", {userId});
  if (!row) {
    std::fprintf(stderr, "[UserDataService] there is no child %lld\n", static_cast<long long>(userId));
    return false;
  }
  auto u = UserRecord::fromRow(*row);
  currentUser_ = CurrentUser{u.userId, u.name, u.avatar, 0};
  // Asked only after currentUser_ has been replaced, so a count that depends on the current child
  // is the new child's.
  updateRewards();
  return setUserPref(prefs.currentUser, u.userId);
}

// The copy in memory follows only when the row was written, so both stay alike. IsSynced goes back
// to 0 because the stored profile has changed.
void UserDataService::updateUser(const std::string& name, const std::string& avatar) {
  if (db_.exec("UPDATE \"User\" SET Name = ?, Avatar = ?, IsSynced = 0 WHERE UserId = ?",
               {name, avatar, currentUser_.userId})) {
    currentUser_.name = name;
    currentUser_.avatar = avatar;
  }
}

// Only a missing name falls back to the current child; an empty one is passed on as given.
std::string UserDataService::getPlatformForUser(const std::optional<std::string>& name) const {
  return utils::getPlatformByName(name.value_or(currentUser_.name));
}

void UserDataService::updateRewards() {
  currentUser_.rewardsUnlocked = links_.rewardCount ? links_.rewardCount() : 0;
}

std::vector<StatisticRecord> UserDataService::statistics(const db::Rows& rows) {
  std::vector<StatisticRecord> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(StatisticRecord::fromRow(r));
  return out;
}

std::vector<StatisticRecord> UserDataService::getStatisticCategories() {
  return statistics(
      db_.query("SELECT * FROM StatisticCategory WHERE UserId = ? ORDER BY rowid", {currentUser_.userId}));
}

std::optional<StatisticRecord> UserDataService::getStatisticCategory(const std::string& categoryCode) {
  auto row = db_.queryOne("SELECT * FROM StatisticCategory WHERE UserId = ? AND Category = ? LIMIT 1",
                          {currentUser_.userId, categoryCode});
  if (!row) return std::nullopt;
  return StatisticRecord::fromRow(*row);
}

std::vector<StatisticRecord> UserDataService::getStatisticCourse(const std::string& course) {
  return statistics(
      db_.query("SELECT * FROM StatisticCategory WHERE UserId = ? AND Course = ? ORDER BY rowid",
                {currentUser_.userId, course}));
}

// On equal dates the row with the higher rowid wins. SQLite sorts NULL lowest, so rows without a
// date come last here.
std::optional<StatisticRecord> UserDataService::getLatestStatisticCategory() {
  auto row = db_.queryOne(
      "SELECT * FROM StatisticCategory WHERE UserId = ? ORDER BY LastGameCreatedDate DESC, rowid DESC LIMIT "
      "1",
      {currentUser_.userId});
  if (!row) return std::nullopt;
  return StatisticRecord::fromRow(*row);
}

// The division is a whole-number one, done for each row before adding: levels 25 and 35 give 0 + 1
// = 1 star, not 60 / 30 = 2.
int64_t UserDataService::sumOverLearningCourses(LearningSum what) {
  // The two sums are fixed texts of this file: nothing from outside reaches the statement.
  const char* sum = what == LearningSum::stars ? "sum(MasteryLevel / 30)" : "sum(CorrectAnswers)";
  // A NULL course compared with NOT IN yields NULL and would drop the row; as '' it is counted.
  // The outer coalesce turns the NULL sum of no rows into 0.
  auto row = db_.queryOne(std::string("SELECT coalesce(") + sum +
                              ", 0) AS n FROM StatisticCategory WHERE UserId = ? AND "
                              "coalesce(Course, '') NOT IN (?, ?, ?)",
                          {currentUser_.userId, "en_rew", "en_video", "en_book"});
  return row ? row->integerOr("n", 0) : 0;
}

int64_t UserDataService::getStarsUnlocked() { return sumOverLearningCourses(LearningSum::stars); }

// Counts rows, not games: the table's UNIQUE rule gives a category one row per child and course,
// so playing it again does not raise the number.
int64_t UserDataService::getBooksRead() {
  auto row = db_.queryOne("SELECT count(*) AS n FROM StatisticCategory WHERE UserId = ? AND Course = ?",
                          {currentUser_.userId, "en_book"});
  return row ? row->integerOr("n", 0) : 0;
}

int64_t UserDataService::getTotalCorrectAnswers() { return sumOverLearningCourses(LearningSum::correctAnswers); }

// Adds up games rather than rows. The first six letters are compared in upper case, so a category
// such as "wobbet_2" is left out, while one that is NULL becomes '' and is counted.
int64_t UserDataService::getRewardGamesPlayed() {
  auto row = db_.queryOne(
      "SELECT coalesce(sum(TotalGames), 0) AS n FROM StatisticCategory WHERE UserId = ? AND Course = ? AND "
      "upper(substr(coalesce(Category, ''), 1, 6)) <> ?",
      {currentUser_.userId, "en_rew", "WOBBET"});
  return row ? row->integerOr("n", 0) : 0;
}

std::optional<UserPref> UserDataService::getUserPref(const std::string& key) {
  auto row = db_.queryOne("SELECT * FROM UserPrefs WHERE \"Key\" = ? LIMIT 1", {key});
  if (!row) return std::nullopt;
  return UserPref::fromRow(*row);
}

// Replacing the row also resets IsSynced, by default to 0, so a new value counts as unsynced until
// markUserPrefAsSynced is called.
bool UserDataService::setUserPref(const std::string& key, const std::string& value, bool isSynced) {
  return db_.exec("INSERT OR REPLACE INTO UserPrefs (\"Key\", Value, IsSynced) VALUES (?, ?, ?)",
                  {key, value, isSynced ? 1 : 0});
}

void UserDataService::markUserPrefAsSynced(const std::string& key) {
  db_.exec("UPDATE UserPrefs SET IsSynced = 1 WHERE \"Key\" = ?", {key});
}

void UserDataService::markUserAsSynced(int64_t userId) {
  db_.exec("UPDATE \"User\" SET IsSynced = 1 WHERE UserId = ?", {userId});
}

// Music is on until a preference says otherwise; any stored value but "1" turns it off.
bool UserDataService::isMusicAllowed() {
  auto p = getUserPref(childKey(prefs.music, currentUser_.userId));
  return !p || p->value == "1";
}

// The presence of the key decides; its value is not looked at.
bool UserDataService::hasUserAgreedToAds() { return getUserPref(prefs.agreedToAds).has_value(); }

// The opposite default to music: without a stored "1", easy mode is off.
bool UserDataService::isEasyModeEnabled() {
  auto p = getUserPref(childKey(prefs.easyMode, currentUser_.userId));
  return p && p->value == "1";
}

bool UserDataService::canAccessContent() {
  const bool online = links_.online();
  // The pack is asked about only when offline, as its state makes no difference online. An unset
  // link counts as an incomplete pack.
  const bool packDone = !online && links_.offlinePackComplete && links_.offlinePackComplete();
  return canAccessContent(online, links_.pro(), packDone);
}
