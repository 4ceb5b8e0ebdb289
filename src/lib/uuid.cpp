/*
 * Draws sixteen random bytes, forces the version and variant bits, and writes upper-case hex pairs
 * with dashes after bytes 4, 6, 8 and 10.
 */
#include "lib/uuid.h"

namespace utils {

std::string uuid4(eng::Random& random) {
  static const char* hex = "0123456789ABCDEF";
  unsigned char b[16];
  for (auto& byte : b) byte = static_cast<unsigned char>(random.range(0, 255));
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  // Leaves 0x80 to 0xBF, so 0xFF becomes 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 0x0f];
  }
  return s;
}

}  // namespace utils
