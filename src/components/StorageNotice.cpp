/*
 * Words a storage problem as a heading and a body, and shows them in a window that blocks the
 * screen. The first show picks the text and passes it to the second, which builds a cover group
 * holding a shade and the prompt window. OK removes the cover and its children with it, so no
 * state remains between calls.
 */
#include "components/StorageNotice.h"

#include "base/constants.h"
#include "components/PromptWindow.h"
#include "engine/Engine.h"

namespace storageNotice {

Text textFor(UserDataService::StorageProblem problem, const std::string& keptAs) {
  using P = UserDataService::StorageProblem;
  switch (problem) {
    case P::DamagedAndKept:
      return {"Saved Data Was Damaged", "The app's saved data could not be read. It is kept as \"" + keptAs +
                                            "\" in the app's data folder, and the app starts afresh."};
    case P::NotWritable:
      return {"Nothing Can Be Saved",
              "The app's data folder cannot be written to, so nothing a child does can be kept. Check the "
              "folder's free space and permissions, then start the app again."};
    case P::None:
      break;
  }
  // None ends here with both texts empty; show returns before asking for it.
  return {};
}

Text noSpace() {
  return {
      "Not Enough Space",
      "This device is out of storage space, so new activities cannot be downloaded and progress may not be "
      "saved. Please free some space on the device, then start the app again."};
}

void show(eng::Group& view, UserDataService::StorageProblem problem, const std::string& keptAs) {
  if (problem == UserDataService::StorageProblem::None) return;
  show(view, textFor(problem, keptAs));
}

void show(eng::Group& view, const Text& t) {
  const auto& screen = constants().viewDefs.screen;
  auto* cover = view.add<eng::Group>();
  cover->name = "storageNotice";
  // Nothing below is reached while the notice is up.
  auto* shade = cover->add<eng::Rect>(static_cast<float>(screen.width), static_cast<float>(screen.height));
  shade->anchorX = shade->anchorY = 0;
  shade->setPosition(static_cast<float>(screen.originX), static_cast<float>(screen.originY));
  shade->setFillColor({0, 0, 0, 0.45f});
  // Touches and taps are separate events, so each needs a listener that returns true to count as
  // handled.
  shade->addTouchListener([](eng::TouchEvent&) { return true; });
  shade->addTapListener([](eng::TapEvent&) { return true; });
  PromptWindow::Options o;
  o.headingText = t.heading;
  o.subText = t.body;
  o.yesBtnLabel = "OK";
  o.hideCloseBtn = true;
  const eng::LifeToken alive = cover->token();
  o.yesBtnCB = [cover, alive] {
    // The cover may be gone with its view before OK is tapped, so the token is asked before the
    // plain pointer is used.
    if (!alive.expired()) cover->removeSelf();
  };
  // Inserted after the shade, so the window lies above it and its button can be reached.
  auto* w = cover->insert(std::make_unique<PromptWindow>(std::move(o)));
  w->name = "storageNotice.window";
  w->isVisible = true;
}

}  // namespace storageNotice
