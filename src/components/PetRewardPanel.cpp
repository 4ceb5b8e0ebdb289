/*
 * Builds the reward card in its constructor and then only reacts to taps. The background comes
 * first because its size gives the card's size, from which the Play button is placed; the other
 * parts use fixed card coordinates. Taps on Play and on the closer go to the caller's callbacks,
 * and the panel does not remove or hide itself.
 */
#include "components/PetRewardPanel.h"

#include "base/constants.h"
#include "engine/Engine.h"

namespace {
// A picture, or an empty group when it cannot be read, so the card still stands.
eng::DisplayObject* addPicture(eng::Group& parent, const std::string& path, const std::string& name) {
  eng::DisplayObject* o = nullptr;
  if (auto img = eng::Image::load(path))
    o = parent.insert(std::move(img));
  else
    o = parent.add<eng::Group>();
  o->name = name;
  return o;
}
}  // namespace

PetRewardPanel::PetRewardPanel(const std::string& pet, std::function<void()> onPlay,
                               std::function<void()> onClose) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  name = "challengeSegway.petReward";
  eng::DisplayObject* bg = addPicture(*this, e.resourcePath(c.assetsDir.challenges + "Congrats.png"),
                                      "challengeSegway.petReward.bg");
  // With the anchor at the top left, the positions below count from the card's corner.
  bg->anchorX = bg->anchorY = 0;
  bg->addTapListener([](eng::TapEvent&) { return true; });
  w_ = bg->width();
  h_ = bg->height();
  if (!pet.empty()) {
    eng::DisplayObject* still =
        addPicture(*this, e.resourcePath(c.assetsDir.wobbet_stills + pet + ".png"), "");
    still->setPosition(130, 330);
    // The house comes with the installed content; without it the panel shows none.
    eng::DisplayObject* house =
        addPicture(*this, e.documentsPath("assets/img/wobbet-houses/" + pet + ".png"), "");
    house->setPosition(700, 330);
    house->setScale(1.2f);
  }
  eng::DisplayObject* play = addPicture(*this, e.resourcePath(c.assetsDir.challenges + "Play.png"),
                                        "challengeSegway.petReward.play");
  play->setPosition(w_ / 2, h_ * 0.95f);
  // Both callbacks are called without a test, so each must hold a function: an empty std::function
  // throws when called.
  play->addTapListener([onPlay = std::move(onPlay)](eng::TapEvent&) {
    onPlay();
    return true;
  });
  auto* closer = add<eng::Rect>(150, 150);
  closer->name = "challengeSegway.petReward.close";
  closer->setPosition(800, 80);
  closer->isVisible = false;
  // Keeps the closer receiving taps although it is not drawn.
  closer->isHitTestable = true;
  closer->addTapListener([onClose = std::move(onClose)](eng::TapEvent&) {
    onClose();
    return true;
  });
}
