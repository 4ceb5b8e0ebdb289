#pragma once
// The finish gate: a back and a front half, so the runners pass through it.
// It starts far to the right and scrolls in to reach the runners when the
// race time is up. The halves live in the caller's group.
#include <memory>

#include "engine/Display.h"

class FinishGate {
 public:
  // Builds both halves (the back one first, so the caller can put it behind
  // the runners); they belong to whatever group the caller inserts them into.
  explicit FinishGate(double gameDurationSeconds);

  std::unique_ptr<eng::DisplayObject> takeBack() { return std::move(backOwned_); }
  std::unique_ptr<eng::DisplayObject> takeFront() { return std::move(frontOwned_); }
  void move(float distance);
  // Both halves at the distance the scenery covers in the race time, past the runner's middle.
  void initX(double gameDurationSeconds, const eng::DisplayObject& runner);
  // The distance scrolled in a race of that many seconds.
  static float raceDistance(double gameDurationSeconds);

  eng::DisplayObject* back = nullptr;
  eng::DisplayObject* front = nullptr;

 private:
  void place();
  std::unique_ptr<eng::DisplayObject> backOwned_, frontOwned_;
  // Kept apart and in double, so thousands of small steps add up exactly.
  double startX_ = 0, moved_ = 0;
};
