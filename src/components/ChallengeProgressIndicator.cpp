/*
 * Draws a board of twelve places from a background, a layer of bursts and a layer of blips above
 * it. The live board picks each place's picture once from the pending place and turns one burst
 * there. The demonstration board builds both states of its ordinary places at once, and animate()
 * merely switches visibility. Both keep their pictures in `places_`, where a picture that failed
 * to load stays null, so later steps check before using one. Bursts turn from the moment they are
 * added until endAnimate().
 */
#include "components/ChallengeProgressIndicator.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "classes/AutopilotService.h"
#include "engine/Engine.h"

namespace {
// In place order: place 1 is the first entry.
constexpr eng::Vec2 points[ChallengeProgressIndicator::places] = {
    {70, 165}, {50, 225}, {130, 220}, {190, 155}, {270, 223}, {350, 180},
    {330, 97}, {225, 125}, {305, 30}, {180, 60},  {80, 115},  {110, 37},
};
constexpr double burstTurnMs = 3000;
constexpr double lightUpStepMs = 300;
}  // namespace

eng::Vec2 ChallengeProgressIndicator::placePoint(int place) {
  // Out-of-range places are clamped, so 0 gives place 1 and 13 gives place 12.
  return points[std::clamp(place, 1, places) - 1];
}

std::string ChallengeProgressIndicator::picture(const std::string& file) {
  return eng::engine().resourcePath(constants().assetsDir.challenges + file);
}

eng::Image* ChallengeProgressIndicator::addPicture(eng::Group& layer, const std::string& file, int place) {
  auto img = eng::Image::load(picture(file));
  if (!img) return nullptr;  // the load says which file is missing
  const eng::Vec2 p = placePoint(place);
  img->setPosition(p.x, p.y);
  img->name = "cpi.place" + std::to_string(place) + "." + file;
  return layer.insert(std::move(img));
}

// The reward-game picture: the place-6 picture turned 20 degrees about a point
// at 60% of its height.
void ChallengeProgressIndicator::addRewardGamePicture(int place) {
  eng::Image* img = addPicture(*blips_, "Blip6.png", place);
  if (!img) return;
  // The anchor moves after the position is set, so the point at 60% of the height lands on the
  // place's point and the picture sits slightly higher than its neighbours.
  img->anchorY = 0.6f;
  img->rotation = 20;
  places_[place - 1].blip = img;
}

eng::Image* ChallengeProgressIndicator::addBurst(int place) {
  eng::Image* b = addPicture(*bursts_, "Bar-Starburst.png", place);
  places_[place - 1].burst = b;
  if (b) turn(b);
  return b;
}

void ChallengeProgressIndicator::turn(eng::Image* burst) {
  if (!turning_) return;
  // 360 degrees looks the same as 0, so resetting here lets the next turn start without a visible
  // jump.
  burst->rotation = 0;
  eng::TransitionParams p;
  p.rotation(360).ms(burstTurnMs);
  // Each turn starts the next; removing the burst or endAnimate ends the chain.
  p.onComplete = [this, burst, life = burst->token()] {
    if (!life.expired()) turn(burst);
  };
  eng::engine().transitions().to(burst, std::move(p));
}

std::unique_ptr<ChallengeProgressIndicator> ChallengeProgressIndicator::emptyBoard(const std::string& name) {
  auto board = std::make_unique<ChallengeProgressIndicator>();
  board->name = name;
  if (auto bg = eng::Image::load(picture("progress-bg.png"))) {
    // A top-left anchor makes the group's coordinates match the picture's own units, which the
    // place points use.
    bg->anchorX = bg->anchorY = 0;
    bg->name = "cpi.board";
    board->insert(std::move(bg));
  }
  // Added before the blips so that the bursts are drawn under them.
  board->bursts_ = board->add<eng::Group>();
  board->blips_ = board->add<eng::Group>();
  return board;
}

std::unique_ptr<ChallengeProgressIndicator> ChallengeProgressIndicator::create(int pendingIndex,
                                                                               bool petItemPending) {
  auto board = emptyBoard("challengeProgressIndicator");
  // Clamped here as well, because `p` is compared with the places below and not just used for a
  // position.
  const int p = std::clamp(pendingIndex, 1, places);
  for (int i = 1; i <= places; ++i) {
    // With p = 4 and a pet item pending, places 1 to 4 show their own pictures, 5 and 7 to 11 show
    // Blip0, 6 the reward-game picture and 12 Blip12. Without the item, 12 shows the reward-game
    // picture too. Reward places never turn grey, however far ahead they are.
    if (i == places / 2 || (i == places && !petItemPending)) {
      board->addRewardGamePicture(i);
    } else if (i > p && !isRewardPlace(i)) {
      board->places_[i - 1].blip = board->addPicture(*board->blips_, "Blip0.png", i);
    } else {
      board->places_[i - 1].blip = board->addPicture(*board->blips_, "Blip" + std::to_string(i) + ".png", i);
    }
  }
  board->addBurst(p);
  return board;
}

std::unique_ptr<ChallengeProgressIndicator> ChallengeProgressIndicator::create(AppContext& app) {
  AutopilotService& ap = *app.autopilotService;
  const int p = ap.getPendingChallengeIndex();
  return create(p, ap.nextWobbetItem().has_value());
}

std::unique_ptr<ChallengeProgressIndicator> ChallengeProgressIndicator::tutorialView() {
  auto board = emptyBoard("challengeProgressIndicator.tutorial");
  board->tutorial_ = true;
  for (int i = 1; i <= places; ++i) {
    if (i == places / 2) {
      board->addRewardGamePicture(i);
    } else {
      Place& pl = board->places_[i - 1];
      pl.blip = board->addPicture(*board->blips_, "Blip" + std::to_string(i) + ".png", i);
      // Places 6 and 12 get no grey picture and show their reward from the start; only their burst
      // waits for animate().
      if (!isRewardPlace(i)) {
        if (pl.blip) pl.blip->isVisible = false;
        pl.grey = board->addPicture(*board->blips_, "Blip0.png", i);
      }
    }
    if (eng::Image* b = board->addBurst(i)) b->isVisible = false;
  }
  return board;
}

void ChallengeProgressIndicator::animate() {
  for (int i = 1; i <= places; ++i) {
    // Place 1 lights at 300 ms and place 12 at 3600 ms.
    after(i * lightUpStepMs, [this, i] {
      Place& pl = places_[i - 1];
      if (pl.grey) {
        pl.grey->isVisible = false;
        if (pl.blip) pl.blip->isVisible = true;
      }
      if (pl.burst) pl.burst->isVisible = true;
    });
  }
}

void ChallengeProgressIndicator::endAnimate() {
  // Cleared before the cancelling, so that a completion arriving now cannot start another turn.
  // Nothing sets it again, so the bursts of this board stay stopped.
  turning_ = false;
  for (Place& pl : places_)
    if (pl.burst) eng::engine().transitions().cancel(pl.burst);
}
