/*
 * Runs the inventory, learning settings and manifest services on a demo database that each test
 * sets up anew. The inventory tests first create a child, because owned items belong to the
 * current one, and then draw a reward and add it to the inventory, in a loop where the order of
 * levels matters. The settings test switches between two children, and the manifest tests write
 * partial rows over existing ones to see what is kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dataFixture.h"

using datatest::DataFixture;
using Types = ManifestService::Types;
using Status = ManifestService::Status;

TEST(Inventory, NewChildOwnsTheStarterItems) {
  DataFixture f;
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  // Sets, so that the comparison doesn't depend on the order of the rows.
  std::set<std::string> owned, starters;
  for (const auto& o : f.inventory.getUserInventories()) owned.insert(o.inventoryId);
  for (const auto& i : f.inventory.getInventoriesByOrder(0)) starters.insert(i.inventoryId);
  EXPECT_FALSE(starters.empty());
  EXPECT_EQ(owned, starters);
  // Starter items, those of order 0, are owned but don't count as rewards unless 0 is passed.
  EXPECT_TRUE(f.inventory.getUserRewards().empty());
  EXPECT_EQ(f.inventory.getUserRewards(0).size(), starters.size());
  EXPECT_EQ(f.users.currentUser().rewardsUnlocked, 0);
  EXPECT_EQ(f.inventory.getInventories("wobbet").size(), 8u);
  EXPECT_EQ(f.inventory.getInventoriesBySlot("WOBBET66").size(), 13u);
}

TEST(Inventory, RewardsComeLevelByLevel) {
  DataFixture f;
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  std::set<std::string> seen;
  int64_t lastOrder = 0;
  for (;;) {
    auto item = f.inventory.wobbetReward(true);
    if (!item) break;
    EXPECT_GE(*item->order, lastOrder);  // never a higher level before a lower one is complete
    lastOrder = *item->order;
    // insert reports false for an id already in the set, so an item offered twice fails here.
    EXPECT_TRUE(seen.insert(item->inventoryId).second);
    // Adding the item is what takes it out of later draws and lets the loop come to its end.
    f.inventory.addUserInventory(*item->inventorySlot, item->inventoryId);
  }
  // Won items and starters together make up the whole inventory, so no item was out of reach. The
  // counter below covers the won ones alone.
  EXPECT_EQ(seen.size() + f.inventory.getInventoriesByOrder(0).size(), f.inventory.getInventories().size());
  EXPECT_EQ(f.users.currentUser().rewardsUnlocked, static_cast<int64_t>(seen.size()));
}

// Levels come from the content database: far apart or at the very top, they
// are walked as they exist (counting up to the largest never ended).
TEST(Inventory, RewardLevelsFarApartAreWalkedAsTheyExist) {
  // The order of the updates matters: the first lifts every level above 0 to the largest integer,
  // the next two then move single items away from it. The rug becomes the only item on the lowest
  // reward level, and the lamp gets -5, below the starters' 0, where it is not given out.
  DataFixture f([](db::Database& d) {
    return demo::fillContent(d) &&
           d.exec("UPDATE Inventory SET \"Order\" = ? WHERE \"Order\" > 0", {INT64_MAX}) &&
           d.exec("UPDATE Inventory SET \"Order\" = ? WHERE InventoryId = ?",
                  {int64_t{4'000'000'000'000}, "WOBBET66_rug"}) &&
           d.exec("UPDATE Inventory SET \"Order\" = ? WHERE InventoryId = ?", {-5, "WOBBET66_lamp"});
  });
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  auto first = f.inventory.wobbetReward(true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->inventoryId, "WOBBET66_rug");
  f.inventory.addUserInventory(*first->inventorySlot, first->inventoryId);
  // Starts at 1 for the rug, which was added before the loop.
  size_t won = 1;
  while (auto item = f.inventory.wobbetReward(true)) {
    ASSERT_EQ(item->order, INT64_MAX) << item->inventoryId;
    f.inventory.addUserInventory(*item->inventorySlot, item->inventoryId);
    // Turns a walk that doesn't end into a failure.
    ASSERT_LT(++won, 1000u);
  }
  // Everything but the starters and the item of no level was won.
  EXPECT_EQ(won + f.inventory.getInventoriesByOrder(0).size() + 1, f.inventory.getInventories().size());
}

TEST(Inventory, OfflineOnlyPetsOnTheDevice) {
  DataFixture f;
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  EXPECT_FALSE(f.inventory.wobbetReward(false));  // no pet's sprites: nothing, and no crash
  EXPECT_TRUE(f.inventory.wobbetReward(std::nullopt));  // nothing counts as online
  // With this row the pet counts as present on the device, so its items can be drawn offline.
  f.manifest.add("WOBBET66", Types::wobbet, 1000, std::nullopt, "6");
  // Draws repeatedly without adding anything: a single draw could name the right pet by luck.
  for (int i = 0; i < 20; ++i) {
    auto item = f.inventory.wobbetReward(false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->inventorySlot, "WOBBET66");
  }
}

TEST(Inventory, AddingAnOwnedItemKeepsItsVariant) {
  DataFixture f;
  ASSERT_TRUE(f.users.createUser("A", "pig"));
  f.inventory.addUserInventory("WOBBET29", "WOBBET29_wall", "walls3.jpg");
  f.inventory.updateUserInventory("WOBBET29", "WOBBET29_wall", "walls7.jpg");
  // Adding again neither makes a second row nor resets the variant chosen by the update, so
  // walls7.jpg stays.
  f.inventory.addUserInventory("WOBBET29", "WOBBET29_wall", "walls1.jpg");
  auto rows = f.inventory.getUserInventories("WOBBET29", "WOBBET29_wall");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].description, "walls7.jpg");
  // An update without a variant clears it, and it then reads as absent.
  f.inventory.updateUserInventory("WOBBET29", "WOBBET29_wall");
  EXPECT_FALSE(f.inventory.getUserInventories("WOBBET29", "WOBBET29_wall")[0].description);
  const auto before = f.inventory.getUserInventories().size();
  // An empty item id is ignored and adds no row.
  f.inventory.addUserInventory("WOBBET29", "");
  EXPECT_EQ(f.inventory.getUserInventories().size(), before);
  EXPECT_EQ(f.inventory.getUnlockedWobbetIDList(), std::vector<std::string>{"WOBBET29"});
}

TEST(LearningSettings, NoRowIsNotZero) {
  DataFixture f;
  auto a = *f.users.createUser("A", "pig");
  EXPECT_EQ(f.settings.getSetting("Music", "Video"), std::nullopt);
  f.settings.set("Music", "Video", 0);
  EXPECT_EQ(f.settings.getSetting("Music", "Video"), 0);
  // A stored 0 is a row, yet settings that hold nothing but zeros still count as empty.
  EXPECT_TRUE(f.settings.areSettingsEmpty());
  f.settings.set("Music", "Video", 1);
  f.settings.set("Music", "Video", 2);
  EXPECT_EQ(f.settings.getAll().size(), 1u);
  EXPECT_EQ(f.settings.getSetting("Music", "Video"), 2);
  EXPECT_FALSE(f.settings.areSettingsEmpty());
  // One reset of the learning path for each of the three set calls so far.
  EXPECT_EQ(f.path.resets, 3);
  auto b = *f.users.createUser("B", "cow");  // copies A's settings
  f.settings.set("Literacy", "Activity", 1, a);  // another child than the current one
  EXPECT_EQ(f.settings.getSetting("Literacy", "Activity"), std::nullopt);
  // A has its Video row and the Activity row written for it by id; B has only the copied Video
  // row.
  EXPECT_EQ(f.settings.getAll(a).size(), 2u);
  EXPECT_EQ(f.settings.getAll(b).size(), 1u);
  EXPECT_EQ(f.settings.getSetting("Music", "Video"), 2);
}

// add creates a row or merges into the one with the same id and type: arguments left out keep the
// stored value, or fall back to completed and 0 bytes in a new row.
TEST(Manifest, Merges) {
  DataFixture f;
  auto& m = f.manifest;
  m.add("C1", Types::category);
  auto r = m.get("C1", Types::category);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, Status::completed);
  EXPECT_EQ(r->bytes, 0);
  EXPECT_FALSE(r->data);  // "" reads as absent

  m.add("v.mp4", Types::video, 500, Status::completed, "lf-abc");
  m.add("v.mp4", Types::video, std::nullopt, Status::downloading);
  r = m.get("v.mp4", Types::video);
  EXPECT_EQ(r->status, Status::downloading);
  EXPECT_EQ(r->bytes, 500);
  EXPECT_EQ(r->data, "lf-abc");

  m.add("v.mp4", Types::video);  // nothing given: no change
  EXPECT_EQ(m.get("v.mp4", Types::video)->status, Status::downloading);
  m.updateSize("v.mp4", Types::video, 900);
  m.updateData("v.mp4", Types::video, "lf-def");
  r = m.get("v.mp4", Types::video);
  EXPECT_EQ(r->bytes, 900);
  EXPECT_EQ(r->data, "lf-def");

  // A status that is no number falls back to completed.
  f.users.exec("UPDATE Manifest SET Status = 'odd' WHERE ID = ?", {"C1"});
  // Only the size is given, so the status would be kept; as the stored one can't be read as a
  // number, the default takes its place.
  m.add("C1", Types::category, 42);
  EXPECT_EQ(m.get("C1", Types::category)->status, Status::completed);
  EXPECT_EQ(m.get("C1", Types::category)->bytes, 42);

  EXPECT_FALSE(m.hasDownloadedBooksAndVids());
  // Only the "everything" row in completed state counts. A paused or interrupted one does not.
  m.add("basic", Types::everythingDL, 5, Status::paused);
  m.add("everything", Types::everythingDL, 5, Status::interrupted);
  EXPECT_FALSE(m.hasDownloadedBooksAndVids());
  m.add("everything", Types::everythingDL, std::nullopt, Status::completed);
  EXPECT_TRUE(m.hasDownloadedBooksAndVids());
  // The eight add calls came down to four rows: C1, v.mp4, basic and everything.
  EXPECT_EQ(m.getAll().size(), 4u);
  EXPECT_EQ(m.getAllOfType(Types::everythingDL).size(), 2u);
}

TEST(Manifest, RandomPetWhenNoneIsDownloaded) {
  DataFixture f;
  EXPECT_FALSE(f.manifest.randomWobbetId());
  f.manifest.add("WOBBET20", Types::wobbet, 1, std::nullopt, "6");
  // With a single pet listed the random pick has just one possible result.
  EXPECT_EQ(f.manifest.randomWobbetId(), "WOBBET20");
  EXPECT_EQ(f.manifest.getWobbetIDList(), std::vector<std::string>{"WOBBET20"});
}
