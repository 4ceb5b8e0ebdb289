#include "app/startUp.h"

#include <algorithm>
#include <cstdio>

#include "base/appSettings.h"
#include "base/constants.h"
#include "app/AppServices.h"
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
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/StorageNotice.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "lib/tileBG.h"
#include "lib/utils.h"
#include "scenes/app.h"
#include "scenes/sceneRegistry.h"

namespace {

// The services come into being in a fixed order; the console shows it.
void made(const char* name) { std::printf("[startUp] %s\n", name); }

// The "ads" block of the settings file, for the ad service made later.
nlohmann::json adSettings = nlohmann::json::object();

const char* const storagePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

bool storageDenied() {
  const auto denied = eng::engine().platform().deniedAppPermissions();
  return std::find(denied.begin(), denied.end(), storagePermission) != denied.end();
}

// The saved child's id, when the preference holds a whole number.
std::optional<int64_t> savedChild() {
  auto saved = app().userDataService->getDefaultUserId();
  if (!saved || saved->empty() || saved->size() > 18) return std::nullopt;
  for (char c : *saved)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(*saved);
}

void openFirstScene() {
  AppContext& ctx = app();
  RunState& pd = *ctx.persistentData;
  SceneManager& scenes = *ctx.sceneManager;
  UserDataService& uds = *ctx.userDataService;
  // The parent hears once, on the first screen, when stored data went wrong.
  if (uds.storageProblem() != UserDataService::StorageProblem::None) {
    scenes.onNextSceneShown = [problem = uds.storageProblem(), kept = uds.keptAs()](
                                          eng::Group& view) { storageNotice::show(view, problem, kept); };
  } else if (ctx.loader->isOutOfSpace()) {
    // A full disk (an unpacking refused for want of room, or next to nothing
    // free) would otherwise show only as downloads that fail.
    std::printf("[startUp] the device is out of storage space\n");
    eng::files::clearNoSpaceFailure();
    scenes.onNextSceneShown = [](eng::Group& view) {
      storageNotice::show(view, storageNotice::noSpace());
    };
  }
  auto saved = savedChild();
  // The saved child is gone: start as a first run. (A database that takes no
  // writes makes the child current but cannot remember it: the child stays.)
  if (saved && uds.currentUser().userId == 0 && !uds.setUser(*saved) && uds.currentUser().userId != *saved)
    saved.reset();
  if (!saved) {
    pd.set(state::shouldPlayTutorial, true);
    pd.sub(state::playerProfile).set("firstCreate", true);
    pd.sub(state::playerProfile).set("create", true);
    scenes.gotoScene("scenes.setPlayerName");
    return;
  }
  pd.sub(state::playerProfile).set("create", false);
  scenes.gotoScene("scenes.appIntro");
}

// The services made once the databases are open, in their fixed order.
void makeLaterServices() {
  AppServices& g = appServices();
  AppContext& links = g.ctx;
  g.own(g.manifestService, links.manifestService, std::make_unique<ManifestService>(links));
  made("manifestService");
  g.own(g.gameResultService, links.gameResultService, std::make_unique<GameResultService>(links));
  made("gameResultService");
  eng::Engine& e = eng::engine();
  g.own(g.autopilotService, links.autopilotService,
        std::make_unique<AutopilotService>(links, g.loader.get(), e.random(), e.wallClock()));
  links.learningPath = g.autopilotService.get();
  made("autopilotService");
  g.own(g.inventoryService, links.inventoryService, std::make_unique<InventoryService>(links));
  made("inventoryService");
  g.own(g.activityService, links.activityService,
        std::make_unique<ActivityService>(links, *g.autopilotService, g.loader.get(), g.offlinePacks.get()));
  if (g.adService) {
    AdService* ads = g.adService.get();
    g.activityService->adServeConfig = [ads]() -> const AdServeConfig* { return &ads->adServeConfig(); };
  }
  made("activityService");
  g.own(g.learningSettingService, links.learningSettingService, std::make_unique<LearningSettingService>(links));
  made("learningSettingService");
  // Plays a full disk kept out of the database last time, now that it may take them.
  g.gameResultService->storeUnsaved();
}

void startProcedure() {
  eng::Engine& e = eng::engine();
  eng::Platform& platform = e.platform();
  const eng::DeviceInfo& device = platform.device;

  if (device.platform == "android") {
    e.addSystemListener([](const eng::SystemEvent& ev) {
      if (ev.type == "applicationSuspend") eng::engine().exit();
    });
  }
  AppServices& g = appServices();
  AppContext& ctx = g.ctx;
  g.own(g.sceneManager, ctx.sceneManager, std::make_unique<SceneManager>(e, ctx));
  made("sceneManager");
  ctx.mainBG = tileBG(eng::engine().resourcePath(constants().assetsDir.general + "bg-tile.png"));
  ctx.mainBG->addTapListener([](eng::TapEvent&) {
    eng::engine().input().setKeyboardFocus(nullptr);  // closes the on-screen keyboard
    return true;
  });
  // The window can be resized: the background follows at once; the screen's
  // measures are those of the scene shown, each built for the window it
  // opened in (the engine shows an older one whole).
  e.addSystemListener([bg = ctx.mainBG, alive = ctx.mainBG->token()](const eng::SystemEvent& ev) {
    if (ev.type == "resize" && !alive.expired()) fitTileBG(*bg);
  });
  e.composer().setLayoutListener([](const eng::SceneLayout& l) { setScreenOrigin(l.originX, l.originY); });
  g.own(g.persistentData, ctx.persistentData, std::make_unique<RunState>());
  made("persistentData");
  g.own(g.http, ctx.http, std::make_unique<eng::Http>(e));
  g.http->setDefaultMaxBytes(constants().limits.answer);
  utils::createFolder(e.documentsPath("pending"));
  platform.setStatusBarHidden(true);
  g.own(g.lfDownloader, ctx.lfDownloader, std::make_unique<LFDownloader>(e, *g.http, ctx));
  made("lfDownloader");
  g.own(g.audioHandler, ctx.audioHandler, std::make_unique<AudioHandler>(e));
  made("audioHandler");
  if (device.platform == "android") platform.setSystemUiVisibility("immersiveSticky");
  if (device.platform == "ios") {
    platform.setHomeIndicatorAutoHidden(true);
    platform.deferSystemGestures("all");
  }

  RunState& pd = *g.persistentData;
  pd.set(state::activitiesPlayed, 0);
  pd.set(state::isScreenShiftedUp, false);
  // Without an on-screen keyboard nothing covers the form: no shift.
  pd.set(state::screenShiftYForKeyboard, device.onScreenKeyboard ? device.keyboardHeight : 0);
  pd.set(state::isLowAspectRatio, isLowAspectRatio(device.pixelWidth, device.pixelHeight));
  pd.set(state::isTabletMode, isTabletMode(device));

  e.composer().loadScene("scenes.loading");

  ctx.appVersion = device.appVersion.empty() ? "0" : device.appVersion;
  ctx.appVersionNumber = appVersionNumberOf(ctx.appVersion);
  {
    ApiService::Identity id;
    id.targetStore = device.targetStore;
    id.appName = device.appName;
    id.appVersion = ctx.appVersion;
    id.appVersionNumber = ctx.appVersionNumber;
    id.timeZone = device.timeZone;
    g.own(g.apiService, ctx.apiService, std::make_unique<ApiService>(*g.http, ctx, std::move(id)));
    made("apiService");
  }
  ctx.isLowEndDevice = isLowEndDevice(device.architecture);

  // The scene changer consults the loader's record; a stuck load ends as a download error.
  g.sceneManager->hasCriticalDownloadError = [] { return app().loader->hasCriticalDownloadError(false).hasError; };
  // Its downloads go with it, so opening the same screen again asks afresh.
  g.sceneManager->onLoadTimeout = [] {
    app().loader->cancelDownloads();
    app().loader->setCriticalDownloadError();
  };

  ctx.usePlatformOf(e);
  // The databases are closed when the app ends.
  e.addSystemListener([](const eng::SystemEvent& ev) {
    if (ev.type != "applicationExit") return;
    AppServices& g = appServices();
    if (g.userDataService) g.userDataService->closeAtExit();
    if (g.questionService) g.questionService->db().close();
  });
  // The services that initialise one after another: loader, user database,
  // content database.
  utils::async::series(
      {
          [](utils::async::Continuation next) {
            AppServices& g = appServices();
            g.own(g.loader, g.ctx.loader,
                  std::make_unique<Loader>(eng::engine(), *g.http, g.ctx, g.lfDownloader.get()));
            g.own(g.offlinePacks, g.ctx.offlinePacks,
                  std::make_unique<OfflinePacks>(g.ctx, *g.loader, *g.http, g.lfDownloader.get()));
            made("loader");
            g.loader->init(std::move(next));
          },
          [](utils::async::Continuation next) {
            AppServices& g = appServices();
            g.own(g.userDataService, g.ctx.userDataService, std::make_unique<UserDataService>(g.ctx));
            made("userDataService");
            g.userDataService->init(std::move(next));
          },
          [](utils::async::Continuation next) {
            AppServices& g = appServices();
            g.own(g.questionService, g.ctx.questionService, std::make_unique<QuestionService>(g.ctx));
            g.questionService->setBackgroundCheck([] {
              app().loader->stageUpdate("staticdb-version.txt", "static.db.zip",
                                   constants().docPath.staticDBVersionFile);
            });
            made("questionService");
            g.questionService->init(std::move(next));
          },
      },
      [] {
        if (!appSettings::isProVersion) {
          AppServices& g = appServices();
          g.own(g.adService, g.ctx.adService, std::make_unique<AdService>(eng::engine(), *g.loader, adSettings));
          made("adService");
        }
        makeLaterServices();
        app().persistentData->set(state::internetFailChecksRemaining, 2);
        app().loader->startConnectivityLoop();
        made("connectivity loop");
        eng::engine().platform().appEvent("app_start");
        openFirstScene();
      });
}

}  // namespace

bool isLowAspectRatio(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  const double a = static_cast<double>(h) / w, b = static_cast<double>(w) / h;
  return std::max(a, b) <= 1.5;
}

bool isTabletMode(const eng::DeviceInfo& d) {
  // Display inches count on Android only; elsewhere only an iPad is a tablet.
  const bool bigAndroid = d.platform == "android" && (d.displayWidthInches >= 7 || d.displayHeightInches >= 7);
  return bigAndroid || d.architecture.find("iPad") != std::string::npos;
}

bool isLowEndDevice(const std::string& architecture) { return architecture.rfind("iPad2", 0) == 0; }

std::optional<long long> appVersionNumberOf(const std::string& appVersion) {
  std::string digits;
  for (char c : appVersion)
    if (c != '.') digits += c;
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(digits);
}

void startApp(const Settings& settings) {
  eng::Engine& e = eng::engine();
  eng::Platform& platform = e.platform();
  platform.setIdleTimer(false);
  initConstants(settings, e);
  adSettings = settings.ads;
  eng::Http::setTrustedCertificates(settings.trustedCertificates);
  eng::Http::setContentOrigins({settings.assetServer, settings.spriteServer, settings.videoServer,
                                constants().remotePaths.video.server, settings.bookStorageServer,
                                settings.bookService});
  eng::Http::setConnectTo(settings.connectTo);
  registerScenes(e.composer());

  const AnalyticsIdentity& id = appSettings::isProVersion ? settings.analytics.pro : settings.analytics.free;
  platform.startAnalytics(id.displayName, id.trackingId);
  e.setErrorHandler([](const std::string& message, const std::string& trace) {
    eng::engine().platform().webEvent("error", "crash", message + trace);
    return false;  // the platform's own handling follows
  });

  const eng::DeviceInfo& device = platform.device;
  if (device.platform == "android" && device.apiLevel >= 23 && storageDenied()) {
    eng::PermissionRequest req;
    req.permission = storagePermission;
    req.urgency = "Critical";
    req.rationaleTitle = "Permission Required";
    req.rationaleText =
        "This app needs permission to store data and access saved files and assets. Re-request for storage "
        "permission now?";
    req.settingsTitle = "Alert";
    req.settingsText =
        "Without the ability to access your device's storage, the app cannot function properly. Please grant "
        "storage access within Settings.";
    platform.requestPermission(req, [] {
      if (storageDenied())
        eng::engine().exit();
      else
        startProcedure();
    });
    return;
  }
  startProcedure();
}
