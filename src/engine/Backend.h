#pragma once
// What differs between a window and a headless run: where input comes from,
// where frames are drawn and how the clock is paced.
#include <cstdint>
#include <memory>
#include <string>

namespace eng {

class Engine;
class Group;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool isHeadless() const = 0;
  // Frames follow real time (a window) instead of running as fast as they can.
  virtual bool pacedByRealTime() const = 0;
  // Turns pending platform events into input and system events.
  virtual void pollEvents(Engine& engine) = 0;
  // Whether frames are shown at all; the engine asks for a present only then,
  // and only when the stage changed since the last one.
  virtual bool drawsFrames() const { return true; }
  // Draws the stage (a headless run draws only for a screenshot).
  virtual void present(Engine& engine) = 0;
  // Shows what present drew, when showsSeparately(): a run paced by real
  // time calls it when the next frame is due, so frames are shown at even
  // intervals whatever each took. Otherwise present shows the frame itself.
  virtual void show() {}
  virtual bool showsSeparately() const { return false; }

  // The clock a run paced by real time follows (microseconds).
  virtual int64_t realTimeUs() const;
  // Sleeps until `untilUs` on that clock.
  virtual void sleepUntil(int64_t untilUs);
  // Sleeps until `untilUs`, or less when input arrives or wake() is called;
  // true when it ended early.
  virtual bool waitForInput(int64_t untilUs) {
    sleepUntil(untilUs);
    return false;
  }
  // Thread safe: ends a waitForInput early (work was posted).
  virtual void wake() {}
  // Writes the last frame drawn as a PNG; false when nothing can be drawn.
  virtual bool screenshot(Engine& engine, const std::string& path) = 0;
  // The native window that web views are placed in (an X11 window id); 0: none.
  virtual unsigned long nativeWindowId() const { return 0; }
};

struct BackendOptions {
  int pixelWidth = 960, pixelHeight = 640;
  bool draw = false;  // headless: screenshots wanted (drawn when asked for, never every frame)
  std::string title = "Wobbet";
};

// The window backend; nothing (with a message on the console) without a display.
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& opts);
std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& opts);
// A message in a small window of its own (no app window needed), shown until
// it is closed; false when no window can be shown.
bool showMessageWindow(const std::string& title, const std::string& text);

}  // namespace eng
