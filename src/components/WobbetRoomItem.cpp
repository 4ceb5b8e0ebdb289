/*
 * Shows one piece of room furniture and switches between its variant pictures. The constructor
 * gives each variant its own hidden group, builds pictures, shows the current one, and then adds
 * the touch shape, which needs the picture sizes, and the overlays. A finished touch leads to
 * change() or, for the window, to toggleMode. Both change() and changeTo() move curItemIdx and end
 * in saveItem(), which passes the choice to the inventory. curItemIdx counts from 1 and is empty
 * while no variant is current, so using it on allItems means subtracting 1.
 */
#include "components/WobbetRoomItem.h"

#include <algorithm>
#include <cctype>

#include "base/PersistentData.h"
#include "base/constants.h"
#include "base/stateKeys.h"
#include "classes/InventoryService.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"

namespace {

std::string roomFile(const std::string& folder, const std::string& file) {
  return eng::engine().resourcePath(constants().assetsDir.wobbet_room + folder + "/" + file);
}

// A picture, or an empty group (the console says why) so that a missing file
// leaves a gap instead of stopping the room.
std::unique_ptr<eng::DisplayObject> picture(const std::string& path, float ax, float ay) {
  if (auto img = eng::Image::load(path)) {
    img->anchorX = ax;
    img->anchorY = ay;
    return img;
  }
  return std::make_unique<eng::Group>();
}

// The curtain files hold one half: the half flipped on the left and the half
// itself on the right, meeting at the middle; the pair takes the anchor.
std::unique_ptr<eng::DisplayObject> mirroredPair(const std::string& path, float ax, float ay) {
  auto pair = std::make_unique<eng::Group>();
  auto right = eng::Image::load(path);
  if (!right) return pair;
  const float w = right->width(), h = right->height();
  auto left = std::make_unique<eng::Image>(path, w, h);
  // Both halves are placed by their centres, measured from the pair's top left corner. With ax 0.5
  // and a half 100 wide, left0 is -100, the centres land at -50 and 50, and the halves meet at 0.
  // With ax 0 the centres are 50 and 150.
  const float left0 = -ax * 2 * w, top0 = -ay * h;
  left->xScale = -1;
  left->setPosition(left0 + w / 2, top0 + h / 2);
  right->setPosition(left0 + 1.5f * w, top0 + h / 2);
  pair->insert(std::move(left));
  pair->insert(std::move(right));
  return pair;
}

}  // namespace

bool WobbetRoomItem::lowEnd() const { return app_.isLowEndDevice; }

int WobbetRoomItem::variantNumber(const std::string& fileName) {
  std::string digits;
  for (char c : fileName)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  // At most nine digits reach stoi, because 999999999 still fits an int while a longer run could
  // throw. "couch12.png" gives 12, and a name without digits gives 0.
  return digits.empty() ? 0 : std::stoi(digits.substr(0, 9));
}

WobbetRoomItem::WobbetRoomItem(AppContext& app, std::string folder, const std::string& currentFile,
                               const std::vector<std::string>& files, float anchorX, float anchorY)
    : folderName(std::move(folder)), app_(app), ax_(anchorX), ay_(anchorY) {
  petId = app_.persistentData->sub(state::wobbetRoom).text("selectedWobbet");
  name = "wobbetRoom.item." + folderName;
  for (const std::string& f : files) {
    Variant v;
    v.fileName = f;
    v.entry = add<eng::Group>();
    v.entry->isVisible = false;
    allItems.push_back(v);
  }
  // A currentFile that matches no variant leaves curItemIdx empty: no picture is shown, and
  // saveItem() stores nothing until a variant is chosen.
  for (size_t i = 0; i < allItems.size(); ++i)
    if (allItems[i].fileName == currentFile) curItemIdx = static_cast<int>(i) + 1;
  for (size_t i = 0; i < allItems.size(); ++i) {
    const bool current = curItemIdx && *curItemIdx == static_cast<int>(i) + 1;
    // A low-end device builds just the current picture here; change() and changeTo() build another
    // one when it is needed.
    if (current || !lowEnd()) createItem(allItems[i]);
    if (current) allItems[i].entry->isVisible = true;
  }
  // The largest width and the largest height are taken separately over the built pictures. This
  // must come before the hit area, which reads both through itemWidth() and itemHeight().
  for (const Variant& v : allItems)
    if (v.itemObj) {
      w_ = std::max(w_, v.itemObj->width());
      h_ = std::max(h_, v.itemObj->height());
    }
  auto hit = WobbetRoomItemHitArea::create(folderName, *this, ax_, ay_);
  hitAreaObj = insert(std::move(hit));
  hitAreaObj->addTouchListener([this](eng::TouchEvent& e) {
    // Only the end of a touch on an unlocked piece acts, but the listener returns true for every
    // phase. The wall is the piece that changes without animation.
    if (e.phase != eng::TouchPhase::Ended || !isUnlocked) return true;
    if (folderName == "wall_window") {
      if (toggleMode) toggleMode();
    } else {
      change(folderName != "wall");
    }
    return true;
  });
  makeOverlays();
}

std::unique_ptr<eng::DisplayObject> WobbetRoomItem::makePicture(const std::string& file,
                                                                const std::string& folder) const {
  const std::string path = roomFile(folder, file);
  return folderName == "curtain" ? mirroredPair(path, ax_, ay_) : picture(path, ax_, ay_);
}

void WobbetRoomItem::createItem(Variant& v) {
  if (v.itemObj) return;
  v.itemObj = v.entry->insert(makePicture(v.fileName, folderName));
}

void WobbetRoomItem::destroyItem(Variant& v) {
  if (!v.itemObj) return;
  // The entry group stays, so the variant keeps its place in the drawing order; clearing the
  // pointer lets createItem() build the picture again.
  v.itemObj->removeSelf();
  v.itemObj = nullptr;
}

void WobbetRoomItem::makeOverlays() {
  auto add = [this](const std::string& file) { return insert(makePicture(file, "overlays")); };
  if (folderName == "curtain") {
    overlay = add("curtain_overlay.png");
    overlay->isVisible = false;
  } else if (folderName == "wobbetchair") {
    overlay = add("wobbetchair_overlay.png");
  } else if (folderName == "couch") {
    overlay1 = add("couch_overlay.png");
    overlay2 = add("couch2_overlay.png");
    // Both couch overlays start hidden and at alpha 0. From here on alpha marks which of them is
    // selected, while isVisible, set by showOverlay(), says whether the selected one is on.
    for (auto* o : {overlay1, overlay2}) {
      o->isVisible = false;
      o->alpha = 0;
    }
    const Variant* cur = curItemIdx ? &allItems[*curItemIdx - 1] : nullptr;
    overlay = selectCouchOverlay(cur ? cur->fileName : "");
    overlay->alpha = 0.7f;
  } else if (folderName == "turvelpod") {
    overlay = add("turvel_pod_overlay.png");
    overlay->alpha = 0.8f;
  }
  if (overlay1) overlay1->name = "wobbetRoom.couchOverlay1";
  if (overlay2) overlay2->name = "wobbetRoom.couchOverlay2";
  if (overlay && !overlay1) overlay->name = "wobbetRoom.overlay." + folderName;
}

WobbetRoomItem::Variant* WobbetRoomItem::getCurrentItem() {
  return curItemIdx ? &allItems[*curItemIdx - 1] : nullptr;
}

// Steps to the next variant, wrapping from the last to the first, then updates the couch overlay
// and saves. A locked piece or one without variants is left as it is.
void WobbetRoomItem::change(bool animate) {
  if (!isUnlocked || allItems.empty()) return;
  const int n = static_cast<int>(allItems.size());
  // Without a current variant the cycle starts at the first.
  const int i = curItemIdx.value_or(n);
  if (lowEnd()) {
    // Frees the picture before the current one, so that about two stay built: the one going out
    // and the one coming in. With 4 variants and i 2, picture 1 goes and 3 is built. With a single
    // variant, before equals i and nothing may be freed.
    const int before = i == 1 ? n : i - 1;
    if (before != i) destroyItem(allItems[before - 1]);
  }
  // i counts from 1, so i % n is already the 0-based index of the next variant: with n 4, i 3
  // gives 4 and i 4 gives 1.
  const int next = i % n + 1;
  Variant& nv = allItems[next - 1];
  createItem(nv);
  eng::Transitions& t = eng::engine().transitions();
  Variant* old = curItemIdx ? &allItems[i - 1] : nullptr;
  // With a single variant old and new are the same entry, which must not be faded out while it is
  // being shown.
  if (old && old != &nv) {
    t.cancel(old->entry);
    if (animate) {
      t.to(old->entry, eng::TransitionParams().alpha(0).ms(200));
    } else {
      old->entry->isVisible = false;
    }
  }
  t.cancel(nv.entry);
  // The resting height is taken once, before the first 20 unit offset. A quick second tap can
  // cancel a slide halfway, and reading y then would let the entry drift.
  if (!nv.restY) nv.restY = nv.entry->y;
  nv.entry->isVisible = true;
  if (animate) {
    nv.entry->alpha = 0;
    nv.entry->y = *nv.restY - 20;
    t.to(nv.entry, eng::TransitionParams().alpha(1).y(*nv.restY).ms(300));
  } else {
    nv.entry->alpha = 1;
    nv.entry->y = *nv.restY;
  }
  curItemIdx = next;
  updateOverlay();
  saveItem();
}

// Switches at once to a named variant, without the lock check of change(). An unknown name keeps
// the current variant, which is then saved again.
void WobbetRoomItem::changeTo(const std::string& fileName) {
  auto it = std::find_if(allItems.begin(), allItems.end(),
                         [&](const Variant& v) { return v.fileName == fileName; });
  if (it != allItems.end()) {
    const int idx = static_cast<int>(it - allItems.begin()) + 1;
    eng::Transitions& t = eng::engine().transitions();
    if (Variant* cur = getCurrentItem(); cur && cur != &*it) {
      t.cancel(cur->entry);
      cur->entry->isVisible = false;
    }
    createItem(*it);
    t.cancel(it->entry);
    it->entry->isVisible = true;
    // An earlier change() may have left this entry faded out or partway through its slide, so
    // alpha and height are put back as well.
    it->entry->alpha = 1;
    if (it->restY) it->entry->y = *it->restY;
    curItemIdx = idx;
  }
  saveItem();
}

void WobbetRoomItem::saveItem() {
  const Variant* cur = getCurrentItem();
  if (!cur || petId.empty() || !app_.inventoryService) return;
  // The window is stored as a day or night setting instead of a file name: "wall_window3.jpg"
  // means night, and any other variant means day. Other pieces store the file name under the pet
  // id and folder name.
  if (folderName == "wall_window")
    app_.inventoryService->updateUserInventory(petId, petId + "_daysetting",
                                               cur->fileName == "wall_window3.jpg" ? "night" : "day");
  else
    app_.inventoryService->updateUserInventory(petId, petId + "_" + folderName, cur->fileName);
}

void WobbetRoomItem::showOverlay(bool show) {
  if (overlay) overlay->isVisible = show;
}

eng::DisplayObject* WobbetRoomItem::selectCouchOverlay(const std::string& fileName) const {
  // Couch numbers up to 10 use overlay1 and higher ones overlay2, so "couch10.png" takes the first
  // and "couch11.png" the second. A name without digits counts as 0 and takes the first.
  return variantNumber(fileName) > 10 ? overlay2 : overlay1;
}

void WobbetRoomItem::updateOverlay() {
  if (folderName != "couch" || !overlay) return;
  const Variant* cur = curItemIdx ? &allItems[*curItemIdx - 1] : nullptr;
  eng::DisplayObject* next = selectCouchOverlay(cur ? cur->fileName : "");
  // The new overlay inherits the visibility of the old one. Old and new may be the same object, so
  // alpha must drop to 0 before it is raised, not after.
  const bool shown = overlay->isVisible;
  overlay->alpha = 0;
  next->alpha = 0.8f;
  next->isVisible = shown;
  overlay = next;
}

void WobbetRoomItem::addSleepingTurvel(std::unique_ptr<eng::Sprite> sprite) {
  // Placed as fractions of the piece's size, which the constructor has already measured.
  sprite->setPosition(0.52f * w_, 0.8f * h_);
  turvelSleeping = insert(std::move(sprite));
}

void WobbetRoomItem::showSleepingTurvel(bool show) {
  if (turvelSleeping) turvelSleeping->isVisible = show;
}

void WobbetRoomItem::addSleepingWobbet(const std::string& pet) {
  auto pic = picture(roomFile("wobbet_sleeping", pet + ".png"), 0, 1);
  pic->setPosition(0.28f * w_, -0.25f * h_);
  pic->name = "wobbetRoom.sleepingWobbet";
  wobbetSleeping = insert(std::move(pic));
  // The pulse is relative to the picture's own scale, growing by 3 percent in one second and
  // returning in the next, so it ends each round at its starting size.
  const float s = wobbetSleeping->xScale;
  eng::engine().transitions().repeatForever(
      wobbetSleeping, {eng::TransitionParams().scale(1.03f * s).ms(1000).ease(eng::easing::inOutQuad),
                       eng::TransitionParams().scale(s).ms(1000).ease(eng::easing::inOutQuad)});
}

void WobbetRoomItem::showSleepingWobbet(bool show) {
  if (wobbetSleeping) wobbetSleeping->isVisible = show;
}

namespace WobbetRoomItemHitArea {

std::unique_ptr<eng::Group> create(const std::string& folder, const WobbetRoomItem& item, float ax,
                                   float ay) {
  // The shapes are fractions of the largest built picture and share the item's anchor, so each
  // offset below is relative to that anchor. A folder name without a branch gets an empty area.
  const float W = item.itemWidth(), H = item.itemHeight();
  auto area = std::make_unique<eng::Group>();
  area->name = "wobbetRoom.hitArea." + folder;
  // Invisible rectangles still take touches.
  auto rect = [&](float w, float h, float x, float y) {
    auto* r = area->add<eng::Rect>(w, h);
    r->anchorX = ax;
    r->anchorY = ay;
    r->setPosition(x, y);
    r->isVisible = false;
    r->isHitTestable = true;
  };
  // Round shapes are drawn nearly transparent so that they stay touchable.
  auto round = [&](float w, float h, float x, float y) {
    // A circle of radius 0.5 is 1 unit across, so the scales are directly the width and height of
    // the ellipse.
    auto* c = area->add<eng::Circle>(0.5f);
    c->anchorX = ax;
    c->anchorY = ay;
    c->xScale = w;
    c->yScale = h;
    c->setPosition(x, y);
    c->alpha = 0.01f;
  };
  if (folder == "wall" || folder == "tv") {
    rect(W, H, 0, 0);
  } else if (folder == "wall_window" || folder == "lamp") {
    rect(0.8f * W, 0.9f * H, 0, 0);
  } else if (folder == "curtain") {
    // One strip for each side of the curtain, leaving the middle free. With W 500 each strip is
    // 100 wide, and the offsets are 20 and 380, so both keep 20 from the outer edge when the
    // anchor is on the left.
    const float w = 0.2f * W;
    rect(w, 0.9f * H, 0.2f * w, 0);
    rect(w, 0.9f * H, W - 1.2f * w, 0);
  } else if (folder == "rug") {
    round(0.85f * W, 0.5f * H, 0, 0.45f * H);
  } else if (folder == "turvelpod") {
    const float w = 0.8f * W;
    rect(w, H, (W - w) / 2, 0);
  } else if (folder == "bookshelf") {
    const float w = 0.9f * W, h = 0.7f * H;
    // Negative offsets of half the spare size centre the smaller rectangle on the picture when the
    // anchor is its bottom right corner.
    rect(w, h, -(W - w) / 2, -(H - h) / 2);
  } else if (folder == "couch") {
    const float h = 0.8f * H;
    rect(0.9f * W, h, 0, 0.05f * h);
  } else if (folder == "wobbetchair") {
    // The smaller side is the diameter, which keeps the shape a true circle inside the picture's
    // width, and it is moved up by a fifth of the height.
    const float d = std::min(W, H);
    round(d, d, (W - d) / 2, -0.2f * H);
  } else if (folder == "partylight") {
    rect(0.6f * W, 0.8f * H, 0, 0);
  }
  return area;
}

}  // namespace WobbetRoomItemHitArea
