/*
 * Judges from a file's own bytes whether it is whole. check takes the kind from the lower-cased
 * extension, hands a .zip path to the zip code, and otherwise reads the file into memory for
 * checkBytes, which picks the format check. A failed check returns false and gives its reason in
 * why. An empty optional means the kind is not known here, so a caller must look at both layers:
 * an optional holding false still tests as true in an if.
 */
#include "engine/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Zip.h"

namespace eng::wholeFile {

namespace {

// Returns false in every case, so a check can end with it; a null why is allowed.
bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

uint32_t be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

bool wholeJpeg(const std::string& b, std::string* why) {
  // The size test comes first because the last two bytes are read below. Only the two outer
  // markers are compared, so bytes after the end marker also fail the file.
  if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return fail(why, "not a JPEG picture");
  if (uint8_t(b[b.size() - 2]) != 0xFF || uint8_t(b[b.size() - 1]) != 0xD9)
    return fail(why, "the JPEG picture has no end marker");
  return true;
}

// Chunk by chunk to IEND, which must close the file.
bool wholePng(const std::string& b, std::string* why) {
  static const char sig[] = "\x89PNG\r\n\x1a\n";
  if (b.size() < 8 || b.compare(0, 8, sig, 8) != 0) return fail(why, "not a PNG picture");
  size_t at = 8;
  while (at + 12 <= b.size()) {
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 + len; in 64
    // bits the sum cannot wrap. An empty IEND at offset 33 gives next = 45, which must be the file
    // size.
    const uint64_t len = be32(b, at);
    const std::string type = b.substr(at + 4, 4);
    const uint64_t next = at + 12 + len;
    if (next > b.size()) break;
    if (type == "IEND") return next == b.size() ? true : fail(why, "the PNG picture goes on past its end");
    at = static_cast<size_t>(next);
  }
  return fail(why, "the PNG picture stops before its end");
}

// Length of the MPEG audio frame whose header starts at `at`; 0 when it is none
// (or free-format, whose length only the next frame could tell).
size_t mpegFrameLength(const std::string& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  const uint32_t h = be32(b, at);
  if ((h >> 21) != 0x7FF) return 0;
  const int version = (h >> 19) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layer = (h >> 17) & 3;    // 1: III, 2: II, 3: I
  const int rateIndex = (h >> 12) & 15, srIndex = (h >> 10) & 3, padding = (h >> 9) & 1;
  // Besides refusing reserved values, this keeps the table lookups in range: layer 0 would give
  // row 3, and rateIndex 15 and srIndex 3 lie past the last column.
  if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) return 0;
  static const int v1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  static const int v2[3][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int rates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  const int row = 3 - layer;  // 0: I, 1: II, 2: III
  const bool mpeg1 = version == 3;
  const long kbps = mpeg1 ? v1[row][rateIndex] : v2[row][rateIndex];
  const long sr = rates[version == 3 ? 2 : version == 2 ? 1 : 0][srIndex];
  if (row == 0) return static_cast<size_t>((12 * kbps * 1000 / sr + padding) * 4);
  if (row == 2 && !mpeg1) return static_cast<size_t>(72 * kbps * 1000 / sr + padding);
  // Header 0xFFFB9000 is MPEG 1 layer III at 128 kbps and 44100 Hz: 144 * 128000 / 44100 = 417
  // bytes after integer division, 418 with the padding bit.
  return static_cast<size_t>(144 * kbps * 1000 / sr + padding);
}

// Frame after frame from the start; whole when the last frame ends the file
// (or a 128-byte ID3v1 tag does).
bool wholeMp3(const std::string& b, std::string* why) {
  size_t at = 0;
  if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {
    const auto syncsafe = [&](size_t i) { return size_t(uint8_t(b[i]) & 0x7F); };
    // The size has 7 bits per byte and leaves out the 10-byte header: 00 00 02 01 is 2 * 128 + 1 =
    // 257, so frames start at 267, or at 277 with the footer flag. A tag reaching past the file
    // skips the loop and ends as no frames.
    const size_t tag = (syncsafe(6) << 21) | (syncsafe(7) << 14) | (syncsafe(8) << 7) | syncsafe(9);
    at = 10 + tag + ((uint8_t(b[5]) & 0x10) ? 10 : 0);
  }
  size_t frames = 0;
  while (at < b.size()) {
    const size_t rest = b.size() - at;
    if (rest == 128 && b.compare(at, 3, "TAG") == 0) break;
    const size_t len = mpegFrameLength(b, at);
    if (len == 0) return fail(why, frames ? "the sound stops inside a frame" : "not an MP3 sound");
    if (len > rest) return fail(why, "the sound stops inside its last frame");
    at += len;
    ++frames;
  }
  return frames > 0 ? true : fail(why, "the sound has no frames");
}

bool wholeJson(const std::string& b, std::string* why) {
  if (!nlohmann::json::accept(b)) return fail(why, "not whole JSON");
  return true;
}

std::string extensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Must name the same extensions as the branches of checkBytes, plus .zip, which check handles by
// path.
bool knownKind(const std::string& ext) {
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".mp3" || ext == ".json" || ext == ".zip";
}

}  // namespace

bool tellsItsEnd(const std::string& name) { return knownKind(extensionOf(name)); }

std::optional<bool> checkBytes(const std::string& bytes, const std::string& extension, std::string* why) {
  if (extension == ".jpg" || extension == ".jpeg") return wholeJpeg(bytes, why);
  if (extension == ".png") return wholePng(bytes, why);
  if (extension == ".mp3") return wholeMp3(bytes, why);
  if (extension == ".json") return wholeJson(bytes, why);
  return std::nullopt;
}

std::optional<bool> check(const std::string& path, std::string* why, const std::string& namedAs) {
  const std::string ext = extensionOf(namedAs.empty() ? path : namedAs);
  if (!knownKind(ext)) return std::nullopt;
  if (ext == ".zip") return zip::isWholeArchive(path, why);
  auto bytes = files::readFile(path);
  // An unreadable file is reported as not whole, not as an unknown kind.
  if (!bytes) return fail(why, "the file cannot be read");
  return checkBytes(*bytes, ext, why);
}

}  // namespace eng::wholeFile
