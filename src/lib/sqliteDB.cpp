/*
 * Wraps an SQLite connection: it opens files for reading or writing, runs statements with bound
 * values and gives rows back as copies that outlive the statement. exec and query both go through
 * prepare, which keeps compiled statements by their text, and bind, then step the statement and
 * reset it before they return. Statements need a successful open first, and close drops the cached
 * ones with the connection. Connections are opened without SQLite's mutex, so two threads must not
 * use one Database at the same time.
 */
#include "lib/sqliteDB.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace db {

namespace {

// Whole-text number parse; white space around it is allowed. "inf" and
// "nan" are words to SQLite, not numbers, and read as none here too.
std::optional<double> parseNumber(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  if (b == e) return std::nullopt;
  double d = 0;
  auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e, d);
  // The number must reach the end of the trimmed text: " 12 " gives 12, "12a" gives nothing.
  // "1e999" comes back from from_chars as out of range.
  if (ec != std::errc() || ptr != s.data() + e || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The statement's words, numbers and punctuation, without literals and comments.
std::vector<std::string> tokens(std::string_view sql) {
  std::vector<std::string> out;
  size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == close) {
          // A doubled quote does not end the text, so 'it''s' is one literal. Names in square
          // brackets have no such escape and end at the first "]".
          if (close != ']' && j + 1 < n && sql[j + 1] == close) {
            j += 2;  // doubled quote inside the literal
            continue;
          }
          break;
        }
        ++j;
      }
      out.push_back(c == '\'' ? "'literal'" : "\"name\"");
      // A quote that is never closed swallows the rest of the statement.
      i = j < n ? j + 1 : n;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
      size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '.')) ++j;
      out.push_back(upper(sql.substr(i, j - i)));
      i = j;
    } else {
      out.emplace_back(1, c);
      ++i;
    }
  }
  while (!out.empty() && out.back() == ";") out.pop_back();
  return out;
}

// Tokens may hold letters and dots, so "1.5" or "K" is refused here.
bool isWholeNumber(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A real as a whole number, truncated toward zero; nothing for NaN or for a
// value outside int64 (the cast would be undefined there).
std::optional<int64_t> wholeNumber(double d) {
  // 2^63 is exact as a double: [-2^63, 2^63) is what fits.
  constexpr double limit = 9223372036854775808.0;
  // Written as a negated range test because every comparison with NaN is false, which sends NaN to
  // the refusal too. -2^63 fits and is accepted, 2^63 is not.
  if (!(d >= -limit && d < limit)) return std::nullopt;
  return static_cast<int64_t>(d);
}

}  // namespace

std::optional<int64_t> Row::integer(const std::string& col) const {
  auto it = values_.find(col);
  if (it == values_.end()) return std::nullopt;
  if (auto* i = std::get_if<int64_t>(&it->second)) return *i;
  if (auto* d = std::get_if<double>(&it->second)) return wholeNumber(*d);
  if (auto d = parseNumber(std::get<std::string>(it->second))) return wholeNumber(*d);
  return std::nullopt;
}

std::optional<double> Row::real(const std::string& col) const {
  auto it = values_.find(col);
  if (it == values_.end()) return std::nullopt;
  if (auto* i = std::get_if<int64_t>(&it->second)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&it->second)) return *d;
  return parseNumber(std::get<std::string>(it->second));
}

std::optional<std::string> Row::text(const std::string& col) const {
  auto it = values_.find(col);
  if (it == values_.end()) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  if (auto* i = std::get_if<int64_t>(&it->second)) return std::to_string(*i);
  char buf[32];
  // Fifteen significant digits keep 0.1 as "0.1", where seventeen would show the binary rounding.
  // A whole real loses its point: 2.0 becomes "2".
  std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(it->second));
  return std::string(buf);
}

void Row::set(const std::string& col, Value v) {
  // Empty text is stored as no value, so readers see it just like NULL. Setting an empty text also
  // removes what the column held before.
  if (auto* s = std::get_if<std::string>(&v); s && s->empty()) {
    values_.erase(col);
    return;
  }
  values_[col] = std::move(v);
}

std::string placeholders(size_t n) {
  // An IN list of no values still has to parse: IN (NULL) matches no row. NOT IN (NULL) is never
  // true either. The text then has no "?", which agrees with bind being given no values.
  if (n == 0) return "NULL";
  std::string s = "?";
  for (size_t i = 1; i < n; ++i) s += ", ?";
  return s;
}

// Looks at the last tokens only, so a LIMIT 1 inside a closing subquery does not count: there the
// last token is ")". A form it does not know, such as OFFSET :k, gives false, and query then
// simply steps to the end.
bool limitsToOneRow(std::string_view sql) {
  auto t = tokens(sql);
  size_t n = t.size();
  if (n >= 2 && t[n - 2] == "LIMIT" && t[n - 1] == "1") return true;
  // LIMIT 1 OFFSET k
  if (n >= 4 && t[n - 4] == "LIMIT" && t[n - 3] == "1" && t[n - 2] == "OFFSET" &&
      (isWholeNumber(t[n - 1]) || t[n - 1] == "?"))
    return true;
  return false;
}

std::string utcDateTime(int64_t utcMs) {
  // Rounds down to the whole second before 1970 as well: -1 ms gives second -1, 23:59:59 on 31
  // December 1969. Plain division would give 0, the first second of 1970.
  int64_t secs = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

Database::~Database() { close(); }

namespace {

// Failures that say nothing about the file's content.
bool isAccessProblem(int code) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff
  // is 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
      return true;
    default:
      return false;
  }
}

// Whether the database's write-ahead log holds transactions not yet in the file.
bool walHoldsData(const std::string& path) {
  struct stat st {};
  // Size alone decides: a log that is missing or empty holds nothing, and any other is taken to
  // hold data, even if it was already copied into the file.
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The file as a read-only, lock-free URI: nothing is made beside it.
std::string immutableUri(const std::string& path) {
  // A "?" or "#" in the path would end the file name in a URI, so such bytes are escaped: "/a
  // b?.db" becomes "file:/a%20b%3F.db" before the parameters are added.
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri + "?mode=ro&immutable=1";
}

// A connection whose schema has been read (opening is lazy in SQLite, so a
// file that is no database is found here and not at the first query), or
// nothing with SQLite's extended code and words.
sqlite3* openAndRead(const std::string& name, int flags, int& code, std::string& error) {
  sqlite3* handle = nullptr;
  code = sqlite3_open_v2(name.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(handle, 1);
    code = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return handle;
  }
  // SQLite mostly hands back a handle even when opening fails, and the message belongs to it. The
  // words and the code are therefore taken before the handle is closed.
  error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
  if (handle) code = sqlite3_extended_errcode(handle);
  sqlite3_close_v2(handle);
  return nullptr;
}

// As openAndRead, read-only; a database that cannot be read for want of
// writes beside it is read as an immutable file when no log is lost by that
// (said on the console when `say`).
sqlite3* openForReading(const std::string& path, int& code, std::string& error, bool say) {
  sqlite3* handle = openAndRead(path, SQLITE_OPEN_READONLY, code, error);
  // An immutable file is read without its log. With data waiting there, the fallback would quietly
  // show older content, so the first failure stands instead.
  if (handle || !isAccessProblem(code) || walHoldsData(path)) return handle;
  int code2 = 0;
  std::string error2;
  handle = openAndRead(immutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, code2, error2);
  if (handle) {
    if (say)
      std::fprintf(stderr, "[db] %s is read as it is, without locks (%s)\n", path.c_str(), error.c_str());
  } else if (!isAccessProblem(code2)) {
    code = code2;  // it could be read after all, and what it holds is wrong
    error = error2;
  }
  return handle;
}

}  // namespace

bool Database::open(const std::string& path, Mode mode) {
  // The old connection goes first, so a failed open leaves the Database closed and not on its
  // former file.
  close();
  int code = 0;
  // ReadWrite needs a file that exists; only the mode left over here may create one.
  const int writeFlags =
      mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* handle = mode == Mode::ReadOnly ? openForReading(path, code, lastError_, true)
                                           : openAndRead(path, writeFlags, code, lastError_);
  if (!handle) {
    if (isAccessProblem(code))
      std::fprintf(stderr, "[db] cannot open %s: %s\n", path.c_str(), lastError_.c_str());
    else
      std::fprintf(stderr, "[db] %s is not a readable database: %s\n", path.c_str(), lastError_.c_str());
    return false;
  }
  db_ = handle;
  path_ = path;
  sawDamage_ = false;
  // A statement that meets another connection's lock is retried for up to two seconds before it
  // fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  return true;
}

void Database::close() {
  // Statements are finalized before the connection is closed: with close_v2, one left over would
  // keep the connection alive behind the scenes.
  for (auto& [sql, st] : cache_) sqlite3_finalize(st);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// SQLite keeps only the outcome of the latest call on a connection, so this has to run before the
// next one, the reset included.
void Database::fail(std::string_view what, std::string_view sql) {
  lastError_ = db_ ? sqlite3_errmsg(db_) : "the database is not open";
  const int code = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_OK;
  // Stays set through later successes, until another open succeeds.
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) sawDamage_ = true;
  std::fprintf(stderr, "[db] %.*s failed: %s (in: %.*s)\n", static_cast<int>(what.size()), what.data(),
               lastError_.c_str(), static_cast<int>(sql.size()), sql.data());
}

sqlite3_stmt* Database::prepare(std::string_view sql) {
  if (!db_) {
    fail("statement", sql);
    return nullptr;
  }
  if (auto it = cache_.find(sql); it != cache_.end()) {
    // A statement has to be reset before it takes new values, and a reset alone keeps the old
    // ones, so both calls are needed.
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) !=
      SQLITE_OK) {
    fail("prepare", sql);
    return nullptr;
  }
  if (!st) {  // only white space or a comment
    lastError_ = "empty statement";
    return nullptr;
  }
  for (const char* p = tail; p && *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
      // The statement is compiled but not yet in the cache, so nothing else would finalize it.
      sqlite3_finalize(st);
      lastError_ = "more than one statement";
      std::fprintf(stderr, "[db] refused: more than one statement (in: %.*s)\n", static_cast<int>(sql.size()),
                   sql.data());
      return nullptr;
    }
  // Statements built for a number of values (a multi-row insert per answer
  // count) would grow the cache without end; past its bound it starts afresh.
  // Only the statement being prepared is in use here, so dropping the others is safe.
  if (cache_.size() >= maxCachedStatements) {
    for (auto& [text, cached] : cache_) sqlite3_finalize(cached);
    cache_.clear();
  }
  // The key is a copy, since the caller's text may be gone by the next lookup.
  cache_.emplace(std::string(sql), st);
  return st;
}

bool Database::bind(sqlite3_stmt* st, const Params& params) {
  int expected = sqlite3_bind_parameter_count(st);
  // SQLite reads a parameter without a value as NULL and says nothing, so a wrong count is refused
  // before the statement runs.
  if (expected != static_cast<int>(params.size())) {
    lastError_ = "the statement takes " + std::to_string(expected) + " values, " + std::to_string(params.size()) +
                 " were given";
    std::fprintf(stderr, "[db] %s (in: %s)\n", lastError_.c_str(), sqlite3_sql(st));
    return false;
  }
  for (int i = 0; i < expected; ++i) {
    const auto& v = params[i].variant();
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v))
      rc = sqlite3_bind_null(st, i + 1);
    else if (auto* n = std::get_if<int64_t>(&v))
      rc = sqlite3_bind_int64(st, i + 1, *n);
    else if (auto* d = std::get_if<double>(&v))
      rc = sqlite3_bind_double(st, i + 1, *d);
    else {
      const auto& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite take its own copy. The statement stays in the cache longer
      // than the caller's values live.
      rc = sqlite3_bind_text(st, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
      fail("bind", sqlite3_sql(st));
      return false;
    }
  }
  return true;
}

bool Database::exec(std::string_view sql, const Params& params) {
  sqlite3_stmt* st = prepare(sql);
  if (!st || !bind(st, params)) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  bool ok = rc == SQLITE_DONE;
  if (!ok) fail("statement", sql);
  sqlite3_reset(st);
  return ok;
}

bool Database::execScript(std::string_view sql) {
  if (!db_) {
    fail("script", "");
    return false;
  }
  // sqlite3_exec needs text that ends in NUL, which a string_view does not promise. The script
  // gets no transaction of its own: statements before the failing one keep their effect unless the
  // caller wraps the call in one.
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    lastError_ = err ? err : "unknown error";
    std::fprintf(stderr, "[db] script failed: %s\n", lastError_.c_str());
    sqlite3_free(err);
    return false;
  }
  return true;
}

// A failure gives no rows, just as an empty result does. When two columns share a name, the later
// value replaces the earlier one, so such columns need aliases.
Rows Database::query(std::string_view sql, const Params& params) {
  Rows rows;
  sqlite3_stmt* st = prepare(sql);
  if (!st || !bind(st, params)) return rows;
  const bool one = limitsToOneRow(sql);
  const int cols = sqlite3_column_count(st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < cols; ++c) {
      const char* name = sqlite3_column_name(st, c);
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          row.set(name, static_cast<int64_t>(sqlite3_column_int64(st, c)));
          break;
        case SQLITE_FLOAT:
          row.set(name, sqlite3_column_double(st, c));
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          // The pointer may be null for a value of length zero. The length is passed along, so
          // bytes after a NUL inside the value are kept.
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(st, c));
          int len = sqlite3_column_bytes(st, c);
          row.set(name, std::string(p ? p : "", p ? len : 0));
          break;
        }
        default:  // NULL stays absent
          break;
      }
    }
    rows.push_back(std::move(row));
    if (one) break;
  }
  // After the early stop above, rc is still SQLITE_ROW, which is a success here.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    fail("query", sql);
    // Rows read before the error are dropped, so a part is not taken for the whole.
    rows.clear();
  }
  // A statement stopped at its first row is still running and would hold its read lock until
  // reset.
  sqlite3_reset(st);
  return rows;
}

// Only the first row is used, but without LIMIT 1 at its end the statement is still read in full.
std::optional<Row> Database::queryOne(std::string_view sql, const Params& params) {
  Rows rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Runs body and commits when it returns true; false or an exception undoes its writes, and the
// exception goes on to the caller. Calls may nest: the outermost is a real transaction, those
// inside are savepoints nested1, nested2 and so on, and their writes last only if the outermost
// commits.
bool Database::transaction(const std::function<bool()>& body) {
  if (!db_) {
    fail("transaction", "");
    return false;
  }
  if (!sqlite3_get_autocommit(db_)) {
    // Inside a running transaction: a savepoint, so a failing inner body undoes
    // its own writes and fails, and the outer body can tell.
    const std::string name = "nested" + std::to_string(++savepointDepth_);
    auto leave = [&](bool commit) {
      bool done = commit && exec("RELEASE " + name);
      if (!done) {
        // ROLLBACK TO undoes the writes but leaves the savepoint open, so it has to be released as
        // well. This also runs when the RELEASE of a successful body failed.
        exec("ROLLBACK TO " + name);
        exec("RELEASE " + name);
      }
      --savepointDepth_;
      return done;
    };
    if (!exec("SAVEPOINT " + name)) {
      --savepointDepth_;
      return false;
    }
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      leave(false);
      throw;
    }
    return leave(ok);
  }
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens before body has
  // run and not in its middle.
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = false;
  try {
    ok = body();
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
  if (ok && exec("COMMIT")) return true;
  // After a failed COMMIT the transaction may still be open, or SQLite may have rolled it back
  // itself. A ROLLBACK is sent only in the first case, since without a transaction it is an error.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  return false;
}

int64_t Database::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

// Asks the connection and not the mode given to open: SQLite may open a write-protected file for
// reading only although writing was asked for.
bool Database::isReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

Database::FileState Database::checkFile(const std::string& path, std::string* why, Check check) {
  int code = 0;
  std::string error;
  // Opening reads the header and the whole schema.
  sqlite3* handle = openForReading(path, code, error, false);
  FileState state = FileState::Sound;
  if (handle && check == Check::Light) {
    sqlite3_close_v2(handle);
  } else if (handle) {
    sqlite3_stmt* st = nullptr;
    code = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &st, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(st);
    if (code == SQLITE_ROW) {
      // quick_check answers with one row "ok" or with a row per problem; the first row is enough
      // to decide.
      const auto* txt = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      error = txt ? txt : "";
      if (error != "ok") state = FileState::Damaged;
    } else {
      // Taken before the finalize and close below, while the connection still holds the failure.
      error = sqlite3_errmsg(handle);
      code = sqlite3_extended_errcode(handle);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(handle);
  }
  if (code != SQLITE_ROW && code != SQLITE_OK)
    state = isAccessProblem(code) ? FileState::Unreadable : FileState::Damaged;
  // Written for a sound file too, where a full check leaves "ok" in it, so the returned state
  // decides and not whether this text is empty.
  if (why) *why = error;
  return state;
}

}  // namespace db
