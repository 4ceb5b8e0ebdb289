/*
 * Builds the two gate halves at a height taken from the track and keeps them at one shared x.
 * initX() sets the start from the race time and the runner, and move() then scrolls the halves
 * left by adding to the distance covered. `back` and `front` still work after the caller takes
 * ownership, for as long as the halves exist.
 */
#include "components/FinishGate.h"

#include "base/constants.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {
std::unique_ptr<eng::DisplayObject> gateHalf(const std::string& file, float height) {
  std::unique_ptr<eng::DisplayObject> img =
      eng::Image::load(eng::engine().resourcePath(constants().assetsDir.game + file));
  // A plain bar keeps both halves non-null when a picture is missing.
  if (!img) img = std::make_unique<eng::Rect>(height * 0.2f, height);
  utils::scaleDispObjByHeight(*img, height);
  return img;
}
}  // namespace

FinishGate::FinishGate(double) {
  const auto& race = constants().gameDefs.racingGame;
  const float h = static_cast<float>(2.1 * race.trackHeight);
  backOwned_ = gateHalf("finish_gate_back.png", h);
  frontOwned_ = gateHalf("finish_gate_front.png", h);
  back = backOwned_.get();
  front = frontOwned_.get();
  back->name = "finishGate.back";
  front->name = "finishGate.front";
  back->y = static_cast<float>(race.trackYPos + 0.1 * race.trackHeight);
  front->y = back->y - 1;
}

float FinishGate::raceDistance(double seconds) {
  // The speed counts per frame: 5 units at 60 frames a second for 10 seconds make 3000.
  return static_cast<float>(constants().gameDefs.racingGame.scrollingSpeed * constants().fps * seconds);
}

void FinishGate::move(float distance) {
  moved_ += distance;
  place();
}

void FinishGate::place() {
  back->x = static_cast<float>(startX_ - moved_);
  front->x = back->x;
}

void FinishGate::initX(double seconds, const eng::DisplayObject& runner) {
  const float shownWidth = runner.width() * runner.xScale;
  startX_ = static_cast<double>(runner.x) + raceDistance(seconds) + 0.937 * shownWidth / 2;
  // Starts the distance afresh, so the gate can be set up again for another race.
  moved_ = 0;
  place();
}
