#pragma once
// Names that come from a server or from the content database and become part
// of a path or an address. A name is used only when it is one path segment,
// and every address segment is URL-encoded, so no name can climb out of its
// folder or change the address it is put into.
#include <optional>
#include <string>
#include <string_view>

namespace safeNames {

// True for a non-empty name without "/", "\", "..", NUL or other control
// characters, and not ".".
bool isSafeSegment(std::string_view name);
// The name when it is safe; otherwise nothing, with a console line naming
// what it was for (`what`).
std::optional<std::string> checkedSegment(std::string_view name, std::string_view what);
// RFC 3986: every byte but letters, digits and "-._~" as "%XX".
std::string encodeSegment(std::string_view segment);
// The reverse of encodeSegment: each "%XX" as its byte; a "%" without two
// hex digits stays as it is.
std::string decodeSegment(std::string_view segment);
// Every byte but ASCII letters, digits and those in `alsoPlain` as "%" and two upper-case hex digits.
std::string percentEncode(std::string_view text, std::string_view alsoPlain = {});
// Encodes each "/"-separated segment of a relative address path.
std::string encodePath(std::string_view path);

}  // namespace safeNames
