#pragma once
// The app's services, each made once by start-up and reached by its global
// name for the rest of the run.
#include <memory>
#include <optional>
#include <string>

#include "classes/DataLinks.h"
#include "engine/Display.h"

class SceneManager;
class RunState;
class AudioHandler;
class UserDataService;
class QuestionService;
class ManifestService;
class GameResultService;
class InventoryService;
class LearningSettingService;
class Loader;
class LFDownloader;
class ApiService;
class AdService;
class OfflinePacks;
class AutopilotService;
class ActivityService;
namespace eng {
class Http;
}

struct AppGlobals {
  std::unique_ptr<SceneManager> sceneManager;
  eng::Group* mainBG = nullptr;
  std::unique_ptr<RunState> persistentData;
  std::unique_ptr<AudioHandler> audioHandler;
  std::string appVersion = "0";
  std::optional<long long> appVersionNumber;
  bool isLowEndDevice = false;
  // How the data services reach one another; filled as they are made.
  DataLinks dataLinks;
  std::unique_ptr<UserDataService> userDataService;
  std::unique_ptr<QuestionService> questionService;
  std::unique_ptr<ManifestService> manifestService;
  std::unique_ptr<GameResultService> gameResultService;
  std::unique_ptr<InventoryService> inventoryService;
  std::unique_ptr<LearningSettingService> learningSettingService;
  // The learning path.
  std::unique_ptr<AutopilotService> autopilotService;
  std::unique_ptr<ActivityService> activityService;
  // The network layer, reset after the services above; the HTTP client last.
  std::unique_ptr<ApiService> apiService;
  std::unique_ptr<AdService> adService;  // free edition only
  std::unique_ptr<LFDownloader> lfDownloader;
  std::unique_ptr<Loader> loader;
  std::unique_ptr<OfflinePacks> offlinePacks;  // the loader's offline packs
  std::unique_ptr<eng::Http> http;
};

AppGlobals& globals();
// Ends every service (tests and the end of the run), before the engine goes.
void resetGlobals();

SceneManager& sceneManager();
RunState& persistentData();
AudioHandler& audioHandler();
UserDataService& userDataService();
QuestionService& questionService();
ManifestService& manifestService();
GameResultService& gameResultService();
InventoryService& inventoryService();
LearningSettingService& learningSettingService();
DataLinks& dataLinks();
Loader& loader();
OfflinePacks& offlinePacks();
AutopilotService& autopilotService();
ActivityService& activityService();
LFDownloader& lfDownloader();
ApiService& apiService();
// Only in the free edition: callers test `isProVersion` first.
AdService& adService();
