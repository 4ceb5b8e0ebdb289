#pragma once
// The engine: one per run. It owns the stage, the clock and every platform
// service, and runs the frame in a fixed order:
//   queued completions and input, timers, transitions, frame listeners,
//   physics, sprite frames, queued scene changes, drawing (only when the
//   stage changed); then what was removed is freed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Backend.h"
#include "engine/Display.h"
#include "engine/EventQueue.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Scenes.h"
#include "engine/Timers.h"
#include "engine/Transitions.h"
#include "engine/WallClock.h"
#include "engine/WebView.h"

namespace eng {

class FrameTracker;

struct EngineConfig {
  std::string resourceDir;   // absolute, no trailing "/"
  std::string documentsDir;  // absolute, no trailing "/"
  uint64_t seed = 1;
  std::unique_ptr<WallClock> wallClock;  // nothing: the machine's clock
  std::unique_ptr<Platform> platform;    // nothing: the desktop platform
  std::unique_ptr<Backend> backend;      // nothing: headless without drawing
  std::unique_ptr<Audio> audio;          // nothing: the backend's kind
  int pixelWidth = 960, pixelHeight = 640;  // the screen the content area is letterboxed into
  std::string webViewHost;  // the web view host program; empty: the fake web views (headless)
  // The servers (base addresses) whose files a web page may load.
  std::vector<std::string> webViewServers;
  // A scripted run: app time does not move on while real work is in flight
  // (each frame waits for it), so the run is the same at any machine load;
  // without a wall clock of its own, the wall clock follows app time from the
  // machine's time at the start.
  bool waitForWork = false;
};

// Timed input for a headless run, in content coordinates.
struct ScriptedInput {
  double atMs = 0;
  enum class Kind { Tap, Drag, Key, Text } kind = Kind::Tap;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double durationMs = 0;
  std::string text;  // key name or typed text
};

// Input: the end of phase 1 (queued completions and input), where the HTTP
// pump delivers its completions.
enum class FramePhase { Physics, Sprites, Input };

class Engine {
 public:
  static constexpr float contentWidth = 960;
  static constexpr float contentHeight = 640;
  static constexpr int64_t frameUs = 1000000 / 60;  // informative; the clock itself has no drift
  // A run paced by real time that falls behind updates up to this many
  // frames per frame drawn; further behind, app time slips.
  static constexpr int maxUpdatesPerDraw = 4;

  explicit Engine(EngineConfig cfg);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& current();
  static bool exists();

  // Screen geometry in content units: the content area is letterboxed into the
  // screen; the bands around it have negative origin coordinates.
  float screenOriginX() const { return originX_; }
  float screenOriginY() const { return originY_; }
  float actualContentWidth() const { return contentWidth - 2 * originX_; }
  float actualContentHeight() const { return contentHeight - 2 * originY_; }
  float pixelsPerUnit() const { return pixelScale_; }
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }
  // Sends the system event "resize" when the size changes. The scenes built
  // keep the layout they were built for, scaled down whole where the new
  // screen is smaller (Composer); the next scene built lays out for the new one.
  void setScreenPixels(int w, int h);

  Group& stage() { return *stage_; }
  Timers& timers() { return timers_; }
  Transitions& transitions() { return transitions_; }
  Input& input() { return *input_; }
  Composer& composer() { return *composer_; }
  Random& random() { return random_; }
  WallClock& wallClock() { return *wallClock_; }
  Platform& platform() { return *platform_; }
  Audio& audio() { return *audio_; }
  Backend& backend() { return *backend_; }
  WebViewFactory& webViews() { return *webViews_; }

  const std::string& resourceDir() const { return resourceDir_; }
  const std::string& documentsDir() const { return documentsDir_; }
  std::string resourcePath(const std::string& rel) const { return resourceDir_ + "/" + rel; }
  std::string documentsPath(const std::string& rel) const { return documentsDir_ + "/" + rel; }

  // The frame clock in integer microseconds (frame n starts at n * 10^6 / 60).
  int64_t nowUs() const { return nowUs_; }
  double nowMs() const { return nowUs_ / 1000.0; }
  uint64_t frameCount() const { return frame_; }

  int addFrameListener(std::function<void()> fn, LifeToken owner = {});
  void removeFrameListener(int id);
  int addPhaseHook(FramePhase phase, std::function<void()> fn);
  void removePhaseHook(int id);

  int addSystemListener(std::function<void(const SystemEvent&)> fn);
  void removeSystemListener(int id);
  void dispatchSystemEvent(const std::string& type);

  // Thread safe: runs `fn` on the event thread at the start of the next frame.
  void post(std::function<void()> fn) { events_.post(std::move(fn)); }
  // Thread safe: real work in flight (requests, unpacking, the worker). While
  // any runs, a headless clock never runs ahead of real time; in a run that
  // waits for work, the next frame waits until none is left.
  void beginWork() { events_.beginWork(); }
  void endWork() { events_.endWork(); }
  int workInFlight() const { return events_.workInFlight(); }
  // The queue behind the three above, for code handed it rather than the engine.
  EventQueue& events() { return events_; }
  bool waitsForWork() const { return waitForWork_; }
  // Work that needs the event thread to move on (the HTTP client's
  // transfers) is driven by these while a frame waits for work; a driver may
  // block up to `maxWaitMs` and answers whether it had anything to drive.
  int addWorkDriver(std::function<bool(int maxWaitMs)> fn);
  void removeWorkDriver(int id);

  // Uncaught errors: a callback that throws is caught at the frame loop and
  // reported here; the handler answers whether it handled the error.
  using ErrorHandler = std::function<bool(const std::string& message, const std::string& trace)>;
  void setErrorHandler(ErrorHandler h) { errorHandler_ = std::move(h); }
  void reportError(const std::string& message, const std::string& where);
  // Runs fn, turning an escaping exception into a reported error.
  template <class F>
  void safeCall(const char* where, F&& fn) {
    try {
      fn();
    } catch (const std::exception& ex) {
      reportError(ex.what(), where);
    } catch (...) {
      reportError("unknown error", where);
    }
  }
  size_t errorCount() const { return errors_; }

  void exit();  // dispatches "applicationExit" once and stops the loop
  bool exitRequested() const { return exitRequested_; }

  // Freed after the frame (display objects taken out of the tree).
  void retire(std::unique_ptr<DisplayObject> obj) { graveyard_.push_back(std::move(obj)); }

  // Frames presented so far (a clean stage presents nothing).
  uint64_t presentCount() const { return presents_; }
  // What the frame being presented draws and where it differs from the last
  // (for the backends).
  const FrameTracker& frames() const { return *frames_; }
  // Called after each present (benchmarks time the frames shown).
  void setPresentHook(std::function<void()> fn) { presentHook_ = std::move(fn); }
  // The next frame is drawn even if nothing changed (the window was exposed).
  void requestRedraw() { markDirty(); }

  // One frame; the clock moves on by one frame first.
  void step();
  // Called by frame work that has more to do in the next frame (a playing
  // sprite, particles in flight, a running world), so that a run paced by
  // real time does not sleep over it.
  void stayAwake() { awake_ = true; }
  // Steps frames until `ms` more of app time has passed.
  void advance(double ms);
  // Runs until exit or until `runForMs` of app time (negative: no limit).
  void run(double runForMs = -1);
  // A run paced by real time first runs as a scripted run does (as fast as it
  // can, waiting for its work, drawing nothing) until `until` answers true.
  void fastForwardUntil(std::function<bool()> until) { fastForward_ = std::move(until); }

  void scheduleInput(const ScriptedInput& in);
  // Typed text goes to whoever listens (the text field of a later layer).
  int addTextInputListener(std::function<void(const std::string&)> fn);
  void removeTextInputListener(int id);
  void textInput(const std::string& text);

 private:
  void processPosted();
  void processScripted();
  void runPhaseHooks(FramePhase phase);
  // One frame's work, drawn when `mayDraw` and the stage changed; true when drawn.
  bool frame(bool mayDraw);
  void showFrame();
  // After a frame: whether the next is needed on time, and else when (app time) something is due.
  bool needsNextFrame() const;
  int64_t nextEventUs() const;
  void paceWithRealTime(int64_t previousUs);
  void waitForWorkInFlight();
  bool stageChanged();

  std::string resourceDir_, documentsDir_;
  EventQueue events_;  // first made, last gone: threads post into it until the end
  std::unique_ptr<Group> stage_;
  Timers timers_;
  Transitions transitions_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Composer> composer_;
  Random random_;
  std::unique_ptr<WallClock> wallClock_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<WebViewFactory> webViews_;

  float originX_ = 0, originY_ = 0, pixelScale_ = 1;
  int pixelW_ = 960, pixelH_ = 640;

  int64_t nowUs_ = 0;
  uint64_t frame_ = 0;

  struct FrameListener {
    int id;
    std::shared_ptr<const std::function<void()>> fn;
    LifeToken owner;
    bool removed = false;
  };
  std::vector<FrameListener> frameListeners_;
  struct PhaseHook {
    int id;
    FramePhase phase;
    std::shared_ptr<const std::function<void()>> fn;  // shared, so a frame takes no copy of the callable
  };
  std::vector<PhaseHook> phaseHooks_;
  std::vector<std::pair<int, std::function<void(const SystemEvent&)>>> systemListeners_;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> textListeners_;
  std::vector<std::pair<int, std::function<bool(int)>>> workDrivers_;
  int nextListenerId_ = 1;

  bool awake_ = false;
  bool waitForWork_ = false;
  bool paceAnchored_ = false;
  int64_t paceVirtualUs_ = 0;
  int64_t paceRealUs_ = 0;

  struct PendingInput {
    double atMs;
    uint64_t order;
    enum class Kind { Touch, KeyDown, KeyUp, Text } kind;
    TouchPhase phase;
    int64_t touchId;
    float x, y;
    std::string text;
  };
  std::vector<PendingInput> pendingInput_;
  uint64_t pendingOrder_ = 0;
  int64_t nextScriptTouchId_ = 1000;

  std::function<bool()> fastForward_;
  bool skipDrawing_ = false;

  ErrorHandler errorHandler_;
  size_t errors_ = 0;
  bool exitRequested_ = false;
  std::vector<std::unique_ptr<DisplayObject>> graveyard_;

  std::unique_ptr<FrameTracker> frames_;
  uint64_t presents_ = 0;
  std::function<void()> presentHook_;
};

// Short forms for app code.
inline Engine& engine() { return Engine::current(); }

}  // namespace eng
