/*
 * Builds an engine on headless backends and drives it frame by frame from the calling thread. The
 * input helpers hand the engine an event and then step it, so at least one frame has run with that
 * input by the time they return. What takes longer is waited for with runUntil.
 */
#include "support/HeadlessApp.h"

namespace testsupport {

HeadlessApp::HeadlessApp(HeadlessOptions opts) {
  eng::EngineConfig cfg;
  cfg.resourceDir = res_.path();
  cfg.documentsDir = docs_.path();
  cfg.seed = opts.seed;
  auto clock = std::make_unique<eng::FakeWallClock>(opts.wallClockMs);
  // Taken before the move below: the config owns the clock from then on, and clock() hands out
  // this pointer while the engine lives.
  clock_ = clock.get();
  cfg.wallClock = std::move(clock);
  eng::BackendOptions bo;
  bo.pixelWidth = opts.pixelWidth;
  bo.pixelHeight = opts.pixelHeight;
  bo.draw = opts.draw;
  cfg.backend = eng::makeHeadlessBackend(bo);
  cfg.audio = eng::makeHeadlessAudio();
  cfg.pixelWidth = opts.pixelWidth;
  cfg.pixelHeight = opts.pixelHeight;
  cfg.waitForWork = opts.waitForWork;
  engine_ = std::make_unique<eng::Engine>(std::move(cfg));
}

HeadlessApp::~HeadlessApp() { engine_.reset(); }

// The predicate is asked before each step, so one that already holds costs no frame, and again on
// time-out or exit, so it must bear being called twice for one frame.
bool HeadlessApp::runUntil(const std::function<bool()>& pred, double maxMs) {
  const double end = engine_->nowMs() + maxMs;
  while (!pred()) {
    if (engine_->nowMs() >= end || engine_->exitRequested()) return pred();
    engine_->step();
  }
  return true;
}

void HeadlessApp::tapAt(float x, float y) {
  const int64_t id = nextTouchId_++;
  engine_->input().touch(eng::TouchPhase::Began, id, x, y, engine_->nowMs());
  engine_->step();
  engine_->input().touch(eng::TouchPhase::Ended, id, x, y, engine_->nowMs());
  engine_->step();
}

void HeadlessApp::tap(const eng::DisplayObject& obj) {
  const eng::Bounds b = obj.contentBounds();
  tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// Three points make four frames: Began, two Moved, then Ended at the last point again.
void HeadlessApp::drag(const std::vector<eng::Vec2>& points) {
  if (points.empty()) return;
  const int64_t id = nextTouchId_++;
  engine_->input().touch(eng::TouchPhase::Began, id, points.front().x, points.front().y, engine_->nowMs());
  engine_->step();
  for (size_t i = 1; i < points.size(); ++i) {
    engine_->input().touch(eng::TouchPhase::Moved, id, points[i].x, points[i].y, engine_->nowMs());
    engine_->step();
  }
  engine_->input().touch(eng::TouchPhase::Ended, id, points.back().x, points.back().y, engine_->nowMs());
  engine_->step();
}

void HeadlessApp::key(const std::string& name) {
  engine_->input().key(name, "down");
  engine_->input().key(name, "up");
  engine_->step();
}

void HeadlessApp::typeText(const std::string& text) {
  engine_->textInput(text);
  engine_->step();
}

eng::DisplayObject* HeadlessApp::find(const std::string& name) { return engine_->stage().findByName(name); }

bool HeadlessApp::screenshot(const std::string& path) { return engine_->backend().screenshot(*engine_, path); }

}  // namespace testsupport
