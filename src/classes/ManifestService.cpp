/*
 * Records downloaded content in the Manifest table, keyed by ID and Type together. Reads turn
 * database rows into ManifestRecord values, and add chooses between inserting and updating after
 * looking the key up with get. The random picks are built on getAllOfType. While the object lives,
 * a hook in links_ lets other code ask whether an offline pack is complete.
 */
#include "classes/ManifestService.h"

#include <cstdio>

#include "classes/UserDataService.h"
#include "engine/Random.h"

namespace {
std::vector<ManifestRecord> records(const db::Rows& rows) {
  std::vector<ManifestRecord> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(ManifestRecord::fromRow(r));
  return out;
}
}  // namespace

ManifestService::ManifestService(DataLinks& links) : links_(links) {
  links_.offlinePackComplete = [this] { return hasDownloadedBooksAndVids(); };
}

// The hook captures this and must not outlive it.
ManifestService::~ManifestService() { links_.offlinePackComplete = nullptr; }

bool ManifestService::add(const std::string& id, int64_t type, std::optional<int64_t> bytes,
                          std::optional<int64_t> status, std::optional<std::string> data) {
  auto& db = links_.userDataService->db();
  // The lookup and the write share one transaction, so the choice between INSERT and UPDATE rests
  // on the row as it was read.
  return db.transaction([&] {
    auto row = get(id, type);
    if (!row)
      return db.exec("INSERT INTO Manifest (ID, Type, Bytes, Status, Data) VALUES (?, ?, ?, ?, ?)",
                     {id, type, bytes.value_or(0), status.value_or(Status::completed), data.value_or("")});
    if (!bytes && !status && !data) return true;
    // Values not given come from the row, and a null in the row falls back to the default for a
    // new one. With Bytes 200, Status 1 and Data "a", a call giving only bytes 500 writes 500, 1
    // and "a".
    return db.exec("UPDATE Manifest SET Bytes = ?, Status = ?, Data = ? WHERE ID = ? AND Type = ?",
                   {bytes.value_or(row->bytes.value_or(0)), status.value_or(row->status.value_or(Status::completed)),
                    data.value_or(row->data.value_or("")), id, type});
  });
}

std::optional<ManifestRecord> ManifestService::get(const std::string& id, int64_t type) {
  auto row = links_.userDataService->db().queryOne("SELECT * FROM Manifest WHERE ID = ? AND Type = ? LIMIT 1",
                                                   {id, type});
  if (!row) return std::nullopt;
  return ManifestRecord::fromRow(*row);
}

// A plain UPDATE: an unknown id and type gets no row, unlike with add.
bool ManifestService::updateSize(const std::string& id, int64_t type, int64_t bytes) {
  return links_.userDataService->exec("UPDATE Manifest SET Bytes = ? WHERE ID = ? AND Type = ?", {bytes, id, type});
}

bool ManifestService::updateData(const std::string& id, int64_t type, const std::string& data) {
  return links_.userDataService->exec("UPDATE Manifest SET Data = ? WHERE ID = ? AND Type = ?", {data, id, type});
}

std::vector<ManifestRecord> ManifestService::getAllOfType(int64_t type) {
  return records(links_.userDataService->query("SELECT * FROM Manifest WHERE Type = ? ORDER BY rowid", {type}));
}

std::vector<ManifestRecord> ManifestService::getAll() {
  return records(links_.userDataService->query("SELECT * FROM Manifest ORDER BY rowid"));
}

std::vector<std::string> ManifestService::getWobbetIDList() {
  std::vector<std::string> ids;
  for (const auto& r : getAllOfType(Types::wobbet)) ids.push_back(r.id);
  return ids;
}

// One completed row of type everythingDL is enough, whichever pack id it carries.
bool ManifestService::hasDownloadedBooksAndVids() {
  auto row = links_.userDataService->db().queryOne(
      "SELECT ID FROM Manifest WHERE Type = ? AND Status = ? LIMIT 1", {Types::everythingDL, Status::completed});
  return row.has_value();
}

std::optional<std::string> ManifestService::randomIdOfType(int64_t type, const char* what) {
  auto rows = getAllOfType(type);
  // Must come before the draw: with no rows the upper bound below would be -1.
  if (rows.empty()) {
    std::fprintf(stderr, "[ManifestService] no %s is on the device yet; none can be chosen\n", what);
    return std::nullopt;
  }
  // The bounds are indexes into rows: with three rows they are 0 and 2.
  return rows[static_cast<size_t>(links_.rng().range(0, static_cast<int64_t>(rows.size()) - 1))].id;
}

std::optional<std::string> ManifestService::randomWobbetId() { return randomIdOfType(Types::wobbet, "pet sprite set"); }
std::optional<std::string> ManifestService::randomTurvelId() {
  return randomIdOfType(Types::turvel, "Turvel sprite set");
}
