/*
 * Builds the chooser in one pass: the child's reward rows are tallied per pet, a tile is laid out
 * for each entry of the pet list, and the finished grid is centred on the screen with the caption
 * under it. The gauges are built empty in create and raised by transitions once show reaches its
 * Did phase, so their resting offsets wait in tiles_ between the two. A tap on an open tile leads
 * to that pet's room, the back button or back key to the main menu. Both ways out share leaving_,
 * so the first one wins.
 */
#include "scenes/wobbetRoomSelect.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/InventoryService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/MenuButton.h"
#include "engine/Button.h"
#include "engine/Easing.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {

const char* const gaugeTag = "wobbetRoomSelect.gauge";

std::unique_ptr<eng::Image> picture(const std::string& absolutePath) {
  return eng::Image::load(absolutePath);
}

}  // namespace

// Falls in a straight line from 0.95 h with no items to 0.01 h with the full set: for h = 200 that
// is 190 at none, 96 at half and 2 at all. The clamp keeps a count above rewardsPerWobbet from
// pushing the mask further.
float WobbetRoomSelectScene::gaugeOffset(int n, float h) {
  const float perPet = static_cast<float>(constants().rewards.rewardsPerWobbet);
  const float share = std::clamp(static_cast<float>(n) / perPet, 0.f, 1.f);
  return h * (0.95f + share * (0.01f - 0.95f));
}

void WobbetRoomSelectScene::create(eng::Group& view) {
  const Constants& c = constants();
  const auto& sc = c.viewDefs.screen;
  const float sx = static_cast<float>(sc.originX), sy = static_cast<float>(sc.originY);
  const float sw = static_cast<float>(sc.width), sh = static_cast<float>(sc.height);
  auto* root = view.add<eng::Group>();
  root->name = "wobbetRoomSelect";

  // Counts per pet and the pets the child has entered, as they stand now.
  std::map<std::string, int> counts;
  for (const UserInventory& row : app().inventoryService->getUserRewards(0)) ++counts[row.slot];
  const std::vector<std::string> entered = app().inventoryService->getUnlockedWobbetIDList();

  MenuButton::Options b;
  // The callback holds a raw this, so it looks at the token first and does nothing once the scene
  // is gone.
  b.clickCB = [this, alive = token()] {
    if (!alive.expired()) exit();
  };
  b.btnOptions.defaultFile = app().resourcePath(c.assetsDir.general + "back.png");
  if (auto back = MenuButton::create(b)) {
    back->setPosition(sx + 10, sy + 10);
    back->name = "wobbetRoomSelect.back";
    root->insert(std::move(back));
  }

  auto* grid = root->add<eng::Group>();
  grid->name = "wobbetRoomSelect.grid";
  // Four tiles and three gaps take 0.82 of the screen's width: on 1000 units, 4 x 180 + 3 x 33.3 =
  // 820.
  const float tileW = 0.18f * sw, gap = 0.1f * sw / 3;
  const std::string maskPath = app().resourcePath(c.assetsDir.general + "square_mask.png");
  for (size_t i = 1; i <= c.wobbetList.size(); ++i) {
    Tile t;
    t.pet = c.wobbetList[i - 1];
    t.count = counts.count(t.pet) ? counts[t.pet] : 0;
    t.open = std::find(entered.begin(), entered.end(), t.pet) != entered.end();
    // Both are counted from 1, four tiles to a row: i = 4 gives column 4, row 1, and i = 5 gives
    // column 1, row 2.
    const int column = 1 + static_cast<int>((i - 1) % 4), row = static_cast<int>((i + 3) / 4);

    t.group = grid->add<eng::Group>();
    t.group->name = "wobbetRoomSelect.tile." + t.pet;
    float bw = 200, bh = 230;
    if (auto base = picture(app().resourcePath(c.assetsDir.menu + "Reward-Empty.png"))) {
      t.base = t.group->insert(std::move(base));
      bw = std::max(1.f, t.base->width());
      bh = std::max(1.f, t.base->height());
    } else {
      // Without its picture the tile still takes its taps.
      auto* area = t.group->add<eng::Rect>(bw, bh);
      area->isVisible = false;
      area->isHitTestable = true;
    }
    if (auto full = picture(app().resourcePath(c.assetsDir.menu + "Reward-Full.png"))) {
      t.full = t.group->insert(std::move(full));
      t.full->setMask(maskPath);
      t.full->maskScaleX = t.full->maskScaleY = 2;
      t.full->maskY = t.full->height();  // empty until the show raises it
      t.targetMaskY = gaugeOffset(t.count, t.full->height());
    }
    if (auto house = picture(app().documentsPath("assets/img/wobbet-houses/" + t.pet + ".png"))) {
      t.house = t.group->insert(std::move(house));
      t.house->setPosition(0, -bh / 2 + 0.4f * bh);
    }
    // A closed tile gets no tap listener at all, so enter can't be reached from it.
    if (!t.open) {
      if (t.base) t.base->grayscale = true;
      if (t.house) t.house->grayscale = true;
    } else {
      // The pet's name is captured by value, because t is a local of this loop pass.
      t.group->addTapListener([this, pet = t.pet, alive = token()](eng::TapEvent&) {
        if (!alive.expired()) enter(pet);
        return true;
      });
    }
    const float scale = tileW / bw;
    t.group->setScale(scale);
    // Placed by their top-left corners on the grid.
    t.group->setPosition((column - 1) * (tileW + gap) + tileW / 2,
                         (row - 1) * (tileW + gap) + scale * bh / 2);
    tiles_.push_back(t);
  }
  // Measured only now that all tiles are placed; the shift is the distance from the grid's present
  // middle to the screen's.
  const eng::Bounds gb = grid->contentBounds();
  grid->x += sx + sw / 2 - (gb.xMin + gb.xMax) / 2;
  grid->y += sy + sh / 2 - (gb.yMin + gb.yMax) / 2;

  const std::string line = std::to_string(app().userDataService->currentUser().rewardsUnlocked) + " of " +
                           std::to_string(c.rewards.maxRewards) + " rewards unlocked";
  eng::TextStyle style;
  style.font = app().resourcePath(c.fonts.BPReplayBold);
  style.fontSize = 60;
  style.align = eng::TextAlign::Center;
  caption_ = root->add<eng::Text>(line, style);
  caption_->name = "wobbetRoomSelect.caption";
  // Read again after the grid has moved, so the caption lands halfway between the grid's lower
  // edge and the screen's.
  const float gridBottom = grid->contentBounds().yMax;
  caption_->setPosition(sx + sw / 2, (gridBottom + sy + sh) / 2);
  // A long count never runs past the screen's sides.
  if (caption_->width() > 0.96f * sw) caption_->setScale(0.96f * sw / caption_->width());
  loaded = true;
}

void WobbetRoomSelectScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  eng::Transitions& tr = eng::engine().transitions();
  for (const Tile& t : tiles_) {
    if (!t.full) continue;
    eng::TransitionParams p;
    p.set(eng::Prop::MaskY, t.targetMaskY).ms(1000).ease(eng::easing::outQuad);
    p.tag = gaugeTag;
    tr.to(t.full, std::move(p));
  }
  // The check keeps a repeated show from registering the back key twice.
  if (!backKey_.listening()) backKey_.leaveOnRelease(app(), [this] { exit(); });
}

void WobbetRoomSelectScene::destroy() { backKey_.stop(); }

// The choice is stored before the scene change is asked for, and leaving_ makes a second tap, or a
// tap after exit, do nothing.
void WobbetRoomSelectScene::enter(const std::string& pet) {
  if (leaving_) return;
  leaving_ = true;
  app().persistentData->sub(state::wobbetRoom).set("selectedWobbet", pet);
  backKey_.stop();
  app().sceneManager->gotoScene("scenes.wobbetRoom", sceneName);
}

void WobbetRoomSelectScene::exit() {
  if (leaving_) return;
  leaving_ = true;
  backKey_.stop();
  app().sceneManager->gotoScene("scenes.mainMenu", sceneName);
}

std::unique_ptr<eng::Scene> makeWobbetRoomSelectScene() { return std::make_unique<WobbetRoomSelectScene>(); }
