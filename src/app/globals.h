#pragma once
// The app's services, each made once by start-up and reached by its global
// name for the rest of the run.
#include <memory>
#include <optional>
#include <string>

#include "engine/Display.h"

class SceneManager;
class PersistentData;
class AudioHandler;

struct AppGlobals {
  std::unique_ptr<SceneManager> sceneManager;
  eng::Group* mainBG = nullptr;
  std::unique_ptr<PersistentData> persistentData;
  std::unique_ptr<AudioHandler> audioHandler;
  std::string appVersion = "0";
  std::optional<long long> appVersionNumber;
  bool isLowEndDevice = false;
};

AppGlobals& globals();
// Ends every service (tests and the end of the run), before the engine goes.
void resetGlobals();

SceneManager& sceneManager();
PersistentData& persistentData();
AudioHandler& audioHandler();
