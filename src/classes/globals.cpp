/*
 * Holds the one application-wide set of services and gives each a short accessor. Most accessors
 * go through one null check, so using a service too early throws a named logic_error instead of
 * dereferencing a null pointer. Start-up has to fill the set before the accessors are used, and
 * resetGlobals empties it again in a fixed order, after which references handed out earlier
 * dangle.
 */
#include "classes/globals.h"

#include <stdexcept>

#include "classes/AdService.h"
#include "classes/ApiService.h"
#include "classes/ActivityService.h"
#include "classes/AudioHandler.h"
#include "classes/AutopilotService.h"
#include "classes/OfflinePacks.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "engine/Http.h"

namespace {
AppGlobals g_globals;

// The name serves only the error text: audioHandler() on an empty slot throws "audioHandler is
// used before start-up made it". The returned reference does not own the service and lasts only
// until that slot is reset.
template <class T>
T& need(const std::unique_ptr<T>& p, const char* name) {
  if (!p) throw std::logic_error(std::string(name) + " is used before start-up made it");
  return *p;
}
}  // namespace

AppGlobals& globals() { return g_globals; }

void resetGlobals() {
  // The services before the links they hold a reference to.
  g_globals.activityService.reset();
  g_globals.autopilotService.reset();
  g_globals.offlinePacks.reset();
  g_globals.adService.reset();
  g_globals.apiService.reset();
  g_globals.learningSettingService.reset();
  g_globals.inventoryService.reset();
  g_globals.gameResultService.reset();
  g_globals.manifestService.reset();
  g_globals.questionService.reset();
  g_globals.userDataService.reset();
  // Drops what is left, such as the scene manager, the audio handler, the loader and the data
  // links. It comes last because member-wise assignment would follow declaration order, not the
  // order needed above.
  g_globals = AppGlobals{};
}

SceneManager& sceneManager() { return need(g_globals.sceneManager, "sceneManager"); }
RunState& persistentData() { return need(g_globals.persistentData, "persistentData"); }
AudioHandler& audioHandler() { return need(g_globals.audioHandler, "audioHandler"); }
UserDataService& userDataService() { return need(g_globals.userDataService, "userDataService"); }
QuestionService& questionService() { return need(g_globals.questionService, "questionService"); }
ManifestService& manifestService() { return need(g_globals.manifestService, "manifestService"); }
GameResultService& gameResultService() { return need(g_globals.gameResultService, "gameResultService"); }
InventoryService& inventoryService() { return need(g_globals.inventoryService, "inventoryService"); }
LearningSettingService& learningSettingService() {
  return need(g_globals.learningSettingService, "learningSettingService");
}
// The links are a plain member, not a pointer, so they exist even before start-up and need no
// check.
DataLinks& dataLinks() { return g_globals.dataLinks; }
OfflinePacks& offlinePacks() { return need(g_globals.offlinePacks, "offlinePacks"); }
AutopilotService& autopilotService() { return need(g_globals.autopilotService, "autopilotService"); }
ActivityService& activityService() { return need(g_globals.activityService, "activityService"); }
Loader& loader() { return need(g_globals.loader, "loader"); }
LFDownloader& lfDownloader() { return need(g_globals.lfDownloader, "lfDownloader"); }
ApiService& apiService() { return need(g_globals.apiService, "apiService"); }
AdService& adService() { return need(g_globals.adService, "adService"); }
