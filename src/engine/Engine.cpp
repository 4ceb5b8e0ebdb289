#include "engine/Engine.h"

#include "engine/DrawList.h"
#include "engine/Render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace eng {

namespace {
Engine* g_current = nullptr;

int64_t steadyUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A scripted run's wall clock: the machine's time at the start plus the app
// time since, so stored times keep their spacing at any machine load.
class AppTimeWallClock : public WallClock {
 public:
  explicit AppTimeWallClock(const Engine& engine) : engine_(engine), startMs_(system_.nowMs()) {}
  int64_t nowMs() const override { return startMs_ + engine_.nowUs() / 1000; }
  int utcOffsetMinutes(int64_t utcMs) const override { return system_.utcOffsetMinutes(utcMs); }

 private:
  const Engine& engine_;
  SystemWallClock system_;
  int64_t startMs_;
};
}  // namespace

int64_t Backend::realTimeUs() const { return steadyUs(); }

void Backend::sleepUntil(int64_t untilUs) {
  const int64_t left = untilUs - realTimeUs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
}

Engine& Engine::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

Engine::Engine(EngineConfig cfg)
    : resourceDir_(std::move(cfg.resourceDir)),
      documentsDir_(std::move(cfg.documentsDir)),
      timers_([this](const std::function<void()>& fn) { safeCall("timer", fn); }),
      transitions_(*this),
      random_(cfg.seed),
      waitForWork_(cfg.waitForWork) {
  if (g_current) throw std::logic_error("only one engine may run at a time");
  g_current = this;
  frames_ = std::make_unique<FrameTracker>();
  stage_ = std::make_unique<Group>();
  stage_->name = "stage";
  input_ = std::make_unique<Input>(*stage_);
  composer_ = std::make_unique<Composer>(*stage_);
  if (cfg.wallClock)
    wallClock_ = std::move(cfg.wallClock);
  else if (waitForWork_)
    wallClock_ = std::make_unique<AppTimeWallClock>(*this);
  else
    wallClock_ = std::make_unique<SystemWallClock>();
  platform_ = cfg.platform ? std::move(cfg.platform) : std::make_unique<Platform>();
  backend_ = cfg.backend ? std::move(cfg.backend) : makeHeadlessBackend(BackendOptions{});
  audio_ = cfg.audio ? std::move(cfg.audio) : (backend_->isHeadless() ? makeHeadlessAudio() : makeMixerAudio());
  webViews_ = cfg.webViewHost.empty()
                  ? makeFakeWebViews(*this)
                  : makeHostWebViews(*this, cfg.webViewHost, std::move(cfg.webViewServers));
  events_.setWake([b = backend_.get()] { b->wake(); });
  setScreenPixels(cfg.pixelWidth, cfg.pixelHeight);
}

Engine::~Engine() {
  // Workers (unpacking, the large-file downloader) post into this engine:
  // wait for them to finish before it goes.
  const int64_t giveUpAt = steadyUs() + 30000000;
  while (workInFlight() > 0 && steadyUs() < giveUpAt)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (workInFlight() > 0) std::fprintf(stderr, "[engine] work still in flight at exit\n");
  events_.setWake({});  // what still posts must not reach a backend on its way out
  // Scenes and objects may hold sounds and timers: take them down while the engine still exists.
  composer_->removeAll();
  composer_->collectGarbage();
  stage_->removeAll();
  graveyard_.clear();
  timers_.cancelAll();
  transitions_.cancelAll();
  audio_.reset();
  webViews_.reset();
  backend_.reset();
  g_current = nullptr;
}

void Engine::setScreenPixels(int w, int h) {
  if (w <= 0 || h <= 0) return;
  const bool changed = w != pixelW_ || h != pixelH_;
  pixelW_ = w;
  pixelH_ = h;
  pixelScale_ = std::min(w / contentWidth, h / contentHeight);
  originX_ = -(w / pixelScale_ - contentWidth) / 2;
  originY_ = -(h / pixelScale_ - contentHeight) / 2;
  // Whatever covers the screen (the background, the bands) follows the new
  // size; the scenes built keep their layout, shown whole.
  if (changed) {
    composer_->fitToScreen();
    markDirty();
    dispatchSystemEvent("resize");
  }
}

int Engine::addFrameListener(std::function<void()> fn, LifeToken owner) {
  const int id = nextListenerId_++;
  frameListeners_.push_back(
      {id, std::make_shared<const std::function<void()>>(std::move(fn)), std::move(owner), false});
  return id;
}

void Engine::removeFrameListener(int id) {
  for (auto& l : frameListeners_)
    if (l.id == id) l.removed = true;
}

int Engine::addPhaseHook(FramePhase phase, std::function<void()> fn) {
  const int id = nextListenerId_++;
  phaseHooks_.push_back({id, phase, std::make_shared<const std::function<void()>>(std::move(fn))});
  return id;
}

void Engine::removePhaseHook(int id) {
  // Only marked here: the list may be being walked; it is compacted after the frame.
  for (auto& h : phaseHooks_)
    if (h.id == id) h.fn.reset();
}

int Engine::addSystemListener(std::function<void(const SystemEvent&)> fn) {
  const int id = nextListenerId_++;
  systemListeners_.emplace_back(id, std::move(fn));
  return id;
}

void Engine::removeSystemListener(int id) {
  std::erase_if(systemListeners_, [id](const auto& l) { return l.first == id; });
}

void Engine::dispatchSystemEvent(const std::string& type) {
  SystemEvent e{type};
  auto listeners = systemListeners_;
  for (auto& [id, fn] : listeners) safeCall("system listener", [&] { fn(e); });
}

int Engine::addWorkDriver(std::function<bool(int)> fn) {
  const int id = nextListenerId_++;
  workDrivers_.emplace_back(id, std::move(fn));
  return id;
}

void Engine::removeWorkDriver(int id) {
  std::erase_if(workDrivers_, [id](const auto& d) { return d.first == id; });
}

int Engine::addTextInputListener(std::function<void(const std::string&)> fn) {
  const int id = nextListenerId_++;
  textListeners_.emplace_back(id, std::move(fn));
  return id;
}

void Engine::removeTextInputListener(int id) {
  std::erase_if(textListeners_, [id](const auto& l) { return l.first == id; });
}

void Engine::textInput(const std::string& text) {
  auto listeners = textListeners_;
  for (auto& [id, fn] : listeners) safeCall("text input", [&] { fn(text); });
}

void Engine::processPosted() {
  events_.runPosted([this](const std::function<void()>& fn) { safeCall("completion", fn); });
}

void Engine::reportError(const std::string& message, const std::string& where) {
  ++errors_;
  const std::string trace = "\nstack traceback:\n\t[C++]: in " + where;
  bool handled = false;
  if (errorHandler_) {
    try {
      handled = errorHandler_(message, trace);
    } catch (...) {
      handled = false;
    }
  }
  if (!handled) std::fprintf(stderr, "[error] %s: %s\n", where.c_str(), message.c_str());
}

void Engine::exit() {
  if (exitRequested_) return;
  exitRequested_ = true;
  dispatchSystemEvent("applicationExit");
}

void Engine::scheduleInput(const ScriptedInput& in) {
  auto add = [&](double at, PendingInput::Kind kind, TouchPhase phase, int64_t id, float x, float y,
                 std::string text = {}) {
    pendingInput_.push_back({at, pendingOrder_++, kind, phase, id, x, y, std::move(text)});
  };
  const double frameMs = 1000.0 / 60.0;
  switch (in.kind) {
    case ScriptedInput::Kind::Tap: {
      const int64_t id = nextScriptTouchId_++;
      add(in.atMs, PendingInput::Kind::Touch, TouchPhase::Began, id, in.x1, in.y1);
      add(in.atMs + frameMs, PendingInput::Kind::Touch, TouchPhase::Ended, id, in.x1, in.y1);
      break;
    }
    case ScriptedInput::Kind::Drag: {
      const int64_t id = nextScriptTouchId_++;
      const double dur = std::max(in.durationMs, frameMs);
      add(in.atMs, PendingInput::Kind::Touch, TouchPhase::Began, id, in.x1, in.y1);
      const int steps = std::max(1, static_cast<int>(dur / frameMs));
      for (int i = 1; i <= steps; ++i) {
        const float f = static_cast<float>(i) / steps;
        add(in.atMs + dur * f, PendingInput::Kind::Touch, TouchPhase::Moved, id, in.x1 + (in.x2 - in.x1) * f,
            in.y1 + (in.y2 - in.y1) * f);
      }
      add(in.atMs + dur + frameMs, PendingInput::Kind::Touch, TouchPhase::Ended, id, in.x2, in.y2);
      break;
    }
    case ScriptedInput::Kind::Key:
      add(in.atMs, PendingInput::Kind::KeyDown, TouchPhase::Began, 0, 0, 0, in.text);
      add(in.atMs + frameMs, PendingInput::Kind::KeyUp, TouchPhase::Began, 0, 0, 0, in.text);
      break;
    case ScriptedInput::Kind::Text:
      add(in.atMs, PendingInput::Kind::Text, TouchPhase::Began, 0, 0, 0, in.text);
      break;
  }
  std::stable_sort(pendingInput_.begin(), pendingInput_.end(), [](const PendingInput& a, const PendingInput& b) {
    return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
  });
}

void Engine::processScripted() {
  const double now = nowMs() + 1e-6;
  size_t n = 0;
  while (n < pendingInput_.size() && pendingInput_[n].atMs <= now) ++n;
  if (n == 0) return;
  std::vector<PendingInput> due(std::make_move_iterator(pendingInput_.begin()),
                                std::make_move_iterator(pendingInput_.begin() + n));
  pendingInput_.erase(pendingInput_.begin(), pendingInput_.begin() + n);
  for (auto& p : due) {
    switch (p.kind) {
      case PendingInput::Kind::Touch: input_->touch(p.phase, p.touchId, p.x, p.y, nowMs()); break;
      case PendingInput::Kind::KeyDown: input_->key(p.text, "down"); break;
      case PendingInput::Kind::KeyUp: input_->key(p.text, "up"); break;
      case PendingInput::Kind::Text: textInput(p.text); break;
    }
  }
}

void Engine::paceWithRealTime(int64_t previousUs) {
  if (workInFlight() <= 0 || backend_->pacedByRealTime()) {
    paceAnchored_ = false;
    return;
  }
  const int64_t real = steadyUs();
  if (!paceAnchored_) {
    paceAnchored_ = true;
    paceVirtualUs_ = previousUs;
    paceRealUs_ = real;
  }
  const int64_t ahead = (nowUs_ - paceVirtualUs_) - (real - paceRealUs_);
  if (ahead > 0) std::this_thread::sleep_for(std::chrono::microseconds(ahead));
}

void Engine::waitForWorkInFlight() {
  // Whatever ends while this waits is delivered by the next frame, in the
  // order it was asked for, however long it took.
  while (workInFlight() > 0) {
    bool drove = false;
    for (size_t i = 0; i < workDrivers_.size(); ++i) {
      const auto fn = workDrivers_[i].second;  // a copy: a driver may remove drivers
      drove = fn(2) || drove;
    }
    if (!drove) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void Engine::step() {
  if (frame(true)) showFrame();
}

void Engine::showFrame() {
  backend_->show();
  if (presentHook_) safeCall("present hook", presentHook_);
}

bool Engine::frame(bool mayDraw) {
  const int64_t previous = nowUs_;
  if (waitForWork_) waitForWorkInFlight();
  ++frame_;
  nowUs_ = static_cast<int64_t>(frame_) * 1000000 / 60;
  if (!waitForWork_) paceWithRealTime(previous);
  timers_.setNow(nowUs_);
  transitions_.setNow(nowUs_);
  awake_ = false;

  // 1. Queued completions and input.
  backend_->pollEvents(*this);
  processPosted();
  processScripted();
  runPhaseHooks(FramePhase::Input);
  audio_->update(nowUs_);
  // 2. Timers, 3. transitions.
  timers_.update(nowUs_);
  transitions_.update(nowUs_);
  // 4. Frame listeners (added ones wait for the next frame; removed ones stop at once).
  const size_t n = frameListeners_.size();
  for (size_t i = 0; i < n && i < frameListeners_.size(); ++i) {
    if (frameListeners_[i].removed) continue;
    if (!ownerAlive(frameListeners_[i].owner)) {
      frameListeners_[i].removed = true;
      continue;
    }
    // Held while it runs: the listener may remove itself or add others.
    const auto fn = frameListeners_[i].fn;
    safeCall("frame listener", *fn);
  }
  std::erase_if(frameListeners_, [](const FrameListener& l) { return l.removed; });
  // 5. Physics, 6. sprite frames.
  runPhaseHooks(FramePhase::Physics);
  runPhaseHooks(FramePhase::Sprites);
  // Scene changes asked for during the frame, between its work and its drawing.
  composer_->applyQueued();
  input_->checkKeyboardFocus();
  // 7. Drawing, only when something changed: a still screen costs nothing.
  bool drew = false;
  if (mayDraw && !skipDrawing_ && backend_->drawsFrames() && stageChanged()) {
    ++presents_;
    backend_->present(*this);
    drew = true;
    awake_ = true;  // what moved may move on
  }
  std::erase_if(phaseHooks_, [](const PhaseHook& h) { return !h.fn; });
  graveyard_.clear();
  composer_->collectGarbage();
  ageImageSurfaces();
  return drew;
}

bool Engine::needsNextFrame() const {
  if (awake_ || workInFlight() > 0 || events_.hasPosted() || transitions_.active() || composer_->hasQueued())
    return true;
  for (const FrameListener& l : frameListeners_)
    if (!l.removed) return true;
  return false;
}

int64_t Engine::nextEventUs() const {
  int64_t next = std::min(timers_.nextDueUs(), audio_->nextEventUs());
  if (!pendingInput_.empty()) next = std::min(next, static_cast<int64_t>(std::floor(pendingInput_.front().atMs * 1000)));
  return next;
}

bool Engine::stageChanged() { return frames_->update(*this); }

void Engine::runPhaseHooks(FramePhase phase) {
  // Hooks added while the phase runs wait for the next frame; removed ones stop at once.
  const size_t n = phaseHooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (phaseHooks_[i].phase != phase || !phaseHooks_[i].fn) continue;
    const auto fn = phaseHooks_[i].fn;  // held while it runs
    safeCall("frame phase", *fn);
  }
}

void Engine::advance(double ms) {
  const int64_t target = nowUs_ + static_cast<int64_t>(ms * 1000.0);
  while (nowUs_ < target && !exitRequested_) step();
}

void Engine::run(double runForMs) {
  auto done = [&] { return exitRequested_ || (runForMs >= 0 && nowMs() >= runForMs); };
  if (!backend_->pacedByRealTime()) {
    while (!done()) step();
    return;
  }
  // A fixed step on app time that follows the backend's clock: frame n is due
  // at anchorUs + (n - anchorFrame) / 60 s. Behind, several updates run per
  // drawn frame, up to a bound past which app time slips (rather than the
  // loop spiralling); a frame drawn ahead of time is shown when it is due.
  Backend& b = *backend_;
  int64_t anchorUs = b.realTimeUs();
  int64_t anchorFrame = static_cast<int64_t>(frame_);
  // Rounded up, so that frame n is due by dueUs(n) exactly when dueBy says so.
  auto dueUs = [&](int64_t n) { return anchorUs + ((n - anchorFrame) * 1000000 + 59) / 60; };
  auto dueBy = [&](int64_t realUs) {  // the last frame due by then
    return realUs < anchorUs ? anchorFrame : anchorFrame + (realUs - anchorUs) * 60 / 1000000;
  };
  bool toShow = false;
  while (!done()) {
    if (fastForward_) {
      if (!fastForward_()) {
        const bool waits = waitForWork_;
        waitForWork_ = skipDrawing_ = true;
        frame(false);
        waitForWork_ = waits;
        skipDrawing_ = false;
        continue;
      }
      fastForward_ = nullptr;
      anchorUs = b.realTimeUs();
      anchorFrame = static_cast<int64_t>(frame_);
      requestRedraw();
    }
    const int64_t current = static_cast<int64_t>(frame_);
    int64_t now = b.realTimeUs();
    const int64_t next = dueUs(current + 1);
    if (toShow) {
      if (now < next) b.sleepUntil(next);
      showFrame();
      toShow = false;
      continue;
    }
    if (now < next) {
      if (needsNextFrame()) {
        b.sleepUntil(next);
        continue;
      }
      // Nothing moves: sleep until input, posted work or the frame of the
      // next thing due on app time (the run's end among them; at most a
      // second at a time), then let the clock jump over the empty frames.
      int64_t event = nextEventUs();
      if (runForMs >= 0) event = std::min(event, static_cast<int64_t>(std::ceil(runForMs * 1000)));
      const int64_t lastEventFrame = current + 3600 * 60;  // beyond that, the same as never
      const int64_t eventFrame =
          event >= static_cast<int64_t>(lastEventFrame) * 1000000 / 60
              ? INT64_MAX
              : std::max(current + 1, (std::max<int64_t>(event, 0) * 60 + 999999) / 1000000);
      const int64_t eventUs = eventFrame == INT64_MAX ? INT64_MAX : dueUs(eventFrame);
      const bool woken = b.waitForInput(std::min(eventUs, now + 1000000));
      now = b.realTimeUs();
      // Nothing happened in the frames slept through: the clock moves over
      // them, up to the frame before the one due now when something is to
      // be done, else up to now.
      const bool due = woken || events_.hasPosted() || now >= eventUs;
      const int64_t last = dueBy(now) - (due ? 1 : 0);
      if (last > current) {
        frame_ = static_cast<uint64_t>(last);
        nowUs_ = static_cast<int64_t>(frame_) * 1000000 / 60;
      }
      continue;
    }
    int64_t behind = dueBy(now) - current;
    if (behind > maxUpdatesPerDraw) {
      // Too far behind to catch up: app time slips.
      behind = maxUpdatesPerDraw;
      anchorUs = now;
      anchorFrame = current + behind;
    }
    for (int64_t i = 1; i <= behind && !done(); ++i) toShow = frame(i == behind) || toShow;
    if (toShow && !b.showsSeparately()) {
      showFrame();
      toShow = false;
    }
  }
  if (toShow) showFrame();
}

}  // namespace eng
