#pragma once
// The Add-Child tab of the paid edition's parent area: each child of the
// device as its avatar on a podium with an edit-avatar button, and "Add
// Child" slots for the free places up to four.
#include <cstdint>
#include <vector>

#include "classes/records.h"
#include "base/AppContext.h"
#include "engine/Display.h"
#include "engine/ScrollView.h"

class AddChildPanel : public eng::Group {
 public:
  static constexpr int places = 4;

  explicit AddChildPanel(AppContext& app);

  const std::vector<UserRecord>& children() const { return children_; }
  int addChildSlots() const { return addSlots_; }
  eng::ScrollView* row() const { return row_; }

  // A child's edit button: that child becomes current, then the avatar chooser changes its avatar.
  void editAvatar(int64_t userId);
  // An "Add Child" slot: the name form, then the avatar chooser, make a new child.
  void addChild();

 private:
  AppContext& app_;
  void createAddChildrenContent();
  void createChildrenGrp(float top);

  std::vector<UserRecord> children_;
  int addSlots_ = 0;
  eng::ScrollView* row_ = nullptr;
};
