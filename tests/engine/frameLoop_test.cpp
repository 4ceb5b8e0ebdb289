// The frame loop of a run paced by real time (a window), on a backend whose
// clock the test moves: a fixed step of 1/60 s on app time that follows that
// clock, several updates per frame drawn when drawing is slow, app time that
// slips only past a bound, and a still screen that sleeps until something is
// due.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/TempDir.h"

namespace {

// A window whose drawing takes `presentUs` of its clock, which moves only
// when the loop sleeps or draws.
struct ClockedBackend : eng::Backend {
  int64_t clockUs = 0;
  int64_t presentUs = 0;
  std::vector<uint64_t> framesAtPresent;
  int waits = 0;
  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return true; }
  void pollEvents(eng::Engine&) override {}
  void present(eng::Engine& e) override {
    framesAtPresent.push_back(e.frameCount());
    clockUs += presentUs;
  }
  bool screenshot(eng::Engine&, const std::string&) override { return false; }
  int64_t realTimeUs() const override { return clockUs; }
  void sleepUntil(int64_t untilUs) override { clockUs = std::max(clockUs, untilUs); }
  bool waitForInput(int64_t untilUs) override {
    ++waits;
    sleepUntil(untilUs);
    return false;
  }
};

struct Loop {
  testsupport::TempDir docs, res;
  ClockedBackend* backend = nullptr;
  std::unique_ptr<eng::Engine> engine;
  eng::Rect* box = nullptr;

  explicit Loop(int64_t presentUs) {
    auto b = std::make_unique<ClockedBackend>();
    b->presentUs = presentUs;
    backend = b.get();
    eng::EngineConfig cfg;
    cfg.documentsDir = docs.path();
    cfg.resourceDir = res.path();
    cfg.backend = std::move(b);
    cfg.audio = eng::makeHeadlessAudio();
    engine = std::make_unique<eng::Engine>(std::move(cfg));
    box = engine->stage().add<eng::Rect>(10.f, 10.f);
  }
  // A box that moves every frame, so every frame has something to draw.
  void moveEveryFrame() {
    engine->addFrameListener([this] { box->x += 1; });
  }
  // Frames run between one present and the next.
  std::vector<uint64_t> updatesPerPresent() const {
    std::vector<uint64_t> out;
    const auto& f = backend->framesAtPresent;
    for (size_t i = 1; i < f.size(); ++i) out.push_back(f[i] - f[i - 1]);
    return out;
  }
};

}  // namespace

TEST(FrameLoop, SlowDrawingRunsSeveralUpdatesPerFrameAndAppTimeKeepsUp) {
  Loop loop(40000);  // 2.4 frames of drawing
  loop.moveEveryFrame();
  loop.engine->run(3000);
  const auto updates = loop.updatesPerPresent();
  ASSERT_GT(updates.size(), 50u);
  for (uint64_t n : updates) {
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 3u);
  }
  // App time is where the clock is, give or take one drawn frame.
  EXPECT_NEAR(static_cast<double>(loop.backend->clockUs), loop.engine->nowUs(), 60000);
}

TEST(FrameLoop, FarBehindAppTimeSlipsInsteadOfSpiralling) {
  Loop loop(200000);  // 12 frames of drawing
  loop.moveEveryFrame();
  loop.engine->run(2000);
  const auto updates = loop.updatesPerPresent();
  ASSERT_GT(updates.size(), 10u);
  for (uint64_t n : updates) EXPECT_EQ(n, static_cast<uint64_t>(eng::Engine::maxUpdatesPerDraw));
  // Four frames of app time for every 200 ms of drawing.
  EXPECT_GT(loop.backend->clockUs, 2.5 * loop.engine->nowUs());
}

TEST(FrameLoop, QuickDrawingPresentsEveryFrameOnTime) {
  Loop loop(2000);
  loop.moveEveryFrame();
  loop.engine->run(1000);
  for (uint64_t n : loop.updatesPerPresent()) EXPECT_EQ(n, 1u);
  EXPECT_GE(loop.backend->framesAtPresent.size(), 59u);
  EXPECT_NEAR(static_cast<double>(loop.backend->clockUs), loop.engine->nowUs(), 20000);
}

TEST(FrameLoop, AStillScreenSleepsUntilTheNextTimerAndThenRunsOnTime) {
  Loop loop(1000);
  eng::Engine& e = *loop.engine;
  int framesRun = 0;
  e.addPhaseHook(eng::FramePhase::Sprites, [&] { ++framesRun; });
  int64_t firedAtAppUs = -1, firedAtClockUs = -1;
  e.timers().performWithDelay(1500, [&] {
    firedAtAppUs = e.nowUs();
    firedAtClockUs = loop.backend->clockUs;
    // A move of half a second: frames on time while it runs.
    e.transitions().to(loop.box, eng::TransitionParams{}.x(300).ms(500));
  });
  e.run(4000);
  // Fired in the frame it was due in, when the clock said so.
  EXPECT_NEAR(firedAtAppUs, 1500000, 17000);
  EXPECT_NEAR(firedAtClockUs, 1500000, 17000);
  // The two still stretches cost a few frames and waits, not 60 a second.
  EXPECT_LT(framesRun, 45);
  EXPECT_LT(loop.backend->waits, 10);
  // The move ran on every frame of its half second.
  EXPECT_GE(loop.backend->framesAtPresent.size(), 29u);
  EXPECT_NEAR(static_cast<double>(loop.backend->clockUs), e.nowUs(), 20000);
}

TEST(FrameLoop, ScriptedInputWakesAStillScreenWhenDue) {
  Loop loop(1000);
  eng::Engine& e = *loop.engine;
  int taps = 0;
  loop.box->setPosition(100, 100);
  loop.box->addTapListener([&](eng::TapEvent&) {
    ++taps;
    return true;
  });
  eng::ScriptedInput tap;
  tap.atMs = 2000;
  tap.x1 = 100;
  tap.y1 = 100;
  e.scheduleInput(tap);
  e.run(3000);
  EXPECT_EQ(taps, 1);
  EXPECT_LT(loop.backend->waits, 10);
}
