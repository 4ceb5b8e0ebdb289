#pragma once
// The hall of fame: the five cards of the current child stacked in one place,
// taking turns with a short flip every 7 seconds.
#include <memory>
#include <vector>

#include "base/AppContext.h"
#include "engine/Display.h"
#include "engine/Timers.h"
#include "engine/Transitions.h"

class HallOfFameViewer : public eng::Group {
 public:
  static constexpr double flipMs = 200;
  static constexpr double holdMs = 7000;

  // Every card made with the child's figures of this moment, all transparent.
  static std::unique_ptr<HallOfFameViewer> create(AppContext& app);

  // Shows the next card and keeps cycling on its own.
  void anim();
  // Cancels the running flip and the pending wait: the cycle stops.
  void endAnim();

  int currentIndex() const { return current_; }
  const std::vector<eng::Group*>& cards() const { return cards_; }

 private:
  std::vector<eng::Group*> cards_;
  int current_ = 0;
  eng::TransitionId flip_ = 0;
};
