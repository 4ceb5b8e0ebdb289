/*
 * Answers what the data services ask of their links, where a value set by the owner comes before
 * the stored or built-in one. The clock and the random source must be linked before use: reading
 * either too early throws instead of following a null pointer.
 */
#include "classes/DataLinks.h"

#include <stdexcept>

#include "base/appSettings.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"

bool DataLinks::online() const {
  if (isConnected) return isConnected();
  return persistentData && persistentData->get(state::isInternetConnectionAvailable).isTrue();
}

bool DataLinks::pro() const { return isProVersion.value_or(appSettings::isProVersion); }

void DataLinks::usePlatformOf(eng::Engine& engine) {
  clock = &engine.wallClock();
  random = &engine.random();
  documentsDir = engine.documentsDir();
  resourcesDir = engine.resourceDir();
}

eng::WallClock& DataLinks::wallClock() const {
  if (!clock) throw std::logic_error("a data service read the clock before it was linked");
  return *clock;
}

eng::Random& DataLinks::rng() const {
  if (!random) throw std::logic_error("a data service drew a random number before the source was linked");
  return *random;
}
