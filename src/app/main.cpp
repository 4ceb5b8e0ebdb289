// The desktop entry point: command line and settings, the engine with its
// backend, then the app's start-up and the frame loop.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

#include "base/Settings.h"
#include "base/appSettings.h"
#include "classes/globals.h"
#include "app/startUp.h"
#include "engine/Engine.h"
#include "engine/FolderLock.h"
#include "lib/utils.h"

namespace fs = std::filesystem;

namespace {
std::string executableDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return fs::current_path().string();
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}
}  // namespace

int main(int argc, char** argv) {
  CommandLineParse parsed = parseCommandLine(argc, argv);
  for (const auto& m : parsed.messages) std::fprintf(stderr, "%s\n", m.c_str());
  const CommandLine& cl = parsed.commandLine;
  if (cl.help) {
    std::printf("%s", commandLineUsage().c_str());
    return 0;
  }
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s", commandLineUsage().c_str());
    return 2;
  }

  if (!cl.inputFile.empty() && (cl.inputEdition == "pro") != appSettings::isProVersion)
    std::fprintf(stderr, "[input] %s is written for the %s edition; this is the %s edition.\n", cl.inputFile.c_str(),
                 cl.inputEdition.c_str(), appSettings::isProVersion ? "pro" : "free");

  const std::string exeDir = executableDir();
  std::string settingsFile = cl.settingsFile;
  if (settingsFile.empty() && fs::exists(exeDir + "/demo/settings.json"))
    settingsFile = exeDir + "/demo/settings.json";
  Settings settings = settingsFile.empty() ? Settings{} : loadSettingsFile(settingsFile);
  if (cl.devMode) settings.devMode = true;

  eng::EngineConfig cfg;
  cfg.resourceDir = cl.resourceDir.empty() ? exeDir + "/demo/resources" : cl.resourceDir;
  cfg.documentsDir = cl.documentsDir.empty() ? defaultDocumentsDir() : cl.documentsDir;
  std::error_code ec;
  fs::create_directories(cfg.documentsDir, ec);
  if (!fs::is_directory(cfg.documentsDir)) {
    std::fprintf(stderr, "The documents folder \"%s\" cannot be created.\n", cfg.documentsDir.c_str());
    return 1;
  }
  // One app per documents folder: a second copy on the same data would
  // overwrite what the first one writes.
  const eng::FolderLock lock = eng::FolderLock::take(cfg.documentsDir, "wobbet.lock");
  const std::string title =
      appSettings::isProVersion ? settings.analytics.pro.displayName : settings.analytics.free.displayName;
  if (lock.state() == eng::FolderLock::State::InUse) {
    const std::string where = "the documents folder \"" + cfg.documentsDir + "\"";
    std::fprintf(stderr,
                 "%s is already running on %s. This copy ends; use the open one, or give this one a folder of its "
                 "own with --documents.\n",
                 title.c_str(), where.c_str());
    if (!cl.headless)
      eng::showMessageWindow(title, title + " is already running on\n" + where +
                                        ".\n\nThis copy ends: use the open one, or give this one\n"
                                        "a folder of its own with --documents.");
    return 1;
  }
  if (lock.state() == eng::FolderLock::State::Unavailable)
    std::fprintf(stderr,
                 "The documents folder \"%s\" cannot be locked: a second copy on it would go unnoticed.\n",
                 cfg.documentsDir.c_str());
  cfg.seed = cl.seed ? *cl.seed : std::random_device{}();
  cfg.pixelWidth = cl.window ? cl.window->first : settings.device.pixelWidth;
  cfg.pixelHeight = cl.window ? cl.window->second : settings.device.pixelHeight;

  eng::BackendOptions bo;
  bo.pixelWidth = cfg.pixelWidth;
  bo.pixelHeight = cfg.pixelHeight;
  // A headless run draws only when a screenshot is taken, not every frame.
  bo.draw = false;
  bo.title = title;
  if (cl.headless) {
    cfg.backend = eng::makeHeadlessBackend(bo);
    // A headless run is scripted: it gives the same screens at any machine load.
    cfg.waitForWork = true;
  } else {
    cfg.backend = eng::makeSdlBackend(bo);
    if (!cfg.backend) return 1;  // the backend has said why in one line
    cfg.webViewHost = eng::defaultWebViewHost();
    cfg.webViewServers = {settings.assetServer, settings.videoServer, settings.bookStorageServer,
                          settings.bookService};
  }
  auto platform = std::make_unique<eng::Platform>();
  platform->device = settings.device;
  // A window is typed into with a physical keyboard; headless runs keep the
  // settings file's device, a phone unless it says otherwise, and so does a
  // window driven by a walk, which is written for that device.
  if (!cl.headless && cl.inputFile.empty()) platform->device.onScreenKeyboard = false;
  cfg.platform = std::move(platform);
  // For the benchmarks: a window run that first plays up to a screen as a
  // headless run does (as fast as it can, waiting for its work, drawing
  // nothing), so sounds end on the app's clock and pages are the fakes'.
  const char* fastForwardTo = cl.headless ? nullptr : std::getenv("WOBBET_FAST_FORWARD_TO");
  if (fastForwardTo) {
    cfg.audio = eng::makeHeadlessAudio();
    cfg.webViewHost.clear();
  }

  int status = 0;
  {
    eng::Engine engine(std::move(cfg));
    if (!cl.inputFile.empty())
      for (const auto& in : loadInputScript(cl.inputFile)) engine.scheduleInput(in);
    if (cl.headless || fastForwardTo)
      if (auto* fakes = dynamic_cast<eng::FakeWebViews*>(&engine.webViews())) fakes->pagesSayReady = true;
    // For the benchmarks: each frame shown and each new scene, on the
    // machine's monotonic clock, with the app time and frame number.
    if (std::getenv("WOBBET_FRAME_TRACE")) {
      auto trace = [&engine](const char* what) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const std::string scene = engine.composer().currentName();
        std::fprintf(stderr, "[frame] %s %lld %s %lld %llu\n", what,
                     static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000,
                     scene.empty() ? "-" : scene.c_str(), static_cast<long long>(engine.nowUs()),
                     static_cast<unsigned long long>(engine.frameCount()));
      };
      engine.setPresentHook([trace] { trace("present"); });
      // A phase hook, not a frame listener: it must not keep a still screen awake.
      engine.addPhaseHook(eng::FramePhase::Sprites, [&engine, trace, shown = std::string()]() mutable {
        if (engine.composer().currentName() == shown) return;
        shown = engine.composer().currentName();
        trace("scene");
      });
    }
    if (fastForwardTo)
      engine.fastForwardUntil([&engine, scene = std::string(fastForwardTo)] {
        return engine.composer().currentName() == scene;
      });
    startApp(settings);
    engine.run(cl.runForMs ? *cl.runForMs : -1);
    if (!cl.screenshotFile.empty()) {
      if (engine.backend().screenshot(engine, cl.screenshotFile)) {
        std::printf("Screenshot written to %s\n", cl.screenshotFile.c_str());
      } else {
        std::fprintf(stderr, "The screenshot \"%s\" could not be written.\n", cl.screenshotFile.c_str());
        status = 1;
      }
    }
    engine.exit();
    resetGlobals();
  }
  return status;
}
