#pragma once
// Short ways to the services for the components that are not yet handed the
// context (the rest take an `AppContext&` from the scene that makes them).
#include "base/AppContext.h"

AppContext& globals();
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
