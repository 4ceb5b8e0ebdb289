/*
 * Checks the stage tree and the frame loop underneath it: the order and ownership of children,
 * coordinates and bounds through nested transforms, the lifetime of removed objects, the placing
 * of the content on differently shaped screens, and the order of work within a frame. Objects are
 * created inside groups, which own them, and the tests hold plain pointers. These stay usable
 * after a removal only until the next frame has run, so checks on removed objects come before the
 * app is advanced. Changes made to listeners or hooks during a frame follow one rule: removal
 * counts at once, addition from the next frame.
 */
#include <gtest/gtest.h>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

TEST(Display, GroupOrderInsertAtIndexToFrontToBackAndMove) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* g = stage.add<eng::Group>();
  auto* a = g->add<eng::Rect>(1.f, 1.f);
  auto* b = g->add<eng::Rect>(1.f, 1.f);
  // Inserting at index 0 moves the others up, giving c, a, b. After c goes to the front and b to
  // the back the order is b, a, c.
  auto* c = g->insert(std::make_unique<eng::Rect>(1.f, 1.f), 0);
  EXPECT_EQ(g->indexOf(c), 0);
  EXPECT_EQ(g->indexOf(a), 1);
  c->toFront();
  EXPECT_EQ(g->indexOf(c), 2);
  b->toBack();
  EXPECT_EQ(g->indexOf(b), 0);
  auto* other = stage.add<eng::Group>();
  other->insert(a);  // moves it out of g
  EXPECT_EQ(a->parent(), other);
  // Only b and c remain, because an object has one parent and inserting it elsewhere takes it from
  // the old one.
  EXPECT_EQ(g->numChildren(), 2);
  g->insert(g);  // a group never goes inside itself
  EXPECT_EQ(g->parent(), &stage);
}

TEST(Display, ContentCoordinatesThroughRotatedScaledMirroredGroups) {
  HeadlessApp app;
  auto* g = app.engine().stage().add<eng::Group>();
  g->x = 100;
  g->y = 50;
  g->rotation = 90;
  g->xScale = 2;
  auto* r = g->add<eng::Rect>(20.f, 10.f);
  r->x = 10;
  // The rect's origin lies at x = 10 in the group. Scaled it is (20, 0), turned it is (0, 20), and
  // the group's position makes it (100, 70).
  const eng::Vec2 p = r->localToContent(0, 0);
  EXPECT_NEAR(p.x, 100, 1e-4);  // x=10 scaled by 2 then turned 90 degrees clockwise on screen
  EXPECT_NEAR(p.y, 70, 1e-4);
  eng::Vec2 back;
  ASSERT_TRUE(r->contentToLocal(p.x, p.y, back));
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);

  // Bounds of a rotated object enclose its corners.
  const eng::Bounds b = r->contentBounds();
  // The rect is 40 by 10 after scaling, and the quarter turn swaps the sides.
  EXPECT_NEAR(b.width(), 10, 1e-3);
  EXPECT_NEAR(b.height(), 40, 1e-3);

  // Mirroring keeps the size; a zero scale cannot be inverted.
  r->xScale = -1;
  EXPECT_NEAR(r->contentBounds().height(), 40, 1e-3);
  r->xScale = 0;
  EXPECT_FALSE(r->contentToLocal(100, 70, back));
}

TEST(Display, AnchorsPlaceTheGeometryAndAlphaMultipliesDownTheTree) {
  HeadlessApp app;
  auto* g = app.engine().stage().add<eng::Group>();
  g->alpha = 0.5f;
  auto* r = g->add<eng::Rect>(100.f, 40.f);
  r->alpha = 0.5f;
  // Anchor 0 puts the left edge at x = 10 and anchor 1 puts the bottom edge at y = 10, so the box
  // runs from 10 to 110 across and from 10 - 40 = -30 to 10 down.
  r->anchorX = 0;
  r->anchorY = 1;
  r->x = 10;
  r->y = 10;
  const eng::Bounds b = r->contentBounds();
  EXPECT_FLOAT_EQ(b.xMin, 10);
  EXPECT_FLOAT_EQ(b.yMin, -30);
  EXPECT_FLOAT_EQ(b.xMax, 110);
  EXPECT_FLOAT_EQ(r->effectiveAlpha(), 0.25f);
  EXPECT_FLOAT_EQ(g->width(), 100);  // a group's size is its children's bounds
}

TEST(Display, RemovedObjectIsDeadAtOnceAndFreedAfterTheFrame) {
  HeadlessApp app;
  auto* g = app.engine().stage().add<eng::Group>();
  auto* r = g->add<eng::Rect>(1.f, 1.f);
  // Tokens expire on removal, not when memory is freed, so guarded callbacks stop at once, for the
  // children of a removed group too.
  const eng::LifeToken groupToken = g->token(), childToken = r->token();
  g->removeSelf();
  EXPECT_TRUE(groupToken.expired());
  EXPECT_TRUE(childToken.expired());
  EXPECT_EQ(app.engine().stage().numChildren(), 0);
  g->removeSelf();  // twice is harmless
  g->removeAll();   // and emptying it afterwards ends (its children are dead already)
  EXPECT_EQ(g->numChildren(), 0);
  app.advance(20);
}

// However it leaves the tree, a removed object stays in memory until the
// frame's work is done (a callback of the frame may still hold it).
TEST(Display, EveryWayOfRemovingFreesAfterTheFrame) {
  // Counts destructor calls, which tells being freed apart from merely being removed.
  struct Counted : eng::Rect {
    explicit Counted(int& freed) : eng::Rect(1.f, 1.f), freed_(freed) {}
    ~Counted() override { ++freed_; }
    int& freed_;
  };
  enum class Way { Self, Parent, ParentEmptied, EmptiedAfterParentRemoved, StageEmptied };
  for (Way way : {Way::Self, Way::Parent, Way::ParentEmptied, Way::EmptiedAfterParentRemoved, Way::StageEmptied}) {
    SCOPED_TRACE(static_cast<int>(way));
    HeadlessApp app;
    int freed = 0;
    auto* g = app.engine().stage().add<eng::Group>();
    auto* a = g->add<Counted>(freed);
    g->add<Counted>(freed);
    switch (way) {
      case Way::Self: a->removeSelf(); break;
      case Way::Parent: g->removeSelf(); break;
      case Way::ParentEmptied: g->removeAll(); break;
      case Way::EmptiedAfterParentRemoved:
        g->removeSelf();
        g->removeAll();
        break;
      case Way::StageEmptied: app.engine().stage().removeAll(); break;
    }
    // Reading through the pointer is allowed here only because no frame has run since the removal.
    EXPECT_TRUE(a->isRemoved());
    EXPECT_EQ(freed, 0);
    app.advance(20);
    // Removing a alone leaves its sibling in the group; every other way takes both.
    EXPECT_EQ(freed, way == Way::Self ? 1 : 2);
  }
}

TEST(Display, ImageFromAMissingFileIsNothing) {
  HeadlessApp app;
  EXPECT_EQ(eng::Image::load(app.resources() + "/nope.png"), nullptr);
  testsupport::writeFile(app.resources() + "/bad.png", "not a picture");
  EXPECT_EQ(eng::Image::load(app.resources() + "/bad.png"), nullptr);
}

TEST(Display, LetterboxOriginsFollowTheScreenShape) {
  struct Case {
    int w, h;
    float ox, oy;
  };
  // The content is 960 by 640, scaled to fit, and the origin is minus half of what is left over.
  // For 1024x768 the scale is 1024 / 960 = 1.0667, the height shows 720 units, and half of the
  // extra 80 gives -40.
  for (const Case& c : {Case{960, 640, 0, 0}, Case{1024, 768, 0, -40}, Case{1920, 1080, -88.889f, 0},
                        Case{480, 320, 0, 0}}) {
    testsupport::HeadlessOptions o;
    o.pixelWidth = c.w;
    o.pixelHeight = c.h;
    HeadlessApp app(o);
    EXPECT_NEAR(app.engine().screenOriginX(), c.ox, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(app.engine().screenOriginY(), c.oy, 1e-3) << c.w << "x" << c.h;
  }
}

TEST(Lifetime, GuardedCallbackDoesNothingOnceTheOwnerIsGone) {
  int calls = 0;
  std::function<void()> cb;
  {
    eng::Lifetime owner;
    cb = eng::guarded(owner.token(), [&] { ++calls; });
    cb();
  }
  cb();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(eng::ownerAlive(eng::LifeToken{}));  // unbound callbacks always run
}

TEST(Frame, ListenersAddedOrRemovedDuringDispatch) {
  HeadlessApp app;
  auto& e = app.engine();
  int a = 0, b = 0, added = 0;
  int idB = 0;
  e.addFrameListener([&] {
    ++a;
    if (a == 1) {
      e.removeFrameListener(idB);  // removed before its turn this frame
      e.addFrameListener([&] { ++added; });
    }
  });
  // The first listener refers to idB by reference, so it sees the value assigned here once the
  // frame runs.
  idB = e.addFrameListener([&] { ++b; });
  e.step();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(added, 0);  // starts with the next frame
  e.step();
  EXPECT_EQ(added, 1);
}

TEST(Frame, PostedCompletionsRunOnTheEventThreadAtTheNextFrame) {
  HeadlessApp app;
  bool ran = false;
  std::thread worker([&] { app.engine().post([&] { ran = true; }); });
  // After the join the completion is certainly queued, so a false flag below shows that posting
  // does not run it on the worker.
  worker.join();
  EXPECT_FALSE(ran);
  app.engine().step();
  EXPECT_TRUE(ran);
}

TEST(Frame, ClockCountsWholeMicrosecondsWithoutDrift) {
  HeadlessApp app;
  for (int i = 0; i < 600; ++i) app.engine().step();
  // A frame is 16,666.67 microseconds. Rounding each one to 16,667 would give 10,000,200 after 600
  // frames, so the fraction has to be carried along.
  EXPECT_EQ(app.engine().nowUs(), 10000000);
}

TEST(Frame, PhaseHookRemovedDuringItsPhaseDoesNotRun) {
  HeadlessApp app;
  auto& e = app.engine();
  int second = 0, added = 0;
  int idSecond = 0;
  e.addPhaseHook(eng::FramePhase::Sprites, [&] {
    e.removePhaseHook(idSecond);
    e.addPhaseHook(eng::FramePhase::Sprites, [&] { ++added; });
  });
  idSecond = e.addPhaseHook(eng::FramePhase::Sprites, [&] { ++second; });
  e.step();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(added, 0);  // starts with the next frame
  e.step();
  // The first hook adds another one in this frame too, but that one again has to wait, so only the
  // hook added in the first frame has run.
  EXPECT_EQ(added, 1);
}
