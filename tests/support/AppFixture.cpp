/*
 * Sets up the app's services on a headless engine, either by hand with just three services or
 * through startApp, and ends them in each destructor body, while the base class still holds the
 * engine.
 */
#include "support/AppFixture.h"

#include "base/constants.h"
#include "app/AppServices.h"
#include "app/startUp.h"
#include "classes/AudioHandler.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "scenes/sceneRegistry.h"

namespace testsupport {

AppFixture::AppFixture(HeadlessOptions opts, Settings s) : HeadlessApp(opts), settings(std::move(s)) {
  initConstants(settings, engine());
  registerScenes(engine().composer());
  AppServices& a = appServices();
  a.own(a.sceneManager, a.ctx.sceneManager, std::make_unique<SceneManager>(engine(), a.ctx));
  a.own(a.persistentData, a.ctx.persistentData, std::make_unique<RunState>());
  a.own(a.audioHandler, a.ctx.audioHandler, std::make_unique<AudioHandler>(engine()));
  a.ctx.usePlatformOf(engine());
  engine().composer().loadScene("scenes.loading");
}

AppFixture::~AppFixture() { endServices(); }

StartedApp::StartedApp(HeadlessOptions opts, Settings s) : HeadlessApp(opts) {
  // Set before startApp, so that start-up finds this device on the platform.
  engine().platform().device = s.device;
  startApp(s);
}

StartedApp::~StartedApp() { endServices(); }

}  // namespace testsupport
