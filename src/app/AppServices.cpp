#include "app/AppServices.h"

#include <stdexcept>
#include <string>

#include "base/PersistentData.h"
#include "classes/globals.h"
#include "classes/ActivityService.h"
#include "classes/AdService.h"
#include "classes/ApiService.h"
#include "classes/AudioHandler.h"
#include "classes/AutopilotService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LFDownloader.h"
#include "classes/LearningSettingService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "classes/OfflinePacks.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "engine/Http.h"
#include "scenes/app.h"

namespace {
AppServices g_services;
}  // namespace

AppServices& appServices() { return g_services; }

AppContext& app() { return g_services.ctx; }

void endServices() {
  AppServices& s = g_services;
  // The services before the context they hold a reference to.
  s.activityService.reset();
  s.autopilotService.reset();
  s.offlinePacks.reset();
  s.adService.reset();
  s.apiService.reset();
  s.learningSettingService.reset();
  s.inventoryService.reset();
  s.gameResultService.reset();
  s.manifestService.reset();
  s.questionService.reset();
  s.userDataService.reset();
  s = AppServices{};
}

// The short ways of the components not yet handed the context.
namespace {
template <class T>
T& need(T* p, const char* name) {
  if (!p) throw std::logic_error(std::string(name) + " is used before start-up made it");
  return *p;
}
}  // namespace
AppContext& globals() { return g_services.ctx; }
#define WOBBET_NEED(name) \
  decltype(*AppContext{}.name)& name() { return need(g_services.ctx.name, #name); }
WOBBET_NEED(sceneManager)
WOBBET_NEED(persistentData)
WOBBET_NEED(audioHandler)
WOBBET_NEED(userDataService)
WOBBET_NEED(questionService)
WOBBET_NEED(manifestService)
WOBBET_NEED(gameResultService)
WOBBET_NEED(inventoryService)
WOBBET_NEED(learningSettingService)
WOBBET_NEED(loader)
WOBBET_NEED(offlinePacks)
WOBBET_NEED(autopilotService)
WOBBET_NEED(activityService)
WOBBET_NEED(lfDownloader)
WOBBET_NEED(apiService)
WOBBET_NEED(adService)
