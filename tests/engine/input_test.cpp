/*
 * Drives a headless app with taps, drags, keys and scheduled input, and records what the listeners
 * hear and in which order. A touch starts at the front object under the point, climbs through its
 * parent groups, then goes on to what lies behind, until a listener returns true. Focus set for a
 * touch id overrides the position. Keys go to the newest listener first. Listeners may remove
 * objects or other listeners during delivery, and what they removed must not be called afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;
using eng::TouchEvent;
using eng::TouchPhase;

namespace {
// Adds a named square centred on x and y: with size 50 at (100, 100) it covers 75 to 125 on both
// axes. The hit points in the tests below depend on this.
eng::Rect* box(eng::Group& parent, float x, float y, float size, const char* name) {
  auto* r = parent.add<eng::Rect>(size, size);
  r->x = x;
  r->y = y;
  r->name = name;
  return r;
}
}  // namespace

TEST(Touch, TopMostObjectGetsItFirstAndAConsumingListenerStopsIt) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  std::vector<std::string> got;
  auto* below = box(stage, 100, 100, 50, "below");
  auto* above = box(stage, 100, 100, 50, "above");
  below->addTouchListener([&](TouchEvent& e) {
    // Only the Began phase is recorded, so that one tap adds at most one entry for each listener.
    if (e.phase == TouchPhase::Began) got.push_back("below");
    return true;
  });
  bool consume = false;
  above->addTouchListener([&](TouchEvent& e) {
    if (e.phase == TouchPhase::Began) got.push_back("above");
    // The flag is captured by reference, so the second tap takes the other path through the same
    // listeners.
    return consume;
  });
  app.tapAt(100, 100);
  EXPECT_EQ(got, (std::vector<std::string>{"above", "below"}));
  got.clear();
  consume = true;
  app.tapAt(100, 100);
  EXPECT_EQ(got, (std::vector<std::string>{"above"}));
}

TEST(Touch, InvisibleObjectsAreSkippedUnlessHitTestable) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* r = box(stage, 50, 50, 40, "r");
  int began = 0;
  r->addTouchListener([&](TouchEvent& e) { began += e.phase == TouchPhase::Began; return true; });
  r->isVisible = false;
  app.tapAt(50, 50);
  EXPECT_EQ(began, 0);
  r->isHitTestable = true;
  app.tapAt(50, 50);
  EXPECT_EQ(began, 1);
  // A scale of 0 has no area at all.
  r->isVisible = true;
  // The object is visible and hit-testable again at this point, so the zero scale alone explains
  // the miss.
  r->xScale = 0;
  app.tapAt(50, 50);
  EXPECT_EQ(began, 1);
}

TEST(Touch, FocusKeepsTheTouchWhenTheFingerLeavesTheObject) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* r = box(stage, 100, 100, 40, "r");
  auto* other = box(stage, 400, 400, 40, "other");
  std::vector<std::string> phases;
  int otherGot = 0;
  other->addTouchListener([&](TouchEvent&) { ++otherGot; return true; });
  r->addTouchListener([&](TouchEvent& e) {
    phases.push_back(eng::toString(e.phase));
    // Focus belongs to one touch id, so it has to be set with the id of the event that began the
    // touch.
    if (e.phase == TouchPhase::Began) app.engine().input().setFocus(r, e.id);
    return true;
  });
  // r covers 80 to 120, so the second point is off it and the last one is on other. All four
  // phases still go to r because of the focus.
  app.drag({{100, 100}, {250, 250}, {400, 400}});
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  EXPECT_EQ(otherGot, 0);
  // Without focus the moves outside go elsewhere.
  phases.clear();
  // r asks for focus only on Began, and this touch begins on other, so each phase goes to whatever
  // lies under the finger.
  app.drag({{400, 400}, {100, 100}});
  EXPECT_EQ(otherGot, 1);  // began only: the rest lands on r, under the finger
  EXPECT_EQ(phases, (std::vector<std::string>{"moved", "ended"}));
}

TEST(Touch, FocusedObjectRemovedMidTouchDropsTheRest) {
  HeadlessApp app;
  auto* r = box(app.engine().stage(), 100, 100, 40, "r");
  int events = 0;
  r->addTouchListener([&](TouchEvent& e) {
    ++events;
    if (e.phase == TouchPhase::Began) app.engine().input().setFocus(r, e.id);
    if (e.phase == TouchPhase::Moved) r->removeSelf();
    return true;
  });
  app.drag({{100, 100}, {110, 110}, {120, 120}, {130, 130}});
  // The whole drag would give five events: one began, three moved and one ended. The removal in
  // the first moved leaves two.
  EXPECT_EQ(events, 2);
}

TEST(Touch, TapNeedsASmallMovementAndUnclaimedTouchesReachTheRuntime) {
  HeadlessApp app;
  auto* r = box(app.engine().stage(), 100, 100, 100, "r");
  int taps = 0;
  r->addTapListener([&](eng::TapEvent&) { ++taps; return true; });
  int runtime = 0;
  // The runtime listener hears touches that no object's touch listener has claimed. A tap listener
  // that returns true does not claim the touch itself.
  app.engine().input().addRuntimeTouchListener([&](const TouchEvent& e) {
    runtime += e.phase == TouchPhase::Began;
    return true;
  });
  app.tapAt(100, 100);
  app.drag({{80, 80}, {82, 83}});     // within the slop: still a tap
  app.drag({{80, 80}, {130, 130}});  // a drag
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(runtime, 3);  // r has no touch listener, so every touch is unclaimed
  // r covers 50 to 150, so this point is on no object and the touch goes straight to the runtime
  // listener.
  app.tapAt(700, 500);
  EXPECT_EQ(runtime, 4);
}

TEST(Touch, ListenerThatRemovesSiblingsDuringDispatchIsSafe) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* under = box(stage, 100, 100, 40, "under");
  auto* top = box(stage, 100, 100, 40, "top");
  int underGot = 0;
  under->addTouchListener([&](TouchEvent&) { ++underGot; return true; });
  top->addTouchListener([&](TouchEvent&) {
    // This takes away the object whose listener is running as well as the one behind it. Returning
    // false asks for delivery to go on, so the dispatch has to notice that its next target has
    // gone.
    stage.removeAll();
    return false;
  });
  app.tapAt(100, 100);
  EXPECT_EQ(underGot, 0);
  EXPECT_EQ(stage.numChildren(), 0);
}

TEST(Keys, NewestListenerIsAskedFirstAndMayConsume) {
  HeadlessApp app;
  auto& input = app.engine().input();
  std::vector<std::string> got;
  input.pushKeyListener([&](const eng::KeyEvent& e) { got.push_back("old " + e.keyName + " " + e.phase); return false; });
  const int newest = input.pushKeyListener([&](const eng::KeyEvent& e) {
    got.push_back("new " + e.keyName + " " + e.phase);
    // Only "back" is consumed, in both its down and up phases, so the older listener hears neither
    // until this one is removed.
    return e.keyName == "back";
  });
  app.key("back");
  EXPECT_EQ(got, (std::vector<std::string>{"new back down", "new back up"}));
  got.clear();
  input.removeKeyListener(newest);
  app.key("back");
  EXPECT_EQ(got, (std::vector<std::string>{"old back down", "old back up"}));
}

TEST(Keys, ListenerRemovedByANewerOneIsNotCalled) {
  HeadlessApp app;
  auto& input = app.engine().input();
  int oldCalls = 0;
  const int old = input.pushKeyListener([&](const eng::KeyEvent&) { ++oldCalls; return false; });
  input.pushKeyListener([&](const eng::KeyEvent&) {
    // The newer listener runs first, so the older one disappears before its turn in the same
    // delivery. Returning false makes sure that the removal, not consumption, keeps it silent.
    input.removeKeyListener(old);
    return false;
  });
  app.key("a");
  EXPECT_EQ(oldCalls, 0);
}

TEST(ScriptedInput, TapsKeysAndTextArriveAtTheirTimes) {
  HeadlessApp app;
  auto* r = box(app.engine().stage(), 200, 200, 50, "r");
  double tappedAt = -1;
  r->addTapListener([&](eng::TapEvent&) { tappedAt = app.engine().nowMs(); return true; });
  std::string typed, keys;
  app.engine().addTextInputListener([&](const std::string& t) { typed += t; });
  app.engine().input().pushKeyListener([&](const eng::KeyEvent& e) { keys += e.keyName + ":" + e.phase + " "; return true; });
  // The entries are queued out of time order, at 500, 100 and 300 ms, because delivery goes by due
  // time rather than by queue order.
  app.engine().scheduleInput({500, eng::ScriptedInput::Kind::Tap, 200, 200, 0, 0, 0, ""});
  app.engine().scheduleInput({100, eng::ScriptedInput::Kind::Key, 0, 0, 0, 0, 0, "back"});
  app.engine().scheduleInput({300, eng::ScriptedInput::Kind::Text, 0, 0, 0, 0, 0, "Ann"});
  app.advance(1000);
  EXPECT_GE(tappedAt, 500);
  // Input is handled in frames, so a tap may come a little after its time but not before it. The
  // 40 ms leave room for about two frames of 1/60 s.
  EXPECT_LT(tappedAt, 540);
  EXPECT_EQ(typed, "Ann");
  EXPECT_EQ(keys, "back:down back:up ");
}

TEST(Touch, EventsGoUpThroughParentGroupsUntilAListenerAnswersTrue) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* under = box(stage, 100, 100, 80, "under");
  auto* outer = stage.add<eng::Group>();
  auto* inner = outer->add<eng::Group>();
  auto* leaf = box(*inner, 100, 100, 50, "leaf");
  std::vector<std::string> got;
  std::string stopAt;
  auto listen = [&](eng::DisplayObject* o, const std::string& tag) {
    // The tag is copied because the parameter ends with this call, while got and stopAt stay
    // references so that each case below can change them.
    o->addTouchListener([&, tag](TouchEvent& e) {
      if (e.phase == TouchPhase::Began) got.push_back(tag);
      return tag == stopAt;
    });
    o->addTapListener([&, tag](eng::TapEvent&) {
      got.push_back(tag + " tap");
      return tag == stopAt;
    });
  };
  listen(leaf, "leaf");
  listen(inner, "inner");
  listen(outer, "outer");
  listen(under, "under");
  struct Case {
    std::string stopAt;
    std::vector<std::string> expected;
  };
  // Touch and tap make separate trips along the same route, the touch first. With "inner", leaf
  // answers false and inner answers true, so neither outer nor under hears anything on either
  // trip.
  const std::vector<Case> cases{
      {"", {"leaf", "inner", "outer", "under", "leaf tap", "inner tap", "outer tap", "under tap"}},
      {"inner", {"leaf", "inner", "leaf tap", "inner tap"}},
      {"leaf", {"leaf", "leaf tap"}},
  };
  for (const Case& c : cases) {
    got.clear();
    stopAt = c.stopAt;
    app.tapAt(100, 100);
    EXPECT_EQ(got, c.expected) << "stopping at " << c.stopAt;
  }
  // A point on no child of the groups reaches neither group.
  got.clear();
  stopAt.clear();
  // leaf covers 75 to 125 and under covers 60 to 140, so this point is on under alone. The groups
  // have no area beyond their children.
  app.tapAt(135, 135);
  EXPECT_EQ(got, (std::vector<std::string>{"under", "under tap"}));
  // The hit test returns the front object itself, not one of the groups around it.
  EXPECT_EQ(app.engine().input().hitTest(100, 100), leaf);
}

TEST(Touch, AListenerThatRemovesItsGroupEndsTheWayUp) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* outer = stage.add<eng::Group>();
  auto* inner = outer->add<eng::Group>();
  auto* leaf = box(*inner, 100, 100, 50, "leaf");
  int outerCalls = 0;
  leaf->addTapListener([&](eng::TapEvent&) {
    // The event has reached leaf and would climb to inner and outer next. Removing outer takes
    // that whole path away, so returning false must not lead to a call on it.
    outer->removeSelf();
    return false;
  });
  outer->addTapListener([&](eng::TapEvent&) { return ++outerCalls, true; });
  app.tapAt(100, 100);
  EXPECT_EQ(outerCalls, 0);
}

TEST(Touch, OnlyAnAlphaOfExactlyZeroMakesAnObjectOrItsGroupUntouchable) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* group = stage.add<eng::Group>();
  auto* r = box(*group, 50, 50, 40, "r");
  int taps = 0;
  r->addTapListener([&](eng::TapEvent&) { return ++taps, true; });
  struct Case {
    float own, group;
    bool touchable;
  };
  // Each case gives the object's own alpha, its group's alpha and whether a tap should land. A
  // zero in either place blocks the tap, while 0.01 in either place does not.
  for (const Case& c : {Case{0, 1, false}, Case{1, 0, false}, Case{0.01f, 1, true}, Case{1, 0.01f, true}}) {
    r->alpha = c.own;
    group->alpha = c.group;
    taps = 0;
    app.tapAt(50, 50);
    EXPECT_EQ(taps, c.touchable ? 1 : 0) << "alpha " << c.own << ", group alpha " << c.group;
  }
}

TEST(Touch, SimultaneousTouchesShareTheirTimeStamp) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* a = box(stage, 100, 100, 40, "a");
  auto* b = box(stage, 300, 100, 40, "b");
  std::vector<double> times;
  for (auto* o : {a, b})
    o->addTouchListener([&](TouchEvent& e) {
      if (e.phase == TouchPhase::Began) times.push_back(e.time);
      return true;
    });
  app.advance(100);
  eng::ScriptedInput first;
  first.atMs = app.engine().nowMs() + 20;
  first.x1 = first.y1 = 100;
  // Copying the first entry gives both touches the same due time; only x differs, which puts the
  // second one on b.
  eng::ScriptedInput second = first;
  second.x1 = 300;
  app.engine().scheduleInput(first);
  app.engine().scheduleInput(second);
  app.advance(100);
  ASSERT_EQ(times.size(), 2u);
  // Exact equality is intended: both events must carry one shared time, not the moment at which
  // each was handled.
  EXPECT_EQ(times[0], times[1]);
}
