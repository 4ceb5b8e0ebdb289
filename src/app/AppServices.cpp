/*
 * Keeps the one set of app services and takes it down. Start-up fills the set through
 * appServices(), app() gives the context inside it, and endServices() ends users before what they
 * use, leaving an empty set.
 */
#include "app/AppServices.h"

#include <string>

#include "base/PersistentData.h"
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
  // The activity service was built with a reference to this one, so it had to go first.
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
  // Members are replaced in declaration order, so the HTTP client goes last, after the loader and
  // downloader built on it.
  s = AppServices{};
}
