#pragma once
// The pet room's "Rewards" panel: the icons of the twelve room reward kinds,
// in colour when owned and in their disabled look when not. It only shows:
// its icons take no taps and its background swallows every touch.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Display.h"

class WobbetRoomIconsDialog : public eng::Group {
 public:
  static const std::vector<std::string>& iconNames();
  // Flags keyed by the pattern without "%s.png" ("bookcase", "chair", ...).
  explicit WobbetRoomIconsDialog(std::map<std::string, bool> flags);

  void show();
  void hide();
  bool isOpen() const { return alpha > 0; }

  struct Cell {
    eng::Group* cell = nullptr;
    eng::DisplayObject* icon = nullptr;
    int column = 0, row = 0;  // 0-based
  };
  std::map<std::string, bool> flags;
  float boxSize = 150;
  std::vector<Cell> icons;
  eng::DisplayObject* giftClosed = nullptr;
  eng::DisplayObject* giftOpened = nullptr;
  float orgY = 0;
  // After the dialog's own close button has closed it.
  std::function<void()> onClosedByButton;

 private:
  float iconScale() const { return boxSize / 100; }
};
