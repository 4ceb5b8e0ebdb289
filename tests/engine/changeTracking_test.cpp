// A frame whose stage did not change presents nothing; every kind of change
// to what is drawn presents the next frame, once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "support/TempDir.h"

namespace {

// A window backend that only counts what it is asked to show.
struct CountingBackend : eng::Backend {
  // Points at the counter in Scene, because the engine owns this backend and the test keeps no
  // handle to it.
  int* presents;
  explicit CountingBackend(int* counter) : presents(counter) {}
  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return false; }
  void pollEvents(eng::Engine&) override {}
  void present(eng::Engine&) override { ++*presents; }
  bool screenshot(eng::Engine&, const std::string&) override { return false; }
};

// A small stage with one object for each kind of change. The counter and the directories are
// declared before the engine, so they are destroyed after it and the backend's pointer stays valid
// for the engine's whole life.
struct Scene {
  testsupport::TempDir docs, res;
  int presents = 0;
  std::unique_ptr<eng::Engine> engine;
  eng::Group* group = nullptr;
  eng::Rect* box = nullptr;
  eng::Text* label = nullptr;
  eng::Sprite* sprite = nullptr;
  eng::Group* hidden = nullptr;
  eng::Rect* hiddenBox = nullptr;

  Scene() {
    eng::EngineConfig cfg;
    cfg.documentsDir = docs.path();
    cfg.resourceDir = res.path();
    cfg.backend = std::make_unique<CountingBackend>(&presents);
    cfg.audio = eng::makeHeadlessAudio();
    engine = std::make_unique<eng::Engine>(std::move(cfg));
    group = engine->stage().add<eng::Group>();
    box = group->add<eng::Rect>(100.f, 50.f);
    box->x = 200;
    group->add<eng::Rect>(10.f, 10.f);
    label = group->add<eng::Text>("still", eng::TextStyle{});
    sprite = group->insert(std::make_unique<eng::Sprite>(
        std::vector<eng::Sprite::Sheet>{{"", eng::SheetLayout{10, 10, 4}, 4}}, std::vector<eng::SpriteSequence>{}));
    // Hidden from the start, so that changing its child should present nothing, while showing the
    // group itself should.
    hidden = engine->stage().add<eng::Group>();
    hidden->isVisible = false;
    hiddenBox = hidden->add<eng::Rect>(10.f, 10.f);
    // Timers and frame listeners that change nothing drawn keep running.
    engine->timers().performWithDelay(100, [] {}, 0);
    engine->addFrameListener([] {});
  }
  // Steps the engine and returns only the presents made during these frames, so calls can follow
  // one another without resetting the counter.
  int presentsOver(int frames) {
    const int before = presents;
    for (int i = 0; i < frames; ++i) engine->step();
    return presents - before;
  }
};

}  // namespace

TEST(ChangeTracking, AStillStagePresentsNothingAndOneChangePresentsOnce) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    int presents;
  };
  // The number is how many presents the change may cause over the next 120 frames. The last two
  // cases expect 0: setting a value already held is no change, and neither is moving something
  // that is not visible.
  const std::vector<Case> cases = {
      {"position", [](Scene& s) { s.box->x += 1; }, 1},
      {"scale", [](Scene& s) { s.group->setScale(2); }, 1},
      {"rotation", [](Scene& s) { s.box->rotation = 30; }, 1},
      {"alpha", [](Scene& s) { s.box->alpha = 0.5f; }, 1},
      {"visibility", [](Scene& s) { s.box->isVisible = false; }, 1},
      {"fill", [](Scene& s) { s.box->setFillColor(eng::Color::rgb(1, 0, 0)); }, 1},
      {"fill offset", [](Scene& s) { s.box->fill.offsetX -= 0.1f; }, 1},
      {"size", [](Scene& s) { s.box->setWidth(120); }, 1},
      {"text", [](Scene& s) { s.label->setText("moved"); }, 1},
      {"sprite frame", [](Scene& s) { s.sprite->setFrame(3); }, 1},
      {"child added", [](Scene& s) { s.group->add<eng::Circle>(5.f); }, 1},
      {"child removed", [](Scene& s) { s.box->removeSelf(); }, 1},
      {"order", [](Scene& s) { s.box->toFront(); }, 1},
      {"hidden group shown", [](Scene& s) { s.hidden->isVisible = true; }, 1},
      {"screen resized", [](Scene& s) { s.engine->setScreenPixels(1200, 640); }, 1},
      {"redraw asked for", [](Scene& s) { s.engine->requestRedraw(); }, 1},
      {"same value set again", [](Scene& s) { s.box->x = 200; s.label->setText("still"); }, 0},
      {"inside a hidden group", [](Scene& s) { s.hiddenBox->x = 50; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so no change builds on an earlier one.
    Scene s;
    EXPECT_EQ(s.presentsOver(1), 1);  // the first frame is drawn
    // Long enough for the repeating 100 ms timer to fire many times, which shows that running
    // timers and listeners alone do not cause a present.
    EXPECT_EQ(s.presentsOver(120), 0);
    c.change(s);
    // Looks at 120 frames rather than one, so a change that kept on presenting would be caught as
    // well.
    EXPECT_EQ(s.presentsOver(120), c.presents);
  }
}

TEST(ChangeTracking, MotionPresentsWhileItRunsAndStopsWithIt) {
  Scene s;
  // Uses up the first frame, which is always presented, so that the counts below belong to the
  // motion alone.
  s.presentsOver(1);
  // A transition of 500 ms: a frame for each step it moves the box, then none.
  s.engine->transitions().to(s.box, eng::TransitionParams{}.x(400).ms(500));
  // 500 ms are about 30 frames. One may be missing, since the first step need not move the box
  // yet.
  const int moving = s.presentsOver(30);
  EXPECT_GE(moving, 29);
  // The transition's last steps may fall just beyond the 30 frames, hence up to 2 here and
  // strictly none afterwards.
  EXPECT_LE(s.presentsOver(30), 2);
  EXPECT_EQ(s.presentsOver(60), 0);
  // A transition waiting on its delay draws nothing yet.
  s.engine->transitions().to(s.box, eng::TransitionParams{}.x(0).ms(100).after(1000));
  // 50 frames are about 833 ms, still inside the delay of 1000 ms.
  EXPECT_EQ(s.presentsOver(50), 0);

  // Particles: drawn while they fly, still once the last has gone.
  eng::EmitterParams p;
  // Particles are emitted for half a second and live for half a second, so the last is gone after
  // about one second, or 60 frames. The 151 frames stepped before the final check leave ample
  // room.
  p.duration = 0.5;
  p.particleLifespan = 0.5;
  s.group->insert(std::make_unique<eng::Emitter>(p, ""));
  s.presentsOver(1);
  EXPECT_GE(s.presentsOver(30), 29);
  s.presentsOver(120);
  EXPECT_EQ(s.presentsOver(60), 0);
}
