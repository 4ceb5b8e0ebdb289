#pragma once
// Whether a downloaded file is whole, told from its own bytes. A body that
// arrives without a length and without chunking ends where the connection
// ends, so a cut answer looks complete to HTTP; only the file's own form can
// tell. Pictures (JPEG, PNG) and sounds (MP3) are walked to their end marker
// or last frame, archives have their central directory, JSON must parse.
#include <optional>
#include <string>

namespace eng::wholeFile {

// true: whole; false: cut short or not of its kind (`why` says how); nothing:
// this kind of file cannot tell its own end. The kind is the extension of
// `namedAs` (a temporary file takes its target's), else of `path`.
std::optional<bool> check(const std::string& path, std::string* why = nullptr,
                          const std::string& namedAs = {});
// Whether files named like this can tell their own end.
bool tellsItsEnd(const std::string& name);

// The same for bytes in memory, by the kind's extension (".jpg", ".mp3", ...).
std::optional<bool> checkBytes(const std::string& bytes, const std::string& extension,
                               std::string* why = nullptr);

}  // namespace eng::wholeFile
