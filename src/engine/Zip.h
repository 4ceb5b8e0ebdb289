#pragma once
// The ZIP unpacker. Archives come from the resource folder and from servers,
// so every entry is checked before anything is written: absolute paths, ".."
// parts, backslashes, drive letters and symbolic links refuse the whole
// archive, as does a declared size past the caps or past the free space.
// While unpacking, an entry may not grow past the size it declares.
// Each file is written beside its place and renamed into it, so a failed
// unpacking never leaves a half-written file under the real name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Lifetime.h"

namespace eng {
class EventQueue;
}

namespace eng::zip {

struct UnzipOptions {
  // Root entries to extract ("static.db"); empty: every entry.
  std::vector<std::string> onlyEntries;
  uint64_t maxTotalBytes = 8ull << 30;  // all unpacked bytes together
  uint64_t maxEntryBytes = 4ull << 30;  // one entry
  uint64_t maxEntries = 200000;
  // Free space the unpacked files must leave on the destination's disk: as
  // much as they take, but at least the first and at most the second.
  uint64_t minKeepFreeBytes = 4ull << 20;
  uint64_t keepFreeBytes = 32ull << 20;
};

struct UnzipResult {
  bool ok = false;
  bool noSpace = false;                // failed for lack of free space
  std::string error;                   // empty when ok
  std::vector<std::string> extracted;  // entry names written, in archive order
};

// Unpacks on the calling thread (tools, tests, and the worker below).
UnzipResult unzip(const std::string& archive, const std::string& destDir, const UnzipOptions& options = {});

// Unpacks on a thread of its own; `done` runs on the event thread (posted to
// `events`) with the outcome. The queue counts the work as in flight meanwhile.
using UnzipDone = std::function<void(bool ok, std::string error)>;
// With an owner, `done` is dropped once the owner is gone.
void unzipAsync(EventQueue& events, const std::string& archive, const std::string& destDir,
                const UnzipOptions& options, UnzipDone done, LifeToken owner = {});
// The same, handing over the whole result.
using UnzipResultDone = std::function<void(const UnzipResult& result)>;
void unzipAsync(EventQueue& events, const std::string& archive, const std::string& destDir,
                const UnzipOptions& options, UnzipResultDone done, LifeToken owner = {});

// Writes a new archive (replacing `archive`) holding each source file under
// its entry name. For tools and tests; false with a console message on failure.
struct ArchiveEntry {
  std::string name;        // path inside the archive
  std::string sourcePath;  // file to store
};
bool createArchive(const std::string& archive, const std::vector<ArchiveEntry>& entries);

// Whether the file is a whole archive: its central directory is there and
// agrees with the entries (a download cut short fails this). `why` says what
// is wrong otherwise. Reads only the directory, not the entries' data.
bool isWholeArchive(const std::string& path, std::string* why = nullptr);

// Whether an entry name may be written below a destination folder.
bool isSafeEntryName(const std::string& name);

}  // namespace eng::zip
