#pragma once
// The content database "static.db": installed at start-up from the newest good
// archive (shipped in the resource folder, or staged in "pending"), then read
// only. The archive is unpacked into a staging folder and checked before it
// takes the old file's place, and the version file is written last, so a bad
// archive leaves the installed database and its version as they were.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"
#include "engine/Lifetime.h"
#include "lib/sqliteDB.h"

class QuestionService {
 public:
  enum class Source { Pending, Shipped };
  struct Versions {
    double installed = -1, shipped = -1, pending = -1;
    // The pending archive exists and is not older than the pending version file
    // (an archive left from an earlier stage never passes for a newer number).
    bool pendingArchiveUsable = false;
  };

  // A version file's number: a decimal number with optional white space around
  // it; anything else, or no file, is -1.
  static double parseVersion(std::string_view text);
  static double readVersionFile(const std::string& path);
  // What to try, in order; the first that installs cleanly wins, none: keep the installed one.
  static std::vector<Source> installPlan(const Versions& v);

  static const std::map<std::string, std::string>& subjects();  // key -> Subject text
  static const std::map<std::string, std::string>& types();     // key -> Type text

  explicit QuestionService(DataLinks& links);
  ~QuestionService();
  QuestionService(const QuestionService&) = delete;
  QuestionService& operator=(const QuestionService&) = delete;

  // Installs, starts the background check, opens the database, then onDone().
  void init(std::function<void()> onDone);
  // The check that stages an update for the next start (filled by the network layer).
  void setBackgroundCheck(std::function<void()> check) { backgroundCheck_ = std::move(check); }
  bool connectDB();
  // Installs from one archive; onDone(true) when it was installed.
  void copyAssets(std::function<void(bool installed)> onDone, bool fromPending);
  Versions readVersions() const;

  db::Database& db() { return db_; }
  db::Rows query(std::string_view sql, const db::Params& params = {}) { return db_.query(sql, params); }

  // The category's questions in play order (the first OrderRules in stored
  // order, the rest shuffled anew), or nothing when no category has that code.
  std::optional<std::vector<Question>> getQuestions(const std::string& categoryCode);
  // Released rows of any of the subjects (all released rows for none), by Order.
  std::vector<Category> getCategories(const std::optional<std::vector<std::string>>& subjects = std::nullopt);
  std::optional<Category> getCategory(const std::string& categoryCode);
  std::vector<Category> getAllCategoriesForDownload();
  std::vector<Category> getAllVideosForDownload();
  std::vector<Category> getAllBooksForDownload();
  std::vector<Category> getBasicGameCategories();
  std::vector<Category> getRacingGameCategories();
  std::vector<Category> getCourseCategories(const std::string& course,
                                            const std::optional<std::string>& subject = std::nullopt);
  int64_t getTotalStars();
  int64_t getTotalBooks();

  // The reward catalogue (table Inventory), read once: the file never changes while it is open.
  const std::vector<Inventory>& inventoryCatalogue();

  // Paths (documents and resource folder).
  std::string installedDbPath() const;
  std::string installedVersionPath() const;
  std::string shippedVersionPath() const;
  std::string pendingVersionPath() const;
  std::string shippedArchivePath() const;
  std::string pendingArchivePath() const;

 private:
  void installNext(std::vector<Source> plan, std::function<void()> then);
  static std::vector<Category> categories(const db::Rows& rows);

  DataLinks& links_;
  db::Database db_;
  std::function<void()> backgroundCheck_;
  std::optional<std::vector<Inventory>> catalogue_;
  eng::Lifetime life_;  // last: ends first, before what its callbacks use
};
