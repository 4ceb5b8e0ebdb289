#include "classes/DataLinks.h"

#include "app/appSettings.h"
#include "classes/PersistentData.h"

bool DataLinks::online() const {
  if (isConnected) return isConnected();
  return persistentData && persistentData->get("isInternetConnectionAvailable").isTrue();
}

bool DataLinks::pro() const { return isProVersion.value_or(appSettings::isProVersion); }
