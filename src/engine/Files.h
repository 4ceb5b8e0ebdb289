#pragma once
// Plain file operations. Nothing here throws: each call says whether it worked.
// Writes, copies and moves never leave a half-written destination: the data
// goes to a temporary file beside it that is then renamed over it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::files {

bool exists(const std::string& path);
bool isFile(const std::string& path);
bool isFolder(const std::string& path);
// Size in bytes of a regular file.
std::optional<uint64_t> size(const std::string& path);

std::optional<std::string> readFile(const std::string& path);
// Replaces the file at once or not at all, through a temporary file beside it
// (every write checked, then renamed into place); the folder must exist. A
// failure prints one console line with the path and the system's message.
bool writeFile(const std::string& path, std::string_view data);
// The same, printing nothing: `error` says why it failed.
bool writeFile(const std::string& path, std::string_view data, std::string& error);

// Rename, else (another file system) a verified copy and then the source is
// deleted. Files only; an existing destination file is replaced.
bool move(const std::string& from, const std::string& to);
// The copy is read back and compared before it takes the destination's place.
bool copy(const std::string& from, const std::string& to);

// Creates the folder and any missing parent; true when it exists afterwards.
bool createFolders(const std::string& path);
// Names of the entries of a folder, sorted; nothing when it cannot be read.
std::optional<std::vector<std::string>> listFolder(const std::string& path);
// Deletes a file, or a folder with everything in it. True when the path is
// gone afterwards (also when it was never there).
bool remove(const std::string& path);

// Bytes free for this program on the file system that holds `path` (the
// nearest folder that exists); nothing when it cannot be told. Tests may put
// a query of their own in its place (nothing restores the real one).
std::optional<uint64_t> freeSpace(const std::string& path);
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::string& path)>;
void setFreeSpaceQuery(FreeSpaceQuery query);

// Writes that fail for lack of space (ENOSPC, EDQUOT) are noted here by every
// writer (files, downloads, unpacking), so a failure can name its real cause.
bool isNoSpaceError(int err);
void noteWriteError(int err);
// Whether a write failed for lack of space since the flag was last cleared.
bool noSpaceFailureSeen();
void clearNoSpaceFailure();

}  // namespace eng::files
