/*
 * Unpacks, checks and writes ZIP archives through libzip. unzip works in two passes: the first
 * reads only the directory and collects the wanted entries, checking names, links, sizes and free
 * space; the second inflates each one into a side file and renames it into place. unzipAsync runs
 * the same function on a thread of its own and posts the result to the event queue, with the
 * threads kept in one shared list until they are joined. createArchive also writes to a side file
 * first, and isWholeArchive opens an archive with the same consistency flag as unzip.
 */
#include "engine/Zip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/EventQueue.h"
#include "engine/Files.h"

namespace eng::zip {

namespace fs = std::filesystem;

// Splits the name at slashes and looks at each part. For "a/b/" the parts are "a", "b" and an
// empty last one, which is allowed since it marks a folder; in "a//b" the empty part ends before
// the name does and is refused. An accepted name is not empty, which unzip relies on when it calls
// name.back().
bool isSafeEntryName(const std::string& name) {
  if (name.empty() || name.size() > 4096) return false;
  if (name.front() == '/') return false;
  if (name.find('\\') != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (part == "..") return false;
    if (part.empty() && end != name.size()) return false;  // "a//b"
    start = end + 1;
  }
  return true;
}

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};

std::string zipError(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string s = zip_error_strerror(&err);
  zip_error_fini(&err);
  return s;
}

bool isSymlink(zip_t* z, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(z, i, 0, &opsys, &attr) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  // On Unix the upper 16 bits of the attributes hold the file mode: 0xA1FF0000 shifts to 0xA1FF,
  // octal 120777, whose type bits are those of a link.
  return ((attr >> 16) & S_IFMT) == S_IFLNK;
}

std::string rootOf(const std::string& name) {
  size_t slash = name.find('/');
  return slash == std::string::npos ? name : name.substr(0, slash);
}

UnzipResult failWith(std::string msg) {
  UnzipResult r;
  r.error = std::move(msg);
  return r;
}

}  // namespace

UnzipResult unzip(const std::string& archive, const std::string& destDir, const UnzipOptions& options) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!z) return failWith("cannot open archive " + archive + ": " + zipError(code));

  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count < 0 || static_cast<uint64_t>(count) > options.maxEntries)
    return failWith("archive " + archive + " has too many entries");

  // First every name is checked, so a hostile archive writes nothing at all.
  struct Entry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    uint64_t size;
  };
  std::vector<Entry> wanted;
  uint64_t declared = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return failWith("archive " + archive + ": unreadable entry " + std::to_string(i));
    std::string name = st.name;
    // Checked before the onlyEntries filter, so a bad name refuses the archive even when that
    // entry was not asked for.
    if (!isSafeEntryName(name)) return failWith("archive " + archive + ": refused entry name \"" + name + "\"");
    if (isSymlink(z.get(), i)) return failWith("archive " + archive + ": refused symbolic link \"" + name + "\"");
    if (!options.onlyEntries.empty()) {
      // Only the named entries at the archive's root (and what lies below a named folder).
      bool hit = std::find(options.onlyEntries.begin(), options.onlyEntries.end(), name) != options.onlyEntries.end();
      std::string root = rootOf(name);
      // With "maps" in onlyEntries, "maps/a.txt" has the root "maps" and is taken; so is the
      // folder entry "maps/", though it does not equal the given name.
      bool below = root != name &&
                   std::find(options.onlyEntries.begin(), options.onlyEntries.end(), root) != options.onlyEntries.end();
      if (!hit && !below) continue;
    }
    bool folder = name.back() == '/';
    if (!folder && !(st.valid & ZIP_STAT_SIZE))
      return failWith("archive " + archive + ": entry \"" + name + "\" declares no size");
    uint64_t size = folder ? 0 : st.size;
    if (size > options.maxEntryBytes) return failWith("archive " + archive + ": entry \"" + name + "\" is too large");
    declared += size;
    // Each size has passed its own cap and the earlier sum passed the total cap, so with the
    // default caps declared stays at 12 GiB or less here and cannot wrap.
    if (declared > options.maxTotalBytes) return failWith("archive " + archive + " unpacks to too many bytes");
    wanted.push_back({i, std::move(name), folder, size});
  }
  if (!options.onlyEntries.empty()) {
    for (const auto& only : options.onlyEntries) {
      bool found = std::any_of(wanted.begin(), wanted.end(), [&](const Entry& e) {
        return e.name == only || rootOf(e.name) == only || e.name == only + "/";
      });
      if (!found) return failWith("archive " + archive + " holds no entry \"" + only + "\"");
    }
  }

  // The whole archive must fit, with room to spare, before a byte is written.
  const uint64_t margin = std::min(options.keepFreeBytes, std::max(declared, options.minKeepFreeBytes));
  if (const auto free = files::freeSpace(destDir); free && declared + margin > *free) {
    UnzipResult r =
        failWith("archive " + archive + " needs " + std::to_string(declared) + " bytes and " +
                 std::to_string(margin) + " to spare, but only " + std::to_string(*free) + " are free");
    r.noSpace = true;
    files::noteWriteError(ENOSPC);
    return r;
  }

  std::error_code ec;
  fs::create_directories(destDir, ec);
  if (!fs::is_directory(destDir)) return failWith("cannot create folder " + destDir);

  UnzipResult result;
  uint64_t total = 0;
  std::vector<char> buf(1 << 16);
  for (const auto& e : wanted) {
    fs::path target = fs::path(destDir) / e.name;
    if (e.folder) {
      fs::create_directories(target, ec);
      if (!fs::is_directory(target)) return failWith("cannot create folder " + target.string());
      result.extracted.push_back(e.name);
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (fs::is_symlink(target.parent_path()))  // never follow a link that was already there
      return failWith("refused to write through the link " + target.parent_path().string());
    const std::string part = target.string() + ".unzip-part";
    zip_file_t* zf = zip_fopen_index(z.get(), e.index, 0);
    if (!zf) return failWith("archive " + archive + ": cannot read \"" + e.name + "\": " + zip_strerror(z.get()));
    bool noSpace = false;
    // Must run right after the failed call, since zip_fclose and other calls may change errno.
    // noSpace stays true once it is set.
    auto writeError = [&] {
      noSpace = noSpace || files::isNoSpaceError(errno);
      files::noteWriteError(errno);
    };
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
      writeError();
      zip_fclose(zf);
      UnzipResult r = failWith("cannot write " + part);
      r.noSpace = noSpace;
      return r;
    }
    bool ok = true;
    std::string err;
    uint64_t written = 0;
    for (;;) {
      zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
      if (n < 0) {
        ok = false;
        // The message is copied into err here because zip_fclose below frees zf.
        err = "archive " + archive + ": damaged entry \"" + e.name + "\": " + zip_file_strerror(zf);
        break;
      }
      if (n == 0) break;
      written += static_cast<uint64_t>(n);
      total += static_cast<uint64_t>(n);
      // The declared sizes were checked against the caps and the free space,
      // so an entry stops at its own: past it, it is a bomb, whatever its CRC.
      if (written > e.size) {
        ok = false;
        err = "archive " + archive + ": entry \"" + e.name + "\" inflates past the " +
              std::to_string(e.size) + " bytes it declares";
        break;
      }
      if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
        writeError();
        ok = false;
        err = "cannot write " + part;
        break;
      }
    }
    zip_fclose(zf);
    // Buffered bytes may reach the disk only here, so a full disk can show up after every fwrite
    // has succeeded. fclose runs even after a failed flush to release the handle, and an earlier
    // error text is kept.
    const bool flushed = std::fflush(out) == 0;
    if (!flushed) writeError();
    const bool closed = std::fclose(out) == 0;
    if (!closed) writeError();
    if (!closed || !flushed) {
      if (ok) err = "cannot write " + part;
      ok = false;
    }
    if (ok && written != e.size) {
      ok = false;
      err = "archive " + archive + ": entry \"" + e.name + "\" is shorter than declared";
    }
    if (ok) {
      fs::rename(part, target, ec);
      if (ec) {
        ok = false;
        err = "cannot move " + part + " into place: " + ec.message();
      }
    }
    // Only the current side file is removed: files from earlier entries stay in place, and the
    // returned result does not list them in extracted.
    if (!ok) {
      fs::remove(part, ec);
      UnzipResult r = failWith(err);
      r.noSpace = noSpace;
      return r;
    }
    result.extracted.push_back(e.name);
  }
  result.ok = true;
  return result;
}

bool isWholeArchive(const std::string& path, std::string* why) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!z) {
    if (why) *why = zipError(code);
    return false;
  }
  // A count of zero skips the loop and counts as whole; a negative count skips it too and gives
  // false at the end, with why left as it was.
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      if (why) *why = "unreadable entry " + std::to_string(i);
      return false;
    }
  }
  return count >= 0;
}

bool createArchive(const std::string& archive, const std::vector<ArchiveEntry>& entries) {
  const std::string part = archive + ".zip-part";
  std::error_code ec;
  fs::remove(part, ec);
  int code = 0;
  zip_t* z = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    std::fprintf(stderr, "[zip] cannot create %s: %s\n", archive.c_str(), zipError(code).c_str());
    return false;
  }
  for (const auto& e : entries) {
    // The source only names the file; libzip reads it during zip_close, so the source files must
    // stay in place until then.
    zip_source_t* src = zip_source_file(z, e.sourcePath.c_str(), 0, -1);
    if (!src || zip_file_add(z, e.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      std::fprintf(stderr, "[zip] cannot add %s to %s: %s\n", e.sourcePath.c_str(), archive.c_str(),
                   zip_strerror(z));
      // zip_file_add takes over src only on success; after a failure it still belongs to this
      // function.
      if (src) zip_source_free(src);
      zip_discard(z);
      return false;
    }
  }
  if (zip_close(z) != 0) {
    std::fprintf(stderr, "[zip] cannot write %s: %s\n", archive.c_str(), zip_strerror(z));
    zip_discard(z);
    fs::remove(part, ec);
    return false;
  }
  // An archive without entries is not written by libzip at all.
  if (!fs::exists(part)) return false;
  fs::rename(part, archive, ec);
  return !ec;
}

namespace {

// Workers are joined when the next one starts and at the end of the program.
struct Workers {
  std::mutex m;
  std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> list;
  // Joins the threads whose flag is set, or with all set waits for every one. The lock is held
  // during the joins, which is possible because the workers do not take this mutex.
  void reap(bool all) {
    std::lock_guard<std::mutex> lock(m);
    for (auto it = list.begin(); it != list.end();) {
      if (all || it->second->load()) {
        if (it->first.joinable()) it->first.join();
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  ~Workers() { reap(true); }
};

Workers& workers() {
  static Workers w;
  return w;
}

}  // namespace

void unzipAsync(EventQueue& events, const std::string& archive, const std::string& destDir,
                const UnzipOptions& options, UnzipResultDone done, LifeToken owner) {
  // Has to come before the lock below is taken, since reap locks the same non-recursive mutex.
  workers().reap(false);
  events.beginWork();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // Arguments are copied because the thread outlives this call; events is held by reference and
  // must outlive the thread.
  std::thread t([&events, archive, destDir, options, done = std::move(done), owner = std::move(owner),
                 finished]() mutable {
    UnzipResult r = unzip(archive, destDir, options);
    events.post([done = std::move(done), r = std::move(r), owner = std::move(owner)]() mutable {
      if (!r.ok) std::fprintf(stderr, "[zip] %s\n", r.error.c_str());
      if (done && ownerAlive(owner)) done(r);
    });
    // Comes after the post, so the queue holds the completion before the work count falls;
    // finished is set last, leaving almost nothing for a later join to wait for.
    events.endWork();
    finished->store(true);
  });
  std::lock_guard<std::mutex> lock(workers().m);
  workers().list.emplace_back(std::move(t), finished);
}

void unzipAsync(EventQueue& events, const std::string& archive, const std::string& destDir,
                const UnzipOptions& options, UnzipDone done, LifeToken owner) {
  // The explicit UnzipResultDone picks the other overload; the wrapper passes on only ok and
  // error.
  unzipAsync(events, archive, destDir, options,
             UnzipResultDone([done = std::move(done)](const UnzipResult& r) {
               if (done) done(r.ok, r.error);
             }),
             std::move(owner));
}

}  // namespace eng::zip
