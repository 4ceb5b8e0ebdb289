#pragma once
// Short ways to the services of the context start-up filled.
#include "base/AppContext.h"

AppContext& globals();
AppContext& dataLinks();
SceneManager& sceneManager();
RunState& persistentData();
AudioHandler& audioHandler();
UserDataService& userDataService();
QuestionService& questionService();
ManifestService& manifestService();
GameResultService& gameResultService();
InventoryService& inventoryService();
LearningSettingService& learningSettingService();
Loader& loader();
OfflinePacks& offlinePacks();
AutopilotService& autopilotService();
ActivityService& activityService();
LFDownloader& lfDownloader();
ApiService& apiService();
AdService& adService();
AppContext& app();
