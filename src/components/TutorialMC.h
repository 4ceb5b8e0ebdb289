#pragma once
// The intro host of the games: a pet that pops up and speaks a short clip
// before play when the intro rule asks for one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/WobbetMC.h"
#include "base/AppContext.h"
#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Lifetime.h"

// The fields of a category row that the intro rule reads.
struct IntroCategory {
  std::optional<std::string> course, templateName, postAudio;
};

class TutorialMC {
 public:
  // What the intro rule reads.
  struct IntroFacts {
    std::optional<IntroCategory> category;  // C
    std::optional<int64_t> totalGames;      // TotalGames of S (nothing: no row)
    int64_t kindTotalGames = 0;             // the child's games of the kind, counted up to 10
  };
  // The clip to play, or nothing.
  static std::optional<std::string> introClip(const IntroFacts& facts, const std::optional<std::string>& clipCode);
  // Gathers the facts for the selected game's category from the data services.
  static IntroFacts factsForSelectedGame(AppContext& app);
  // True on a low-end device entering the racing game: no host is built.
  static bool shouldSkipForLowerEndDevices(AppContext& app);

  // Without a pet id, one of the downloaded pets at random; when none is
  // downloaded there is no host and the intro is left out.
  TutorialMC(AppContext& app, std::optional<std::string> petId, std::optional<std::string> clipCode,
             bool isQuestionClip);
  TutorialMC(AppContext& app, std::optional<std::string> petId, std::optional<std::string> clipCode,
             bool isQuestionClip, const IntroFacts& facts);
  ~TutorialMC();

  // Moves the host into the view (above the game group); nothing without a host.
  WobbetMC* insertHost(eng::Group& view);
  void load(std::function<void()> callback);
  void run(std::function<void()> callback);

  WobbetMC* wobbetMC = nullptr;
  eng::Sound audioObj;
  std::optional<std::string> clipCode;
  bool isQuestionClip = false;
  std::optional<std::string> petId;

 private:
  void build();
  AppContext& app_;
  std::unique_ptr<WobbetMC> host_;
  eng::LifeToken hostAlive_;
  eng::Lifetime life_;
};
