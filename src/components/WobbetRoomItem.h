#pragma once
// A restylable piece of a pet room: every variant picture of the piece, the
// current one shown, the next one on a tap, the choice stored in the child's
// inventory at once; with the piece's night overlay, the sleeping pet or
// Turvel, and a hit area that follows the drawn outline of that furniture.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Display.h"

namespace eng {
class Sprite;
}

class WobbetRoomItem : public eng::Group {
 public:
  struct Variant {
    eng::Group* entry = nullptr;  // hidden group holding the picture
    std::string fileName;
    eng::DisplayObject* itemObj = nullptr;  // none while not built
    std::optional<float> restY;             // remembered the first time it is animated
  };

  // The pet id the choices are stored under is read now, so an item keeps
  // storing for its own pet even after the room's state is cleared.
  WobbetRoomItem(AppContext& app, std::string folderName, const std::string& currentFile,
                 const std::vector<std::string>& files, float anchorX, float anchorY);

  std::string folderName;
  std::string petId;
  bool isUnlocked = true;
  std::vector<Variant> allItems;
  std::optional<int> curItemIdx;  // 1-based
  eng::Group* hitAreaObj = nullptr;
  eng::DisplayObject* overlay = nullptr;
  eng::DisplayObject* overlay1 = nullptr;  // couch only
  eng::DisplayObject* overlay2 = nullptr;
  eng::Sprite* turvelSleeping = nullptr;
  eng::DisplayObject* wobbetSleeping = nullptr;
  std::function<void()> toggleMode;

  void change(bool animate);
  void changeTo(const std::string& fileName);
  Variant* getCurrentItem();
  void saveItem();
  void showOverlay(bool show);
  void updateOverlay();
  eng::DisplayObject* selectCouchOverlay(const std::string& fileName) const;
  void addSleepingTurvel(std::unique_ptr<eng::Sprite> sprite);
  void showSleepingTurvel(bool show);
  void addSleepingWobbet(const std::string& petId);
  void showSleepingWobbet(bool show);

  void createItem(Variant& v);
  void destroyItem(Variant& v);

  // The size of the variant pictures built so far (unscaled).
  float itemWidth() const { return w_; }
  float itemHeight() const { return h_; }
  float anchorXOf() const { return ax_; }
  float anchorYOf() const { return ay_; }

  // A couch variant's number: its file name without the non-digits.
  static int variantNumber(const std::string& fileName);
  bool lowEnd() const;

 private:
  std::unique_ptr<eng::DisplayObject> makePicture(const std::string& file, const std::string& folder) const;
  void makeOverlays();
  AppContext& app_;
  float ax_, ay_;
  float w_ = 0, h_ = 0;
};

// The touch shape of a room item for its folder name, at the item's anchor.
namespace WobbetRoomItemHitArea {
std::unique_ptr<eng::Group> create(const std::string& folderName, const WobbetRoomItem& item, float anchorX,
                                   float anchorY);
}
