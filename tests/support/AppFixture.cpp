#include "support/AppFixture.h"

#include "base/constants.h"
#include "classes/globals.h"
#include "app/startUp.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "scenes/sceneRegistry.h"

namespace testsupport {

AppFixture::AppFixture(HeadlessOptions opts, Settings s) : HeadlessApp(opts), settings(std::move(s)) {
  initConstants(settings, engine());
  registerScenes(engine().composer());
  AppGlobals& g = globals();
  g.sceneManager = std::make_unique<SceneManager>();
  g.persistentData = std::make_unique<RunState>();
  g.audioHandler = std::make_unique<AudioHandler>();
  g.dataLinks.usePlatformOf(engine());
  engine().composer().loadScene("scenes.loading");
}

AppFixture::~AppFixture() { resetGlobals(); }

StartedApp::StartedApp(HeadlessOptions opts, Settings s) : HeadlessApp(opts) {
  engine().platform().device = s.device;
  startApp(s);
}

StartedApp::~StartedApp() { resetGlobals(); }

}  // namespace testsupport
