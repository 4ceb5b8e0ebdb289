/*
 * Does file work through temporary files and renames, and reports failure by return value. A write
 * goes to a uniquely named file beside the destination with every stdio step checked, and a rename
 * then puts it in place, so a reader finds the old content or the new one. A copy is compared byte
 * for byte with its source before the same kind of rename, and a move falls back to that copy
 * between file systems. One process-wide flag remembers that a noted write error meant lack of
 * space, until it is cleared.
 */
#include "engine/Files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace eng::files {
namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A name beside the destination, unique within this process and others.
std::string tempBeside(const std::string& path) {
  // For process 412, "save.txt" gives "save.txt.tmp-412-0", then "save.txt.tmp-412-1". The atomic
  // counter keeps two threads writing the same path apart, and staying in the same folder keeps
  // the later rename within one file system.
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// 0, or the system's error number of the first step that failed.
int writeAll(const std::string& path, const char* data, size_t len) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    const int err = errno;
    noteWriteError(err);
    return err;
  }
  int err = 0;
  // A short write with errno at 0 would read as success to the caller, so EIO stands in for it.
  if (len != 0 && std::fwrite(data, 1, len, f) != len) err = errno ? errno : EIO;
  // fwrite may only fill the stdio buffer, so a full disk can first show at the flush or the
  // close. The close runs after a failed step too, to free the stream, and the first error is the
  // one returned.
  if (std::fflush(f) != 0 && !err) err = errno;
  if (std::fclose(f) != 0 && !err) err = errno;
  if (err) noteWriteError(err);
  return err;
}

// Set by noteWriteError from whichever thread failed, hence atomic; it stays true until
// clearNoSpaceFailure.
std::atomic<bool> noSpaceSeen{false};

FreeSpaceQuery& freeSpaceQuery() {
  static FreeSpaceQuery q;
  return q;
}

// Puts a finished temporary file in the destination's place.
bool commit(const std::string& tmp, const std::string& dest) {
  std::error_code ec;
  if (fs::is_directory(dest, ec)) {  // rename would fail anyway; say why
    std::fprintf(stderr, "[files] '%s' is a folder\n", dest.c_str());
    // The temporary file is deleted on each failed path, so none is left beside the destination.
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, dest, ec);
  if (ec) {
    std::fprintf(stderr, "[files] cannot replace '%s': %s\n", dest.c_str(), ec.message().c_str());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool sameContent(const std::string& a, const std::string& b) {
  FilePtr fa(std::fopen(a.c_str(), "rb")), fb(std::fopen(b.c_str(), "rb"));
  if (!fa || !fb) return false;
  char ba[65536], bb[65536];
  for (;;) {
    // Both files are read in equal blocks, so the first difference in length or bytes ends the
    // comparison. A block shorter than the buffer means the end or an error; only a true end of
    // both files counts as equal.
    size_t na = std::fread(ba, 1, sizeof ba, fa.get());
    size_t nb = std::fread(bb, 1, sizeof bb, fb.get());
    if (na != nb || std::memcmp(ba, bb, na) != 0) return false;
    if (na < sizeof ba)
      return !std::ferror(fa.get()) && !std::ferror(fb.get()) && std::feof(fa.get()) && std::feof(fb.get());
  }
}

}  // namespace

bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::optional<uint64_t> size(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(n);
}

std::optional<std::string> readFile(const std::string& path) {
  // fopen can open a folder for reading on Linux and only the read then fails, so folders are
  // turned away first.
  if (isFolder(path)) return std::nullopt;
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  // A read error ends the loop just as the end of the file does; ferror tells a cut-short result
  // from a whole one.
  if (std::ferror(f.get())) return std::nullopt;
  return out;
}

bool writeFile(const std::string& path, std::string_view data, std::string& error) {
  if (path.empty()) {
    error = "no path";
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "'" + path + "' is a folder";
    return false;
  }
  const std::string tmp = tempBeside(path);
  // Nothing has touched the destination up to here, so a failed write leaves the old file as it
  // was.
  if (const int err = writeAll(tmp, data.data(), data.size())) {
    error = std::strerror(err);
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    error = ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, std::string_view data) {
  std::string why;
  if (writeFile(path, data, why)) return true;
  std::fprintf(stderr, "[files] cannot write '%s': %s\n", path.c_str(), why.c_str());
  return false;
}

bool copy(const std::string& from, const std::string& to) {
  if (!isFile(from) || to.empty()) return false;
  std::string tmp = tempBeside(to);
  std::error_code ec;
  // The temporary name holds the copy until it is proved equal to the source; a failed copy or a
  // difference deletes it and leaves the destination alone.
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) noteWriteError(ec.value());
  if (ec || !sameContent(from, tmp)) {
    std::fprintf(stderr, "[files] cannot copy '%s' to '%s'%s%s\n", from.c_str(), to.c_str(), ec ? ": " : "",
                 ec ? ec.message().c_str() : "");
    fs::remove(tmp, ec);
    return false;
  }
  return commit(tmp, to);
}

bool move(const std::string& from, const std::string& to) {
  if (!isFile(from) || to.empty()) return false;
  if (isFolder(to)) {
    std::fprintf(stderr, "[files] '%s' is a folder\n", to.c_str());
    return false;
  }
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // rename cannot cross file systems, and only that error is worth a copy; other errors would meet
  // the copy too or hide the real cause.
  if (ec != std::errc::cross_device_link) {
    std::fprintf(stderr, "[files] cannot move '%s' to '%s': %s\n", from.c_str(), to.c_str(),
                 ec.message().c_str());
    return false;
  }
  // The source is deleted only after the copy has taken its place, so a failure in between leaves
  // at least one whole file. A source that cannot be deleted still counts as moved.
  if (!copy(from, to)) return false;
  fs::remove(from, ec);
  if (ec)
    std::fprintf(stderr, "[files] moved '%s' but cannot delete it: %s\n", from.c_str(), ec.message().c_str());
  return true;
}

bool createFolders(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // The answer comes from the folder itself, not from the error code, so a folder that was already
  // there counts as success.
  return isFolder(path);
}

std::optional<std::vector<std::string>> listFolder(const std::string& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  // An increment that fails turns the iterator into the end one, which leaves the loop without
  // passing the check inside it.
  if (ec) return std::nullopt;
  std::sort(names.begin(), names.end());
  return names;
}

bool remove(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) std::fprintf(stderr, "[files] cannot delete '%s': %s\n", path.c_str(), ec.message().c_str());
  // symlink_status looks at the link itself, so a link whose target is missing still counts as
  // present.
  return !fs::exists(fs::symlink_status(path, ec));
}

std::optional<uint64_t> freeSpace(const std::string& path) {
  // A query that was set answers alone; an empty one brings the real file system back into use.
  if (freeSpaceQuery()) return freeSpaceQuery()(path);
  // The folder may not exist yet: ask the nearest one that does.
  fs::path p = path.empty() ? fs::path(".") : fs::path(path);
  std::error_code ec;
  while (!p.empty() && !fs::exists(p, ec)) p = p.parent_path();
  if (p.empty()) p = ".";
  const fs::space_info info = fs::space(p, ec);
  if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<uint64_t>(info.available);
}

void setFreeSpaceQuery(FreeSpaceQuery query) { freeSpaceQuery() = std::move(query); }

bool isNoSpaceError(int err) { return err == ENOSPC || err == EDQUOT; }

void noteWriteError(int err) {
  if (isNoSpaceError(err)) noSpaceSeen.store(true);
}

bool noSpaceFailureSeen() { return noSpaceSeen.load(); }

void clearNoSpaceFailure() { noSpaceSeen.store(false); }

}  // namespace eng::files
