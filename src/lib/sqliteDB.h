#pragma once
// A thin layer over SQLite. Every value goes into a statement as a bound
// parameter, never into its text; lists for IN clauses get a generated list of
// "?" (placeholders). Rows come back keyed by column name, and a column that
// is NULL or holds "" is left out of its row, so readers test for absence.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// A stored value that is present: an integer, a real or a text.
using Value = std::variant<int64_t, double, std::string>;

// A value to bind. Nothing (std::nullopt, an empty optional) binds NULL.
class Param {
 public:
  using Variant = std::variant<std::monostate, int64_t, double, std::string>;
  Param() = default;
  Param(std::nullopt_t) {}
  template <class N, std::enable_if_t<std::is_integral_v<N>, int> = 0>
  Param(N n) : v_(static_cast<int64_t>(n)) {}
  Param(double d) : v_(d) {}
  Param(float f) : v_(static_cast<double>(f)) {}
  Param(std::string s) : v_(std::move(s)) {}
  Param(std::string_view s) : v_(std::string(s)) {}
  Param(const char* s) : v_(s ? Variant(std::string(s)) : Variant()) {}
  template <class T>
  Param(const std::optional<T>& o) {
    if (o) *this = Param(*o);
  }
  const Variant& variant() const { return v_; }

 private:
  Variant v_;
};
using Params = std::vector<Param>;

// One result row. Numbers stored in a text column read as numbers only when
// the whole text is a number; texts never silently become 0.
class Row {
 public:
  bool has(const std::string& col) const { return values_.count(col) != 0; }
  // A real is truncated toward zero; one outside int64 (or NaN) reads as nothing.
  std::optional<int64_t> integer(const std::string& col) const;
  std::optional<double> real(const std::string& col) const;
  std::optional<std::string> text(const std::string& col) const;  // numbers as their decimal text
  int64_t integerOr(const std::string& col, int64_t def) const { return integer(col).value_or(def); }
  double realOr(const std::string& col, double def) const { return real(col).value_or(def); }
  std::string textOr(const std::string& col, const std::string& def = "") const { return text(col).value_or(def); }

  // "" is stored as absence, like a NULL column.
  void set(const std::string& col, Value v);
  const std::map<std::string, Value>& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  bool operator==(const Row&) const = default;

 private:
  std::map<std::string, Value> values_;
};
using Rows = std::vector<Row>;

// "?, ?, ?" for an IN list of n values; "NULL" for none, so "IN (NULL)" matches nothing.
std::string placeholders(size_t n);
// Whether the statement ends with the clause LIMIT 1 (any letter case, maybe
// followed by OFFSET): such a statement answers one row or nothing. "LIMIT 10"
// and a "limit 1" inside a text or a name do not count.
bool limitsToOneRow(std::string_view sql);
// "YYYY-MM-DD HH:MM:SS" in UTC, the form SQLite's datetime() writes.
std::string utcDateTime(int64_t utcMs);

class Database {
 public:
  enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // False (with a console message) when the file cannot be opened as a
  // database. ReadOnly also reads a database whose folder takes no writes
  // (a WAL database needs its shared-memory file made beside it) as long as
  // no write-ahead log holds data, without locks.
  bool open(const std::string& path, Mode mode);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // One statement with bound values; false (and a console message) on failure.
  bool exec(std::string_view sql, const Params& params = {});
  // Several statements without values (schema scripts).
  bool execScript(std::string_view sql);
  // Every row in the order the database gives them; at most the first row when
  // the statement ends with LIMIT 1. Empty on failure (with a console message).
  Rows query(std::string_view sql, const Params& params = {});
  // The first row or nothing.
  std::optional<Row> queryOne(std::string_view sql, const Params& params = {});
  // Runs `body` in one transaction: committed when it answers true, rolled back
  // otherwise. Inside a running transaction the body runs in a savepoint: its
  // writes are undone when it answers false (or throws), and so is the answer.
  bool transaction(const std::function<bool()>& body);

  // Prepared statements kept for reuse.
  static constexpr size_t maxCachedStatements = 64;
  size_t cachedStatements() const { return cache_.size(); }

  int64_t lastInsertRowId() const;
  int changes() const;
  const std::string& lastError() const { return lastError_; }
  // Whether a statement since the open found the file damaged.
  bool sawDamage() const { return sawDamage_; }
  // Open, but every write is refused (the file or its folder takes none).
  bool isReadOnly() const;

  // What a look at a database file finds: sound (it opens and passes the
  // check), damaged (it is no SQLite file, or fails the check), or unreadable
  // here, which proves nothing about the file: it is missing, access is
  // denied, it is locked, or the disk failed. `why` gets SQLite's words.
  // The light check reads the header and the schema only; the full one also
  // runs SQLite's quick check over every page, which takes time in
  // proportion to the file.
  enum class FileState { Sound, Damaged, Unreadable };
  enum class Check { Light, Full };
  static FileState checkFile(const std::string& path, std::string* why = nullptr, Check check = Check::Full);
  static bool isValidDatabaseFile(const std::string& path) { return checkFile(path) == FileState::Sound; }

 private:
  sqlite3_stmt* prepare(std::string_view sql);
  bool bind(sqlite3_stmt* st, const Params& params);
  void fail(std::string_view what, std::string_view sql);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string lastError_;
  bool sawDamage_ = false;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
  int savepointDepth_ = 0;
};

}  // namespace db
