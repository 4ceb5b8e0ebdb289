#pragma once
// A headless engine for tests: temporary documents and resource folders, a
// seeded random source, a fake wall clock, and input helpers that act through
// the same paths as a finger or a keyboard.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/TempDir.h"

namespace testsupport {

struct HeadlessOptions {
  uint64_t seed = 42;
  int pixelWidth = 960, pixelHeight = 640;
  bool draw = false;  // offscreen drawing (for screenshots)
  int64_t wallClockMs = 1767225600000;  // 2026-01-01 00:00 UTC
  bool waitForWork = false;  // as a scripted run: each frame waits for the work in flight
};

class HeadlessApp {
 public:
  explicit HeadlessApp(HeadlessOptions opts = {});
  ~HeadlessApp();

  eng::Engine& engine() { return *engine_; }
  eng::FakeWallClock& clock() { return *clock_; }
  const std::string& documents() const { return docs_.path(); }
  const std::string& resources() const { return res_.path(); }

  void advance(double ms) { engine_->advance(ms); }
  // Steps frames until `pred` holds or `maxMs` of app time has passed; true when it held.
  bool runUntil(const std::function<bool()>& pred, double maxMs = 10000);
  // A finger down and up on the centre of the object's bounds (a frame apart).
  void tap(const eng::DisplayObject& obj);
  void tapAt(float x, float y);
  // A finger through the points, one frame a point.
  void drag(const std::vector<eng::Vec2>& points);
  void key(const std::string& name);
  void typeText(const std::string& text);
  eng::DisplayObject* find(const std::string& name);
  bool screenshot(const std::string& path);

 private:
  TempDir docs_, res_;
  eng::FakeWallClock* clock_ = nullptr;
  std::unique_ptr<eng::Engine> engine_;
  int64_t nextTouchId_ = 1;
};

}  // namespace testsupport
