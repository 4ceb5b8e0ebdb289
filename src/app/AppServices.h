#pragma once
// The owner of the app's services: start-up makes each once, in the start-up
// order, and shows it in the one context everything else is handed.
// `endServices()` ends them in reverse at the end of the run (and in tests).
#include <memory>

#include "base/AppContext.h"

struct AppServices {
  std::unique_ptr<SceneManager> sceneManager;
  std::unique_ptr<RunState> persistentData;
  std::unique_ptr<AudioHandler> audioHandler;
  // Where the services are shown; emptied in the place the exit order has always had it.
  AppContext ctx;
  std::unique_ptr<UserDataService> userDataService;
  std::unique_ptr<QuestionService> questionService;
  std::unique_ptr<ManifestService> manifestService;
  std::unique_ptr<GameResultService> gameResultService;
  std::unique_ptr<InventoryService> inventoryService;
  std::unique_ptr<LearningSettingService> learningSettingService;
  // The learning path.
  std::unique_ptr<AutopilotService> autopilotService;
  std::unique_ptr<ActivityService> activityService;
  // The network layer, ended after the services above; the HTTP client last.
  std::unique_ptr<ApiService> apiService;
  std::unique_ptr<AdService> adService;  // free edition only
  std::unique_ptr<LFDownloader> lfDownloader;
  std::unique_ptr<Loader> loader;
  std::unique_ptr<OfflinePacks> offlinePacks;  // the loader's offline packs
  std::unique_ptr<eng::Http> http;

  // Keeps a service just made and shows it in the context.
  template <class T>
  T& own(std::unique_ptr<T>& slot, T*& shown, std::unique_ptr<T> made) {
    slot = std::move(made);
    shown = slot.get();
    return *slot;
  }
};

AppServices& appServices();
// Ends every service (tests and the end of the run), before the engine goes.
void endServices();
