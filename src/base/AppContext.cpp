/*
 * Answers questions about the running app and links the context to an engine. usePlatformOf() must
 * run before the clock, random source or event queue is asked for; until then those accessors
 * throw.
 */
#include "base/AppContext.h"

#include <stdexcept>

#include "base/appSettings.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"

bool AppContext::online() const {
  // A set isConnected function decides alone; otherwise the stored state does, and with no state
  // yet the answer is offline.
  if (isConnected) return isConnected();
  return persistentData && persistentData->get(state::isInternetConnectionAvailable).isTrue();
}

// A value set on the context wins over the build's edition, even when it is false.
bool AppContext::pro() const { return isProVersion.value_or(appSettings::isProVersion); }

void AppContext::usePlatformOf(eng::Engine& engine) {
  // These are borrowed pointers, so the engine must outlive their use through this context.
  clock = &engine.wallClock();
  random = &engine.random();
  documentsDir = engine.documentsDir();
  resourcesDir = engine.resourceDir();
  events = &engine.events();
  timers = &engine.timers();
  composer = &engine.composer();
  webViews = &engine.webViews();
}

eng::WallClock& AppContext::wallClock() const {
  if (!clock) throw std::logic_error("a data service read the clock before it was linked");
  return *clock;
}

eng::Random& AppContext::rng() const {
  if (!random) throw std::logic_error("a data service drew a random number before the source was linked");
  return *random;
}

eng::EventQueue& AppContext::eventQueue() const {
  if (!events)
    throw std::logic_error("a service handed work to another thread before the event queue was linked");
  return *events;
}
