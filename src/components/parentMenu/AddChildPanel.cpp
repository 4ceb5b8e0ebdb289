/*
 * Builds a scrolling row of podiums, one for each child and one for each free place, under a
 * heading. The children are read once in the constructor, and the row is laid out from that copy.
 * A tap ends in editAvatar() or addChild(); both do nothing during a scene transition, and both
 * set the profile's "create" flag before they change scene, so the flag matches the path taken.
 */
#include "components/parentMenu/AddChildPanel.h"

#include <algorithm>

#include "base/constants.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AvatarOnPodium.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {
const char* const parentArea = "scenes.parentMenu";
}

AddChildPanel::AddChildPanel(AppContext& app) : app_(app) {
  name = "addChild";
  children_ = app_.userDataService->getAllUsers();
  createAddChildrenContent();
}

void AddChildPanel::createAddChildrenContent() {
  eng::TextStyle hs;
  hs.font = menu::boldFont();
  hs.fontSize = 50;
  hs.align = eng::TextAlign::Center;
  auto* heading = add<eng::Text>("Your account can have up to 4 children", hs);
  heading->name = "addChild.heading";
  // The font is adjusted before the height is read below, because the row starts 20 under the
  // heading's final height.
  utils::adjustFontSizeOfText(*heading, 0.95 * constants().viewDefs.screen.width);
  heading->anchorY = 0;
  createChildrenGrp(heading->height() + 20);
}

void AddChildPanel::createChildrenGrp(float top) {
  const auto& sc = constants().viewDefs.screen;
  const float sw = static_cast<float>(sc.width), rowH = static_cast<float>(sc.height / 2);
  const float gap = 20;
  // Four children leave no free place; more (not made here) each keep their slot.
  addSlots_ = std::max(0, places - static_cast<int>(children_.size()));
  const int slots = static_cast<int>(children_.size()) + addSlots_;
  // Free places borrow the first child's avatar, or the pig when there are no children; its
  // picture is hidden further down but still gives the tap its area.
  const std::string firstAvatar = children_.empty() ? std::string("pig") : children_.front().avatar;

  eng::ScrollViewOptions o;
  o.width = sw;
  o.height = rowH;
  o.verticalScrollDisabled = true;
  row_ = add<eng::ScrollView>(o);
  row_->name = "addChild.row";
  row_->setPosition(-sw / 2, top);

  std::vector<eng::Group*> placed;
  // The tap handlers hold this token and check it before touching the panel, since they capture a
  // plain this pointer.
  const eng::LifeToken alive = token();
  for (int i = 0; i < slots; ++i) {
    const bool isChild = i < static_cast<int>(children_.size());
    AvatarOnPodium::Options po;
    if (isChild) {
      po.name = children_[i].name;
      po.avatar = children_[i].avatar;
      po.useStillImg = true;
    } else {
      po.name = "Add Child";
      po.avatar = firstAvatar;
      po.useStillImg = true;
      po.platform = std::to_string(app_.rng().range(1, 5));
    }
    AvatarOnPodium::Parts parts = AvatarOnPodium::create(app_, po);
    eng::Group* slot = row_->content().insert(std::move(parts.group));
    // A little under the row's height, so the edit button fits under the podium's name.
    utils::scaleDispObjByMinSide(*slot, 0.65 * rowH, 0.2 * sw);
    slot->name = isChild ? "addChild.child" + std::to_string(i + 1) : "addChild.add" + std::to_string(i + 1);
    placed.push_back(slot);
    if (!isChild) {
      // The podium with its name shows; the avatar's place still takes the tap.
      parts.avatar->isVisible = false;
      parts.avatar->isHitTestable = true;
      auto addTap = [this, alive](eng::TapEvent&) {
        if (!alive.expired()) addChild();
        return true;
      };
      parts.avatar->addTapListener(addTap);
      parts.podium->addTapListener(addTap);
      // The podium's parts get the same handler, so a tap on one of them also adds a child.
      for (const auto& part : parts.podium->children()) part->addTapListener(addTap);
    }
  }
  // Side by side, centred on the row's height; centred when they fit.
  float x = 0;
  // The slots are first measured from 0, then shifted together. Three slots 200 wide with gaps of
  // 20 bring x to 660; without the last gap the total is 640, and on a screen 1000 wide the row
  // starts at 180. A total wider than the screen starts at 0 and scrolls.
  std::vector<float> lefts;
  for (eng::Group* slot : placed) {
    lefts.push_back(x);
    x += slot->width() * slot->xScale + gap;
  }
  const float total = placed.empty() ? 0 : x - gap;
  const float start = total < sw ? (sw - total) / 2 : 0;
  row_->setScrollWidth(std::max(total, sw));
  for (size_t i = 0; i < placed.size(); ++i) {
    eng::Group* slot = placed[i];
    const float w = slot->width() * slot->xScale, h = slot->height() * slot->yScale;
    slot->setPosition(start + lefts[i] + w / 2, rowH / 2);
    // Children fill the first slots, so i is also the child's index; the free places after them
    // get no edit button.
    if (static_cast<int>(i) >= static_cast<int>(children_.size())) continue;
    eng::DisplayObject* edit =
        menu::addImage(row_->content(), menu::image(constants().assetsDir.parent, "Edit-Avatar.png"));
    edit->anchorY = 0;
    utils::scaleDispObjByWidth(*edit, w, true);
    edit->setPosition(slot->x, slot->y + 0.5f * h + 6);
    edit->name = "addChild.edit" + std::to_string(i + 1);
    // The handler keeps the id itself rather than an index into children_.
    const int64_t userId = children_[i].userId;
    edit->addTapListener([this, alive, userId](eng::TapEvent&) {
      if (!alive.expired()) editAvatar(userId);
      return true;
    });
  }
}

void AddChildPanel::editAvatar(int64_t userId) {
  if (app_.sceneManager->inTransition) return;
  // The child has to become the current user before the avatar scene opens; if that fails, the
  // panel stays where it is.
  if (!app_.userDataService->setUser(userId)) return;
  app_.persistentData->sub(state::playerProfile).set("create", false);
  app_.sceneManager->gotoScene("scenes.avatarSelect", parentArea, parentArea);
}

void AddChildPanel::addChild() {
  if (app_.sceneManager->inTransition) return;
  // Set to true here and to false in editAvatar(), so a value left from the other path is
  // overwritten.
  app_.persistentData->sub(state::playerProfile).set("create", true);
  app_.sceneManager->gotoScene("scenes.setPlayerName", parentArea, parentArea);
}
