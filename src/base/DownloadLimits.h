#pragma once
#include <cstdint>

// Caps on what the app takes from servers and unpacks, in bytes. A body
// past its cap fails its request and nothing of it is kept.
struct DownloadLimits {
  static constexpr uint64_t MB = 1ull << 20;
  uint64_t picture = 10 * MB;           // question pictures, thumbnails, sprite sheets, book pictures
  uint64_t sound = 10 * MB;             // question, speech and book sounds
  uint64_t answer = 2 * MB;             // API answers, book page lists, version, timing and settings files
  uint64_t contentDatabase = 256 * MB;  // "static.db.zip" and the database it unpacks to
  uint64_t assetPack = 1024 * MB;       // "exports.zip" and everything it unpacks to
  uint64_t video = 2048 * MB;           // one offline video
  // Free space a video must leave on the disk, so the child's database and
  // the smaller downloads can still be written; an unpacking leaves as much
  // as it unpacks, from keepFreeSmall up to this.
  uint64_t keepFree = 32 * MB;
  // What every other download must leave free; below it the app says at
  // start that the device is out of space.
  static constexpr uint64_t keepFreeSmall = 4 * MB;
};
