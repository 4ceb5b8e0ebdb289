#pragma once
// "scenes.rewardGames.rpsGame": one throw of rock, paper, scissors between the
// child and the app, played out by two hosts on platforms. It keeps no score
// and leads nowhere; once thrown it stays as it is.
#include <memory>
#include <optional>
#include <string>

#include "engine/Scenes.h"

// Who won the throw, for tests: "child", "app" or "tie"; nothing before it ends.
struct RockPaperScissorsState {
  std::optional<std::string> childChoice, appChoice, outcome;
};

// "rock" beats "scissors", "scissors" beats "paper", "paper" beats "rock".
bool rpsBeats(const std::string& a, const std::string& b);
std::unique_ptr<eng::Scene> makeRockPaperScissorsScene();
RockPaperScissorsState rockPaperScissorsState(const eng::Scene* scene);
