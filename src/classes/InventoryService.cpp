/*
 * Answers which reward items exist and which of them the current child owns, and picks the next
 * one to give. Items come from questionService and owned rows from the UserInventory table through
 * userDataService; they are joined here in code, by inventory id. The constructor hangs two
 * callbacks on the shared links, through which a new child gets starter items and the rewards are
 * counted. Both services must be in the links before a call needs them, while manifestService may
 * be null.
 */
#include "classes/InventoryService.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Random.h"

namespace {
template <class Pred>
std::vector<Inventory> filtered(const std::vector<Inventory>& all, Pred pred) {
  std::vector<Inventory> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), pred);
  return out;
}
}  // namespace

// Both callbacks hold a bare `this`, so the object must stay at one address and the destructor has
// to clear them. The links must outlive the service.
InventoryService::InventoryService(DataLinks& links) : links_(links) {
  links_.childCreated = [this] { initItems(); };
  // The default minOrder of 1 leaves starters out: two items of Order 0 and three of Order 1 count
  // as 3.
  links_.rewardCount = [this] { return static_cast<int64_t>(getUserRewards().size()); };
}

InventoryService::~InventoryService() {
  links_.childCreated = nullptr;
  links_.rewardCount = nullptr;
}

int64_t InventoryService::current() const { return links_.userDataService->currentUser().userId; }

std::vector<Inventory> InventoryService::getInventories(const std::optional<std::string>& inventoryCategory) {
  const auto& all = links_.questionService->inventoryCatalogue();
  if (!inventoryCategory) return all;
  return filtered(all, [&](const Inventory& i) { return i.inventoryCategory == inventoryCategory; });
}

std::vector<Inventory> InventoryService::getInventoriesByOrder(int64_t order) {
  // An item without an Order equals no number, so asking for 0 does not return it.
  return filtered(links_.questionService->inventoryCatalogue(), [&](const Inventory& i) { return i.order == order; });
}

std::vector<Inventory> InventoryService::getInventoriesBySlot(const std::string& slot) {
  return filtered(links_.questionService->inventoryCatalogue(),
                  [&](const Inventory& i) { return i.inventorySlot == slot; });
}

std::optional<Inventory> InventoryService::getInventoryById(const std::string& inventoryId) {
  for (const auto& i : links_.questionService->inventoryCatalogue())
    if (i.inventoryId == inventoryId) return i;
  return std::nullopt;
}

std::vector<UserInventory> InventoryService::getUserInventories(const std::optional<std::string>& slot,
                                                                const std::optional<std::string>& inventoryId) {
  db::Rows rows;
  auto* uds = links_.userDataService;
  if (slot && inventoryId)
    rows = uds->query("SELECT * FROM UserInventory WHERE UserId = ? AND Slot = ? AND InventoryId = ? ORDER BY rowid",
                      {current(), *slot, *inventoryId});
  else if (slot)
    rows = uds->query("SELECT * FROM UserInventory WHERE UserId = ? AND Slot = ? ORDER BY rowid", {current(), *slot});
  else
    rows = uds->query("SELECT * FROM UserInventory WHERE UserId = ? ORDER BY rowid", {current()});
  std::vector<UserInventory> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(UserInventory::fromRow(r));
  return out;
}

// The orders are put in a map first, so the catalogue is walked once and not again for each owned
// row.
std::vector<UserInventory> InventoryService::getUserRewards(int64_t minOrder) {
  std::unordered_map<std::string, int64_t> orderOf;
  for (const auto& i : links_.questionService->inventoryCatalogue())
    if (i.order) orderOf.emplace(i.inventoryId, *i.order);
  std::vector<UserInventory> out;
  for (auto& owned : getUserInventories()) {
    auto it = orderOf.find(owned.inventoryId);
    if (it != orderOf.end() && it->second >= minOrder) out.push_back(std::move(owned));
  }
  return out;
}

void InventoryService::addUserInventory(const std::string& slot, const std::string& inventoryId,
                                        const std::optional<std::string>& description) {
  if (inventoryId.empty()) return;
  // A row that breaks a uniqueness rule of the table is skipped without an error, so its
  // Description survives.
  links_.userDataService->exec(
      "INSERT OR IGNORE INTO UserInventory (UserId, Slot, InventoryId, Description) VALUES (?, ?, ?, ?)",
      {current(), slot, inventoryId, description});
  // Comes after the insert, so that the recount can see the new row.
  links_.userDataService->updateRewards();
}

// Only changes an existing row: for an item the child does not own, nothing is written.
void InventoryService::updateUserInventory(const std::string& slot, const std::string& inventoryId,
                                           const std::optional<std::string>& description) {
  if (inventoryId.empty()) return;
  links_.userDataService->exec(
      "UPDATE UserInventory SET Description = ? WHERE UserId = ? AND Slot = ? AND InventoryId = ?",
      {description, current(), slot, inventoryId});
}

std::optional<Inventory> InventoryService::wobbetReward(std::optional<bool> online) {
  std::set<std::string> owned;
  for (const auto& o : getUserInventories()) owned.insert(o.inventoryId);
  // A copy, because the offline filter erases from it. unownedByLevel later points into it, so it
  // must not change after that.
  std::vector<Inventory> candidates = links_.questionService->inventoryCatalogue();
  // True only for a stored false. `!online` would also be true for an unknown state and filter
  // then too.
  if (online == false) {
    std::set<std::string> onDevice;
    // Without a manifest the set stays empty, so every candidate is dropped and nothing is
    // offered.
    if (links_.manifestService)
      for (auto& id : links_.manifestService->getWobbetIDList()) onDevice.insert(id);
    std::erase_if(candidates, [&](const Inventory& i) { return !i.inventorySlot || !onDevice.count(*i.inventorySlot); });
  }
  if (candidates.empty()) {
    std::fprintf(stderr, "[InventoryService] no reward item can be offered%s\n",
                 online == false ? ": no pet's sprites are on the device" : "");
    return std::nullopt;
  }
  // The levels that exist, lowest first: the orders come from the content
  // database, so counting up to the largest could take for ever.
  std::map<int64_t, std::vector<const Inventory*>> unownedByLevel;
  for (const auto& c : candidates)
    if (c.order && *c.order >= 0 && !owned.count(c.inventoryId)) unownedByLevel[*c.order].push_back(&c);
  if (unownedByLevel.empty()) return std::nullopt;
  // The map is sorted, so its first entry is the lowest level. With unowned items at levels 2, 2
  // and 5, the draw is range(0, 1) over the two at level 2; the other waits until both are owned.
  const auto& level = unownedByLevel.begin()->second;
  return *level[static_cast<size_t>(links_.rng().range(0, static_cast<int64_t>(level.size()) - 1))];
}

std::vector<std::string> InventoryService::getUnlockedWobbetIDList() {
  std::vector<std::string> ids;
  // The linear search keeps the slots in the order of the owned rows, each once.
  for (const auto& o : getUserInventories())
    if (std::find(ids.begin(), ids.end(), o.slot) == ids.end()) ids.push_back(o.slot);
  return ids;
}

void InventoryService::initItems() {
  auto starters = getInventoriesByOrder(0);
  links_.userDataService->db().transaction([&] {
    // Each insert reads the current child anew, so a new child must already be current when
    // childCreated is called.
    for (const auto& i : starters) addUserInventory(i.inventorySlot.value_or(""), i.inventoryId);
    return true;
  });
}
