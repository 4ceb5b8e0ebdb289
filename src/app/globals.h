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
class Loader;
class LFDownloader;
struct DataLinks;
namespace eng {
class Http;
}

struct AppGlobals {
  std::unique_ptr<SceneManager> sceneManager;
  eng::Group* mainBG = nullptr;
  std::unique_ptr<PersistentData> persistentData;
  std::unique_ptr<AudioHandler> audioHandler;
  std::string appVersion = "0";
  std::optional<long long> appVersionNumber;
  bool isLowEndDevice = false;
  // The network layer. Declared last so it is reset after the services above.
  std::unique_ptr<DataLinks> dataLinks;
  std::unique_ptr<LFDownloader> lfDownloader;
  std::unique_ptr<Loader> loader;
  std::unique_ptr<eng::Http> http;
};

AppGlobals& globals();
// Ends every service (tests and the end of the run), before the engine goes.
void resetGlobals();

SceneManager& sceneManager();
PersistentData& persistentData();
AudioHandler& audioHandler();
Loader& loader();
LFDownloader& lfDownloader();
