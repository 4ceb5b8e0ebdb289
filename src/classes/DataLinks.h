#pragma once
// How the data services reach one another and the services of later layers.
// The app's globals fill one set as they create the services (in the start-up
// order); tests fill their own. A service reads a link at the moment of use,
// so a link may be filled after the service that needs it was made.
#include <functional>
#include <optional>
#include <string>

class PersistentData;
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
  PersistentData* persistentData = nullptr;
  QuestionService* questionService = nullptr;
  UserDataService* userDataService = nullptr;
  GameResultService* gameResultService = nullptr;
  InventoryService* inventoryService = nullptr;
  LearningSettingService* learningSettingService = nullptr;
  ManifestService* manifestService = nullptr;
  LearningPathHooks* learningPath = nullptr;  // nothing: no learning path (calls are skipped)

  // Connectivity; nothing: `isInternetConnectionAvailable` of the store is exactly true.
  std::function<bool()> isConnected;
  // The edition; nothing: the build's own.
  std::optional<bool> isProVersion;

  bool online() const;
  bool pro() const;
};
