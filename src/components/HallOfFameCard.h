#pragma once
// One card of the hall of fame: an achievement of the current child (stars,
// pet rewards, problems solved, reward games played, books read) on the card
// background, anchored at its centre.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Display.h"

namespace HallOfFameCard {

// The card kinds; each value is the icon file that also names the card.
struct Types {
  std::string stars = "Stars.png";
  std::string wobbetRewards = "Wobbet-Rewards.png";
  std::string problems = "Problems.png";
  std::string rewardGames = "Reward-Game.png";
  std::string books = "Books.png";
};
const Types& types();
// The kinds in the order the viewer cycles through them.
std::vector<std::string> allTypes();

// The figure text of a card: "n of total" for stars, rewards and books, the
// number alone otherwise. `figure` replaces the child's own number.
std::string figureText(AppContext& app, const std::string& icon,
                       std::optional<int64_t> figure = std::nullopt);

// The card group (named "hofCard.<icon>"), anchored at its centre.
std::unique_ptr<eng::Group> create(AppContext& app, const std::string& icon,
                                   std::optional<int64_t> figure = std::nullopt);

}  // namespace HallOfFameCard
