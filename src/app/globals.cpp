/*
 * Holds the app-wide services and hands them out by reference. The accessors go through need(), so
 * using a service before start-up made it, or after resetGlobals(), throws an error with its name
 * instead of dereferencing null.
 */
#include "app/globals.h"

#include <stdexcept>

#include "classes/AudioHandler.h"
#include "classes/DataLinks.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "engine/Http.h"
#include "classes/PersistentData.h"
#include "classes/SceneManager.h"

namespace {
AppGlobals g_globals;

template <class T>
T& need(const std::unique_ptr<T>& p, const char* name) {
  if (!p) throw std::logic_error(std::string(name) + " is used before start-up made it");
  return *p;
}
}  // namespace

AppGlobals& globals() { return g_globals; }

// Assigning a fresh value destroys the old services in declaration order, which puts the HTTP
// client last.
void resetGlobals() { g_globals = AppGlobals{}; }

SceneManager& sceneManager() { return need(g_globals.sceneManager, "sceneManager"); }
PersistentData& persistentData() { return need(g_globals.persistentData, "persistentData"); }
AudioHandler& audioHandler() { return need(g_globals.audioHandler, "audioHandler"); }
Loader& loader() { return need(g_globals.loader, "loader"); }
LFDownloader& lfDownloader() { return need(g_globals.lfDownloader, "lfDownloader"); }
