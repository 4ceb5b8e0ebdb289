#pragma once
// What the data services are handed: the platform pieces they read (clock,
// random source, folders) and how they reach one another and the services of
// later layers. The app's globals fill one set as they create the services
// (in the start-up order); tests fill their own, and a data test needs no
// engine for it. A service reads a link at the moment of use, so a link may
// be filled after the service that needs it was made.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace eng {
class Engine;
class Random;
class WallClock;
}  // namespace eng

class RunState;
class QuestionService;
class UserDataService;
class GameResultService;
class InventoryService;
class LearningSettingService;
class ManifestService;

// The learning path's part that the data services call (`finishChallenge` and
// `resetChallenges` of the autopilot service, which fills it in).
class LearningPathHooks {
 public:
  virtual ~LearningPathHooks() = default;
  // A counted play of that category has been stored.
  virtual void finishChallenge(const std::string& categoryCode) = 0;
  // A learning setting changed: the challenge list is to be built again.
  virtual void resetChallenges() = 0;
};

struct DataLinks {
  // The platform; the clock and the random source must be set before a
  // service uses them (a programming error otherwise).
  eng::WallClock* clock = nullptr;
  eng::Random* random = nullptr;
  std::string documentsDir, resourcesDir;  // absolute, no trailing "/"

  RunState* persistentData = nullptr;
  QuestionService* questionService = nullptr;
  UserDataService* userDataService = nullptr;
  GameResultService* gameResultService = nullptr;
  InventoryService* inventoryService = nullptr;
  LearningSettingService* learningSettingService = nullptr;
  ManifestService* manifestService = nullptr;
  LearningPathHooks* learningPath = nullptr;  // nothing: no learning path (calls are skipped)

  // What the user database tells the services made above it, so it needs
  // none of them: each is set by that service while it lives; unset, nobody
  // is told (and no child owns a reward).
  // A child was made current on creation (inside its transaction): its starter items.
  std::function<void()> childCreated;
  // The same for a further child: the first child's learning settings are copied to it.
  std::function<void(int64_t firstChildId)> furtherChildCreated;
  // The current child's number of rewards.
  std::function<int64_t()> rewardCount;
  // Whether the offline pack of books and videos has been downloaded whole.
  std::function<bool()> offlinePackComplete;

  // Connectivity; nothing: `isInternetConnectionAvailable` of the store is exactly true.
  std::function<bool()> isConnected;
  // The edition; nothing: the build's own.
  std::optional<bool> isProVersion;

  bool online() const;
  bool pro() const;

  // The engine's clock, random source and folders.
  void usePlatformOf(eng::Engine& engine);
  eng::WallClock& wallClock() const;
  eng::Random& rng() const;
  std::string documentsPath(const std::string& rel) const { return documentsDir + "/" + rel; }
  std::string resourcePath(const std::string& rel) const { return resourcesDir + "/" + rel; }
};
