#pragma once
// "scenes.challengeSegway": the result and next-challenge screen with its
// guide pet and speech.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/records.h"
#include "engine/Random.h"
#include "engine/Scenes.h"

// The guide's playlist (without duplicates), built from what the screen knows.
struct GuidePlaylistInput {
  bool hasLastResult = false;
  bool showResult = false;
  int stars = 3;
  std::optional<std::string> nextPreAudio;  // "A.B|C"
  std::string lastType;                     // the round's reward: "Reward" or "Wobbet Reward"
  bool lastItemIsPet = false;               // the pending item is the pet itself
  int before = 0;                           // challenges ahead of the reward
  std::optional<std::string> nextItemAudio;
};
// At most this many clips of the chosen PreAudio alternative are spoken.
constexpr size_t maxIntroClips = 8;
std::vector<std::string> buildGuidePlaylist(const GuidePlaylistInput& in, eng::Random& random);

std::unique_ptr<eng::Scene> makeChallengeSegwayScene();
