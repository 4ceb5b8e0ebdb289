#pragma once
// The record of content downloaded to the device (table Manifest of the user
// database): one row per ID and Type, never deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"

class ManifestService {
 public:
  struct Types {
    static constexpr int64_t category = 1, wobbetRoom = 2, wobbet = 3, turvel = 4, everythingDL = 5, video = 6,
                             book = 7;
  };
  struct Status {
    static constexpr int64_t completed = 0, downloading = 1, paused = 2, cancelled = 3, interrupted = 4;
  };
  struct ConstIds {
    static constexpr const char* basic = "basic";
    static constexpr const char* everything = "everything";
  };

  // Tells the user database whether the offline pack is complete while it lives.
  explicit ManifestService(DataLinks& links);
  ~ManifestService();
  ManifestService(const ManifestService&) = delete;
  ManifestService& operator=(const ManifestService&) = delete;

  // A new (id, type) gets a completed row with Bytes 0 and Data ""; an existing
  // one is left alone when nothing else is given, else its Bytes, Status and
  // Data are written, each one not given taken from the row.
  bool add(const std::string& id, int64_t type, std::optional<int64_t> bytes = std::nullopt,
           std::optional<int64_t> status = std::nullopt, std::optional<std::string> data = std::nullopt);
  std::optional<ManifestRecord> get(const std::string& id, int64_t type);
  bool updateSize(const std::string& id, int64_t type, int64_t bytes);
  bool updateData(const std::string& id, int64_t type, const std::string& data);
  std::vector<ManifestRecord> getAllOfType(int64_t type);
  std::vector<ManifestRecord> getAll();
  std::vector<std::string> getWobbetIDList();
  bool hasDownloadedBooksAndVids();

  // A pet (or Turvel set) whose sprites are on the device, drawn at random;
  // nothing, with a console message, when there is none.
  std::optional<std::string> randomWobbetId();
  std::optional<std::string> randomTurvelId();

 private:
  std::optional<std::string> randomIdOfType(int64_t type, const char* what);
  DataLinks& links_;
};
