/*
 * Installs the content database and answers queries on it. At start-up three version numbers
 * (installed, shipped, pending) give a list of archives to try; each is unpacked into a staging
 * folder, probed, and moved over the installed file, and the first success ends the list. Only
 * then do the background check and the opening of the database follow, so queries belong after
 * init() has called back. The getters read through one read-only connection, which an install
 * closes and reopens around the swap, dropping the cached reward catalogue with it.
 */
#include "classes/QuestionService.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/constants.h"
#include "engine/Random.h"
#include "engine/Files.h"
#include "engine/Zip.h"

namespace {

const char* sourceName(QuestionService::Source s) {
  return s == QuestionService::Source::Pending ? "the staged update" : "the shipped archive";
}

}  // namespace

// Trims white space, then checks the characters before converting, so " 12.5\n" gives 12.5 while
// "1.2.3", "7.", ".5" and "-3" all give -1. As a sign is refused, no accepted number is negative
// and -1 can only mean "no version".
double QuestionService::parseVersion(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return -1;
  size_t digits = 0, dots = 0, fractionDigits = 0;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      if (dots) ++fractionDigits;
    } else if (c == '.') {
      ++dots;
    } else {
      return -1;
    }
  }
  if (dots > 1 || digits == 0 || t.front() == '.' || (dots && fractionDigits == 0)) return -1;
  // A number too large for a double (309 digits and more) is no version.
  double v = -1;
  // from_chars takes both ends of the text, which a string_view without a closing zero needs, and
  // ignores the locale, so the decimal point is always a dot.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return -1;
  return v;
}

// A missing, oversized or unreadable file counts as -1, which is below every real version, so any
// valid number beats it.
double QuestionService::readVersionFile(const std::string& path) {
  if (!eng::files::isFile(path)) return -1;
  auto size = eng::files::size(path);
  if (!size || *size > 64) return -1;  // a version file is a short number
  auto text = eng::files::readFile(path);
  return text ? parseVersion(*text) : -1;
}

// With installed 10, shipped 12 and a usable pending 13 the plan is Pending, then Shipped. With
// pending 12 it is Shipped alone, since equal numbers never win. With nothing newer than the
// installed number the plan is empty.
std::vector<QuestionService::Source> QuestionService::installPlan(const Versions& v) {
  std::vector<Source> plan;
  if (v.pending > v.shipped && v.pending > v.installed && v.pendingArchiveUsable) plan.push_back(Source::Pending);
  // A pending number without its archive must not hold back a newer shipped
  // archive, and a failed staged install falls back to it.
  if (v.shipped > v.installed) plan.push_back(Source::Shipped);
  return plan;
}

// The keys carry no spaces or signs, the texts may: "StoryTime" stands for "Story Time". The map
// is built once, so the reference stays good.
const std::map<std::string, std::string>& QuestionService::subjects() {
  static const std::map<std::string, std::string> m = {
      {"Literacy", "Literacy"}, {"Numeracy", "Numeracy"}, {"Puzzles", "Puzzles"},     {"StoryTime", "Story Time"},
      {"Music", "Music"},       {"Drawing", "Drawing"},   {"OurWorld", "Our World"}, {"QuillPoppo", "Quill & Poppo"}};
  return m;
}

const std::map<std::string, std::string>& QuestionService::types() {
  static const std::map<std::string, std::string> m = {{"Activity", "Activity"}, {"Video", "Video"}, {"Book", "Book"}};
  return m;
}

QuestionService::QuestionService(AppContext& links) : links_(links) {}

QuestionService::~QuestionService() = default;

std::string QuestionService::installedDbPath() const { return links_.documentsPath("static.db"); }
std::string QuestionService::installedVersionPath() const {
  return links_.documentsPath("staticdb-version.txt");
}
std::string QuestionService::shippedVersionPath() const {
  return links_.resourcePath("assets/staticdb-version.txt");
}
std::string QuestionService::pendingVersionPath() const {
  return links_.documentsPath("pending/staticdb-version.txt");
}
std::string QuestionService::shippedArchivePath() const { return links_.resourcePath("static.db.zip"); }
std::string QuestionService::pendingArchivePath() const {
  return links_.documentsPath("pending/static.db.zip");
}

QuestionService::Versions QuestionService::readVersions() const {
  Versions v;
  v.installed = readVersionFile(installedVersionPath());
  v.shipped = readVersionFile(shippedVersionPath());
  v.pending = readVersionFile(pendingVersionPath());
  namespace fs = std::filesystem;
  std::error_code e1, e2;
  const std::string archive = pendingArchivePath(), version = pendingVersionPath();
  if (eng::files::isFile(archive)) {
    auto archiveTime = fs::last_write_time(archive, e1);
    // Without a version file e2 is set and the archive counts as usable, yet installPlan() still
    // passes it over because the pending number is then -1.
    auto versionTime = fs::last_write_time(version, e2);
    // The background check writes the version file first and the archive after
    // it, so an archive older than the version file belongs to an older number.
    v.pendingArchiveUsable = !e1 && (e2 || archiveTime >= versionTime);
    if (!v.pendingArchiveUsable && v.pending > v.installed)
      std::fprintf(stderr,
                   "[QuestionService] the staged content archive is older than its version file; it is not "
                   "installed\n");
  }
  return v;
}

// onDone also runs when no archive could be installed or the database did not open. With an empty
// plan all of this happens before init() returns.
void QuestionService::init(std::function<void()> onDone) {
  installNext(installPlan(readVersions()), [this, onDone = std::move(onDone)] {
    // Started after the plan has ended, so the check does not replace files in "pending" while an
    // install still reads them.
    if (backgroundCheck_) backgroundCheck_();
    connectDB();
    if (onDone) onDone();
  });
}

// Works through the plan one archive at a time: each callback carries the remaining plan and
// either ends it on success or calls this again with the rest. `then` runs once, whether something
// was installed or the plan ran out.
void QuestionService::installNext(std::vector<Source> plan, std::function<void()> then) {
  if (plan.empty()) {
    then();
    return;
  }
  Source src = plan.front();
  plan.erase(plan.begin());
  copyAssets(
      [this, plan = std::move(plan), then = std::move(then)](bool installed) mutable {
        if (installed) {
          then();
          return;
        }
        installNext(std::move(plan), std::move(then));
      },
      src == Source::Pending);
}

// Until the move near the end, each failure leaves the open database untouched. A missing archive
// is reported before this returns; the other results come from the unzip callback.
void QuestionService::copyAssets(std::function<void(bool)> onDone, bool fromPending) {
  const Source src = fromPending ? Source::Pending : Source::Shipped;
  const std::string archive = fromPending ? pendingArchivePath() : shippedArchivePath();
  const std::string versionFile = fromPending ? pendingVersionPath() : shippedVersionPath();
  const std::string staging = links_.documentsPath(".staging-static");
  auto fail = [src, onDone](const std::string& why) {
    std::fprintf(stderr, "[QuestionService] %s was not installed (%s); the installed content database stays\n",
                 sourceName(src), why.c_str());
    if (onDone) onDone(false);
  };
  if (!eng::files::isFile(archive)) {
    fail("no archive at " + archive);
    return;
  }
  // Clears what an interrupted unpacking may have left, so the check below cannot pick up an old
  // static.db.
  eng::files::remove(staging);
  eng::zip::UnzipOptions opts;
  opts.onlyEntries = {"static.db"};
  opts.maxTotalBytes = opts.maxEntryBytes = constants().limits.contentDatabase;
  opts.keepFreeBytes = constants().limits.keepFree;
  opts.minKeepFreeBytes = DownloadLimits::keepFreeSmall;
  eng::zip::unzipAsync(
      links_.eventQueue(), archive, staging, opts,
      [this, staging, versionFile, fail, onDone](bool ok, std::string error) {
        const std::string staged = staging + "/static.db";
        if (!ok) {
          eng::files::remove(staging);
          fail(error);
          return;
        }
        // Two tests: the file must be a database at all, and it must contain the table Category,
        // so a valid but unrelated database is refused too.
        bool valid = db::Database::isValidDatabaseFile(staged);
        if (valid) {
          // The probe lives only in this block and is gone before the file is moved.
          db::Database probe;
          valid = probe.open(staged, db::Database::Mode::ReadOnly) &&
                  probe
                      .queryOne(
                          "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                          "name = ? LIMIT 1",
                          {"Category"})
                      .has_value();
        }
        if (!valid) {
          eng::files::remove(staging);
          fail("the archive's static.db is not a readable content database");
          return;
        }
        // During init() the database is not open yet and init() opens it later; for an install at
        // another time the connection is restored here, on failure as well as on success.
        const bool wasOpen = db_.isOpen();
        // Closed before the move, because an open connection would go on using the old file.
        db_.close();
        // The cached items came from the old file. References handed out by inventoryCatalogue()
        // end here.
        catalogue_.reset();
        if (!eng::files::move(staged, installedDbPath())) {
          eng::files::remove(staging);
          if (wasOpen) connectDB();
          fail("static.db could not be moved into place");
          return;
        }
        eng::files::remove(staging);
        // Only now, with the new file in place, does the number change.
        if (!eng::files::copy(versionFile, installedVersionPath()))
          std::fprintf(stderr,
                       "[QuestionService] the installed version number could not be "
                       "written; the next start installs again\n");
        if (wasOpen) connectDB();
        if (onDone) onDone(true);
      },
      life_.token());
}

bool QuestionService::connectDB() {
  if (!db_.open(installedDbPath(), db::Database::Mode::ReadOnly)) {
    std::fprintf(stderr, "[QuestionService] the content database cannot be read; activities are unavailable\n");
    return false;
  }
  return true;
}

std::vector<Category> QuestionService::categories(const db::Rows& rows) {
  std::vector<Category> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(Category::fromRow(r));
  return out;
}

// A known category without questions gives an empty list, not nullopt.
std::optional<std::vector<Question>> QuestionService::getQuestions(const std::string& categoryCode) {
  auto cat = getCategory(categoryCode);
  if (!cat) return std::nullopt;
  auto rows = db_.query("SELECT * FROM Question WHERE CategoryCode = ? ORDER BY rowid", {categoryCode});
  std::vector<Question> qs;
  qs.reserve(rows.size());
  for (const auto& r : rows) qs.push_back(Question::fromRow(r));
  // Of 5 questions with orderRules 2, the first 2 stay and the other 3 are shuffled. A missing or
  // negative value becomes 0 and shuffles all; 9 becomes 5 and shuffles none. The clamp also keeps
  // the iterators below inside the list.
  const size_t keep = static_cast<size_t>(std::clamp<int64_t>(cat->orderRules.value_or(0), 0,
                                                              static_cast<int64_t>(qs.size())));
  std::vector<Question> rest(qs.begin() + keep, qs.end());
  links_.rng().shuffle(rest);
  std::copy(rest.begin(), rest.end(), qs.begin() + keep);
  return qs;
}

std::vector<Category> QuestionService::getCategories(const std::optional<std::vector<std::string>>& subjects) {
  if (!subjects || subjects->empty())
    return categories(db_.query("SELECT * FROM Category WHERE Released = 1 ORDER BY \"Order\", rowid"));
  // One bound parameter for each subject, so three subjects need three placeholders. The empty
  // list was handled above, as it would leave IN without values.
  db::Params params(subjects->begin(), subjects->end());
  return categories(db_.query("SELECT * FROM Category WHERE Released = 1 AND Subject IN (" +
                                  db::placeholders(params.size()) + ") ORDER BY \"Order\", rowid",
                              params));
}

std::optional<Category> QuestionService::getCategory(const std::string& categoryCode) {
  auto row = db_.queryOne("SELECT * FROM Category WHERE CategoryCode = ? LIMIT 1", {categoryCode});
  if (!row) return std::nullopt;
  return Category::fromRow(*row);
}

// Unlike getCategories(), the download lists do not look at Released, so unreleased rows are
// included.
std::vector<Category> QuestionService::getAllCategoriesForDownload() {
  return categories(db_.query("SELECT * FROM Category WHERE Course IN (?, ?) ORDER BY rowid", {"en_read", "en_math"}));
}

std::vector<Category> QuestionService::getAllVideosForDownload() {
  return categories(db_.query("SELECT * FROM Category WHERE Video IS NOT NULL AND Video <> '' ORDER BY rowid"));
}

std::vector<Category> QuestionService::getAllBooksForDownload() {
  return categories(db_.query("SELECT * FROM Category WHERE Course = ? ORDER BY rowid", {"en_book"}));
}

// Matches on the first letter of Template in either case; rows without a Template drop out.
std::vector<Category> QuestionService::getBasicGameCategories() {
  return categories(db_.query("SELECT * FROM Category WHERE upper(substr(Template, 1, 1)) = ? ORDER BY rowid", {"P"}));
}

std::vector<Category> QuestionService::getRacingGameCategories() {
  return categories(db_.query("SELECT * FROM Category WHERE upper(substr(Template, 1, 1)) = ? ORDER BY rowid", {"R"}));
}

// Released is not checked here either. Rows with the same "Order" keep their stored order through
// rowid.
std::vector<Category> QuestionService::getCourseCategories(const std::string& course,
                                                           const std::optional<std::string>& subject) {
  if (subject)
    return categories(db_.query("SELECT * FROM Category WHERE Course = ? AND Subject = ? ORDER BY \"Order\", rowid",
                                {course, *subject}));
  return categories(db_.query("SELECT * FROM Category WHERE Course = ? ORDER BY \"Order\", rowid", {course}));
}

// Three stars for each counted category, so 40 categories give 120. Without coalesce a NULL Course
// would make NOT IN yield NULL, and the row would be left out.
int64_t QuestionService::getTotalStars() {
  auto row = db_.queryOne(
      "SELECT count(*) AS n FROM Category WHERE Released = 1 AND coalesce(Course, '') NOT IN (?, ?, ?)",
      {"en_rew", "en_video", "en_book"});
  return 3 * (row ? row->integerOr("n", 0) : 0);
}

// Counts the same rows that getAllBooksForDownload() lists, released or not.
int64_t QuestionService::getTotalBooks() {
  auto row = db_.queryOne("SELECT count(*) AS n FROM Category WHERE Course = ?", {"en_book"});
  return row ? row->integerOr("n", 0) : 0;
}

const std::vector<Inventory>& QuestionService::inventoryCatalogue() {
  // An empty list is read again once the database is open, so a call made too early does not fix
  // the catalogue as empty. A filled one is kept until the next install resets it.
  if (!catalogue_ || (catalogue_->empty() && db_.isOpen())) {
    std::vector<Inventory> items;
    for (const auto& r : db_.query("SELECT * FROM Inventory ORDER BY rowid")) items.push_back(Inventory::fromRow(r));
    catalogue_ = std::move(items);
  }
  return *catalogue_;
}
