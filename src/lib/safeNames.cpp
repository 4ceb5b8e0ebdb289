/*
 * Checks names for use as one path segment and percent-encodes or decodes text for addresses.
 * encodePath splits at "/" and hands each piece to encodeSegment, which is percentEncode with a
 * fixed set of plain characters. Checking and encoding are separate steps: encoding leaves ".." as
 * it is, so a name still has to pass isSafeSegment.
 */
#include "lib/safeNames.h"

#include <cstdio>

namespace safeNames {

bool isSafeSegment(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    // Taken as unsigned, the bytes of non-ASCII UTF-8 letters are 0x80 and up and pass; as a
    // signed char they would be negative and fail the control character test.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::optional<std::string> checkedSegment(std::string_view name, std::string_view what) {
  if (isSafeSegment(name)) return std::string(name);
  std::string shown;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    shown += (c < 0x20 || c == 0x7f) ? '?' : ch;
  }
  std::printf("[safeNames] refused the %.*s name \"%s\": not a single safe path segment\n",
              static_cast<int>(what.size()), what.data(), shown.c_str());
  return std::nullopt;
}

std::string percentEncode(std::string_view text, std::string_view alsoPlain) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c != 0 && alsoPlain.find(ch) != std::string_view::npos);
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string decodeSegment(std::string_view segment) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(segment.size());
  for (size_t i = 0; i < segment.size(); ++i) {
    // A "%" needs two more characters: in "a%4" it is copied as it is. The output is not scanned
    // again, so "%252F" becomes "%2F" and not "/".
    const int hi = segment[i] == '%' && i + 2 < segment.size() ? hexValue(segment[i + 1]) : -1;
    const int lo = hi >= 0 ? hexValue(segment[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return out;
}
std::string encodeSegment(std::string_view segment) { return percentEncode(segment, "-._~"); }

std::string encodePath(std::string_view path) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // Empty pieces are kept: "a//b" and a leading or trailing "/" come out unchanged.
    out += encodeSegment(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

}  // namespace safeNames
