/*
 * Lays out a panel with a title, a close button and a grid of reward icons, and fades it in and
 * out. The constructor does all the layout and reads the flags once, so later changes to them do
 * not alter the icons. The caller sets orgY, the resting height, before show; show brings in the
 * panel first and then the cells, and hide blanks the cells once the panel has faded.
 */
#include "components/WobbetRoomIconsDialog.h"

#include <algorithm>

#include "base/constants.h"
#include "engine/Engine.h"

namespace {
// "chair%s.png" becomes "chair.png" when owned and "chair-dis.png" when not. The pattern must
// contain "%s": without it, replace would throw.
std::string fileFor(const std::string& pattern, bool owned) {
  std::string f = pattern;
  f.replace(f.find("%s"), 2, owned ? "" : "-dis");
  return f;
}
std::string keyOf(const std::string& pattern) { return pattern.substr(0, pattern.find("%s")); }
}  // namespace

// The order sets the place in the grid, which is filled column by column, and the number of names
// must fit its 4 columns of 3 rows.
const std::vector<std::string>& WobbetRoomIconsDialog::iconNames() {
  static const std::vector<std::string> names = {
      "bookcase%s.png", "chair%s.png",  "couch%s.png", "curtains%s.png", "turvel%s.png", "turvelpod%s.png",
      "lamp%s.png",     "lights%s.png", "night%s.png", "rug%s.png",      "tv%s.png",     "walls%s.png"};
  return names;
}

WobbetRoomIconsDialog::WobbetRoomIconsDialog(std::map<std::string, bool> f) : flags(std::move(f)) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  name = "wobbetRoom.rewardsDialog";
  constexpr int columns = 4, rows = 3;
  const float W = columns * boxSize;

  // Added first so that it lies beneath the rest; its real size is set below, once the height of
  // the band is known.
  auto* bg = add<eng::RoundedRect>(10, 10, 20);
  bg->fill = eng::Fill::gradient(eng::Color::rgb255(255, 248, 225), eng::Color::rgb255(255, 214, 150));
  bg->strokeColor = eng::Color::rgb255(196, 120, 40);
  bg->strokeWidth = 3;
  bg->anchorX = bg->anchorY = 0;
  bg->name = "wobbetRoom.rewardsDialog.bg";
  bg->addTouchListener([](eng::TouchEvent&) { return true; });
  bg->addTapListener([](eng::TapEvent&) { return true; });

  eng::TextStyle ts;
  ts.font = e.resourcePath(c.fonts.BPReplayBold);
  ts.fontSize = 50;
  ts.color = eng::Color::rgb255(120, 60, 20);
  auto* title = add<eng::Text>("Rewards", ts);
  const float titleH = title->height();

  // The close button stands in the title's band, 5 units down from the top;
  // the band grows to hold it, so it never lies over the first row's icons.
  std::unique_ptr<eng::DisplayObject> close =
      eng::Image::load(e.resourcePath(c.assetsDir.general + "close_btn-2.png"));
  // With a title 55 high and a button 60 high at scale 1 the band is 5 + 60 + 5 = 70; without a
  // button image it is 55.
  const float band = std::max(titleH, close ? 5 + close->height() * close->yScale + 5 : 0.f);

  int i = 0;
  for (const std::string& pattern : iconNames()) {
    Cell cell;
    // Index 4 ("turvel") gives column 4 / 3 = 1 and row 4 % 3 = 1, so its centre is at x = 75 +
    // 150 = 225.
    cell.column = i / rows;
    cell.row = i % rows;
    cell.cell = add<eng::Group>();
    auto* square = cell.cell->add<eng::Rect>(boxSize, boxSize);
    square->fill = eng::Fill::none();
    // A kind missing from the flags counts as not owned; the count check comes first because at
    // would throw.
    const bool owned = flags.count(keyOf(pattern)) && flags.at(keyOf(pattern));
    auto icon =
        eng::Image::load(e.resourcePath(c.assetsDir.wobbet_room + "icons/" + fileFor(pattern, owned)));
    // An icon that fails to load leaves cell.icon null, but the cell keeps its place in the grid.
    if (icon) {
      icon->setScale(iconScale());
      icon->name = "wobbetRoom.icon." + keyOf(pattern) + (owned ? "" : "-dis");
      cell.icon = cell.cell->insert(std::move(icon));
    }
    cell.cell->setPosition(boxSize / 2 + boxSize * cell.column, band + boxSize / 2 + boxSize * cell.row);
    cell.cell->alpha = 0.001f;
    icons.push_back(cell);
    ++i;
  }
  title->setPosition(W / 2, titleH / 2 + titleH / 10);
  const float H = band + rows * boxSize + 20;
  bg->setWidth(W);
  bg->setHeight(H);
  bg->setPosition(0, 0);
  if (close) {
    close->anchorX = 1;
    close->anchorY = 0;
    close->setPosition(W, 5);
    close->name = "wobbetRoom.rewardsDialog.close";
    eng::DisplayObject* btn = insert(std::move(close));
    // Only the start of a touch closes the panel; the other phases are just swallowed. The gift
    // pictures are swapped before the caller is told.
    btn->addTouchListener([this](eng::TouchEvent& ev) {
      if (ev.phase != eng::TouchPhase::Began) return true;
      hide();
      if (giftClosed) giftClosed->isVisible = true;
      if (giftOpened) giftOpened->isVisible = false;
      if (onClosedByButton) onClosedByButton();
      return true;
    });
  }
  // The group's origin is its top left; centre it on its own box.
  for (const auto& child : children()) {
    // Up to here positions count from the top left. With W = 600 and H = 540 the children move by
    // -300 and -270, which puts the panel's middle on the origin.
    child->x -= W / 2;
    child->y -= H / 2;
  }
}

void WobbetRoomIconsDialog::show() {
  eng::Transitions& t = eng::engine().transitions();
  t.cancel(this);
  // Starts a little off the resting height so the panel slides into place: from y = 200 it starts
  // at 180 and moves to orgY.
  y = 0.9f * y;
  t.to(this, eng::TransitionParams().alpha(1).y(orgY).ms(400).ease(eng::easing::outCubic).then([this] {
    eng::Transitions& tr = eng::engine().transitions();
    for (Cell& c : icons) {
      tr.cancel(c.cell);
      c.cell->setScale(0.5f);
      tr.to(c.cell, eng::TransitionParams()
                        .scale(1)
                        .alpha(1)
                        .ms(500)
                        .after(70.0 * c.row + 70.0 * c.column)
                        .ease(eng::easing::outBack));
    }
  }));
}

void WobbetRoomIconsDialog::hide() {
  eng::Transitions& t = eng::engine().transitions();
  t.cancel(this);
  t.to(this, eng::TransitionParams().alpha(0).y(0.9f * orgY).ms(400).ease(eng::easing::outCubic).then([this] {
    eng::Transitions& tr = eng::engine().transitions();
    for (Cell& c : icons) {
      // A cell may still be fading in from show; if that went on, it would raise the alpha again
      // after the reset.
      tr.cancel(c.cell);
      c.cell->alpha = 0;
    }
  }));
}
