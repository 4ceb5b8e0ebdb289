#pragma once
// The one way to the app's services and platform pieces. Start-up (in
// `app/`) owns the services, makes them in their fixed order and fills one
// context as it goes; services, components and scenes are handed it. Tests
// fill only what the code under test reads: a data test needs a clock, a
// random source, the folders, and an event queue and timers of its own, and
// no engine. A pointer left empty means
// "not made" (the free edition's ad service, or a part a test leaves out);
// a service reads the context at the moment of use, so a pointer may be
// filled after the service that needs it was made.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace eng {
class Composer;
class Engine;
class EventQueue;
class Group;
class Http;
class Random;
class Timers;
class WallClock;
class WebViewFactory;
}  // namespace eng

class RunState;
class SceneManager;
class AudioHandler;
class QuestionService;
class UserDataService;
class GameResultService;
class InventoryService;
class LearningSettingService;
class ManifestService;
class AutopilotService;
class ActivityService;
class ApiService;
class AdService;
class Loader;
class LFDownloader;
class OfflinePacks;

// The learning path's part that the data services call (`finishChallenge` and
// `resetChallenges` of the autopilot service, which fills it in).
class LearningPathHooks {
 public:
  virtual ~LearningPathHooks() = default;
  // A counted play of that category has been stored.
  virtual void finishChallenge(const std::string& categoryCode) = 0;
  // A learning setting changed: the challenge list is to be built again.
  virtual void resetChallenges() = 0;
};

struct AppContext {
  // The platform; the clock and the random source must be set before a
  // service uses them (a programming error otherwise).
  eng::WallClock* clock = nullptr;
  eng::Random* random = nullptr;
  std::string documentsDir, resourcesDir;  // absolute, no trailing "/"
  // Where work done on other threads (unpacking) comes back to the event thread.
  eng::EventQueue* events = nullptr;
  // The engine's timers, scenes and web views, for the services that run on them.
  eng::Timers* timers = nullptr;
  eng::Composer* composer = nullptr;
  eng::WebViewFactory* webViews = nullptr;
  eng::Http* http = nullptr;

  // What start-up learnt of the run.
  std::string appVersion = "0";
  std::optional<long long> appVersionNumber;
  bool isLowEndDevice = false;
  eng::Group* mainBG = nullptr;  // the tiled background under every scene

  RunState* persistentData = nullptr;
  SceneManager* sceneManager = nullptr;
  AudioHandler* audioHandler = nullptr;
  QuestionService* questionService = nullptr;
  UserDataService* userDataService = nullptr;
  GameResultService* gameResultService = nullptr;
  InventoryService* inventoryService = nullptr;
  LearningSettingService* learningSettingService = nullptr;
  ManifestService* manifestService = nullptr;
  AutopilotService* autopilotService = nullptr;
  ActivityService* activityService = nullptr;
  LearningPathHooks* learningPath = nullptr;  // nothing: no learning path (calls are skipped)
  ApiService* apiService = nullptr;
  AdService* adService = nullptr;  // free edition only
  Loader* loader = nullptr;
  LFDownloader* lfDownloader = nullptr;
  OfflinePacks* offlinePacks = nullptr;

  // What the user database tells the services made above it, so it needs
  // none of them: each is set by that service while it lives; unset, nobody
  // is told (and no child owns a reward).
  // A child was made current on creation (inside its transaction): its starter items.
  std::function<void()> childCreated;
  // The same for a further child: the first child's learning settings are copied to it.
  std::function<void(int64_t firstChildId)> furtherChildCreated;
  // The current child's number of rewards.
  std::function<int64_t()> rewardCount;
  // Whether the offline pack of books and videos has been downloaded whole.
  std::function<bool()> offlinePackComplete;

  // Connectivity; nothing: `isInternetConnectionAvailable` of the store is exactly true.
  std::function<bool()> isConnected;
  // The edition; nothing: the build's own.
  std::optional<bool> isProVersion;

  bool online() const;
  bool pro() const;

  // The engine's clock, random source, folders, event queue, timers, scenes and web views.
  void usePlatformOf(eng::Engine& engine);
  eng::WallClock& wallClock() const;
  eng::Random& rng() const;
  eng::EventQueue& eventQueue() const;
  std::string documentsPath(const std::string& rel) const { return documentsDir + "/" + rel; }
  std::string resourcePath(const std::string& rel) const { return resourcesDir + "/" + rel; }
};
