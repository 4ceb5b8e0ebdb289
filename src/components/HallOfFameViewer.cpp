/*
 * Cycles through a stack of cards by squeezing the current one away to the left and then unfolding
 * the next. The cards are all built up front and stay in the group; only their alpha, position and
 * width change. anim() starts the leaving transition, whose end starts the entering one, whose end
 * sets a timer that calls anim() again. flip_ holds whichever transition is running, so endAnim()
 * can break the chain at each stage.
 */
#include "components/HallOfFameViewer.h"

#include "components/HallOfFameCard.h"
#include "engine/Engine.h"

std::unique_ptr<HallOfFameViewer> HallOfFameViewer::create(AppContext& app) {
  auto v = std::make_unique<HallOfFameViewer>();
  v->name = "hof";
  for (const std::string& icon : HallOfFameCard::allTypes()) {
    eng::Group* card = v->insert(HallOfFameCard::create(app, icon));
    card->alpha = 0;
    v->cards_.push_back(card);
  }
  // Starting on the last card makes the first anim() show the first one: with five cards, (4 + 1)
  // % 5 = 0.
  v->current_ = static_cast<int>(v->cards_.size()) - 1;
  return v;
}

void HallOfFameViewer::anim() {
  if (cards_.empty()) return;
  eng::Engine& e = eng::engine();
  // Ends a flip or wait still under way, so that two cycles never run side by side.
  endAnim();
  eng::Group* out = cards_[current_];
  current_ = (current_ + 1) % static_cast<int>(cards_.size());
  eng::Group* in = cards_[current_];
  out->x = 0;
  out->xScale = 1;
  in->x = 20;
  in->xScale = 0.1f;
  eng::TransitionParams leave;
  leave.alpha(0).x(-20).xScale(0.1f).ms(flipMs);
  leave.onComplete = [this, in, life = token()] {
    if (life.expired()) return;
    eng::TransitionParams enter;
    enter.alpha(1).x(0).xScale(1).ms(flipMs);
    enter.onComplete = [this, life] {
      if (life.expired()) return;
      // No transition runs during the wait, so endAnim() then has only the timer to cancel.
      flip_ = 0;
      after("hold", holdMs, [this] { anim(); });
    };
    flip_ = eng::engine().transitions().to(in, std::move(enter));
  };
  flip_ = e.transitions().to(out, std::move(leave));
}

void HallOfFameViewer::endAnim() {
  eng::Engine& e = eng::engine();
  if (flip_) e.transitions().cancel(flip_);
  cancelTimer("hold");
  flip_ = 0;
}
