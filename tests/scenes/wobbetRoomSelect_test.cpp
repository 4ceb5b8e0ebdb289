#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "scenes/wobbetRoomSelect.h"

#include "../../tools/demo/chooserContent.h"
#include "classes/InventoryService.h"
#include "engine/ScrollView.h"
#include "scenes/mainMenu.h"
#include "scenes/menuFixture.h"

using menutest::MenuApp;

namespace {

WobbetRoomSelectScene* chooser(MenuApp& app) {
  return dynamic_cast<WobbetRoomSelectScene*>(
      app.engine().composer().getScene(WobbetRoomSelectScene::sceneName));
}

const WobbetRoomSelectScene::Tile* tileOf(WobbetRoomSelectScene* s, const std::string& pet) {
  for (const auto& t : s->tiles())
    if (t.pet == pet) return &t;
  return nullptr;
}

// The chooser, entered through the main menu's last course icon.
WobbetRoomSelectScene* enterFromTheMenu(MenuApp& app) {
  if (!app.open("scenes.mainMenu")) return nullptr;
  auto* m = dynamic_cast<MainMenuScene*>(app.engine().composer().getScene("scenes.mainMenu"));
  if (!m) return nullptr;
  eng::ScrollView* bar = m->tutorialElems.bottomPanel;
  bar->scrollToPosition(-(bar->scrollWidth() - bar->width()), std::nullopt, 0);
  app.advance(50);
  app.tap(*m->tutorialElems.categoryBtns.back());
  if (!app.settle(WobbetRoomSelectScene::sceneName)) return nullptr;
  return chooser(app);
}

}  // namespace

TEST(PetChooser, GaugesByOwnedItemsAndGreyedPetsTakeNoTaps) {
  MenuApp app;
  app.engine().composer().registerScene("scenes.wobbetRoom",
                                        [] { return std::make_unique<menutest::StandIn>(); });
  // Sam owns every one of WOBBET66's 13 items and nothing of WOBBET60.
  for (const Inventory& i : appServices().ctx.inventoryService->getInventoriesBySlot("WOBBET66"))
    appServices().ctx.inventoryService->addUserInventory("WOBBET66", i.inventoryId);
  bool drawn = demo::writeChooserArt(app.resources());
  demo::writeHouses(app.documents(), drawn);
  EXPECT_TRUE(drawn);

  WobbetRoomSelectScene* s = enterFromTheMenu(app);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->tiles().size(), constants().wobbetList.size());
  const auto* full = tileOf(s, "WOBBET66");
  const auto* none = tileOf(s, "WOBBET60");
  ASSERT_TRUE(full && none && full->full && none->full && full->base && none->base);
  EXPECT_EQ(full->count, 13);
  EXPECT_TRUE(full->open);
  EXPECT_EQ(none->count, 0);
  EXPECT_FALSE(none->open);
  // Greyed: the base and the house of a pet not entered; not those of an open one.
  EXPECT_TRUE(none->base->grayscale);
  ASSERT_NE(none->house, nullptr);
  EXPECT_TRUE(none->house->grayscale);
  EXPECT_FALSE(full->base->grayscale);

  // The gauges rise from empty to their marks in 1000 ms.
  const float h = full->full->height();
  app.advance(1100);
  EXPECT_NEAR(full->full->maskY, 0.01f * h, 0.5f);
  EXPECT_NEAR(none->full->maskY, 0.95f * h, 0.5f);
  EXPECT_NEAR(WobbetRoomSelectScene::gaugeOffset(20, h), 0.01f * h, 0.01f) << "never past full";
  const auto* starter = tileOf(s, "WOBBET29");
  ASSERT_TRUE(starter && starter->full);
  EXPECT_NEAR(starter->full->maskY, h * (0.95f - starter->count / 13.f * 0.94f), 0.5f);
  EXPECT_EQ(s->caption()->text(),
            std::to_string(appServices().ctx.userDataService->currentUser().rewardsUnlocked) + " of 100 rewards unlocked");
  app.shot("wobbetRoomSelect");

  // A greyed pet ignores the tap.
  app.tap(*none->group);
  app.advance(300);
  EXPECT_EQ(app.current(), WobbetRoomSelectScene::sceneName);
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::wobbetRoom).contains("selectedWobbet"));

  // An open one leads into its room.
  app.tap(*full->group);
  EXPECT_TRUE(app.settle("scenes.wobbetRoom"));
  EXPECT_EQ(appServices().ctx.persistentData->sub(state::wobbetRoom).text("selectedWobbet"), "WOBBET66");
}

TEST(PetChooser, BackTwiceLeavesOnceForTheMainMenu) {
  MenuApp app;
  ASSERT_TRUE(app.open(WobbetRoomSelectScene::sceneName, "scenes.mainMenu"));
  WobbetRoomSelectScene* s = chooser(app);
  ASSERT_NE(s, nullptr);
  app.key("back");
  app.key("back");
  EXPECT_TRUE(app.settle("scenes.mainMenu"));
  // The menu stays: no second change of scene was asked for.
  app.advance(2000);
  EXPECT_EQ(app.current(), "scenes.mainMenu");
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  // The back button leaves the same way.
  ASSERT_TRUE(app.open(WobbetRoomSelectScene::sceneName, "scenes.mainMenu"));
  eng::DisplayObject* back = app.find("wobbetRoomSelect.back");
  ASSERT_NE(back, nullptr);
  app.tap(*back);
  EXPECT_TRUE(app.settle("scenes.mainMenu"));
}
