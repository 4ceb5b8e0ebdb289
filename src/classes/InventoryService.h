#pragma once
// Reward items: the catalogue (table Inventory of the content database) joined
// with what each child owns (table UserInventory). Every call works on the
// current child, read at the moment of the call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classes/DataLinks.h"
#include "classes/records.h"

class InventoryService {
 public:
  // Gives the user database its starter items and reward count while it lives.
  explicit InventoryService(DataLinks& links);
  ~InventoryService();
  InventoryService(const InventoryService&) = delete;
  InventoryService& operator=(const InventoryService&) = delete;

  std::vector<Inventory> getInventories(const std::optional<std::string>& inventoryCategory = std::nullopt);
  std::vector<Inventory> getInventoriesByOrder(int64_t order);
  std::vector<Inventory> getInventoriesBySlot(const std::string& slot);
  std::optional<Inventory> getInventoryById(const std::string& inventoryId);

  std::vector<UserInventory> getUserInventories(const std::optional<std::string>& slot = std::nullopt,
                                                const std::optional<std::string>& inventoryId = std::nullopt);
  // Owned rows whose catalogue item has Order >= minOrder (rows without one are dropped).
  std::vector<UserInventory> getUserRewards(int64_t minOrder = 1);
  // Nothing without an inventoryId; an owned item stays as it is. Recounts the rewards.
  void addUserInventory(const std::string& slot, const std::string& inventoryId,
                        const std::optional<std::string>& description = std::nullopt);
  // Sets the chosen variant (NULL for nothing: the catalogue's default again).
  void updateUserInventory(const std::string& slot, const std::string& inventoryId,
                           const std::optional<std::string>& description = std::nullopt);
  // The next reward: a random unowned item of the lowest level that has one.
  // online exactly false: only pets whose sprites are on the device.
  std::optional<Inventory> wobbetReward(std::optional<bool> online);
  std::vector<std::string> getUnlockedWobbetIDList();
  // The starter items (Order 0) for the current child.
  void initItems();

 private:
  int64_t current() const;
  DataLinks& links_;
};
