/*
 * Checks when timers fire, in what order, and what stops them, on the frame clock of a headless
 * app. The Timers tests use the engine's timer list directly, with ids and owner tokens; the
 * KeyedTimers tests go through after, every and cancelTimer of display objects and scenes, which
 * put their timers in that same list. Callbacks write to locals of the test, and advance runs the
 * frames in which they fire. Several tests end by checking that the list is empty, so that
 * finished or cancelled timers leave nothing behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/TimeInput.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

TEST(Timers, FireByDueTimeThenCreationAndCancelStopsThem) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  std::vector<std::string> order;
  timers.performWithDelay(50, [&] { order.push_back("b50"); });
  timers.performWithDelay(20, [&] { order.push_back("a20"); });
  timers.performWithDelay(50, [&] { order.push_back("c50"); });
  const auto cancelled = timers.performWithDelay(30, [&] { order.push_back("never"); });
  EXPECT_TRUE(timers.cancel(cancelled));
  // The first cancel took the timer out, so its id names nothing any more.
  EXPECT_FALSE(timers.cancel(cancelled));
  app.advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"a20", "b50", "c50"}));

  // Due within one frame: still by due time, not by creation.
  order.clear();
  // Both fall into the one frame of 16.67 ms that follows, so their order can only come from the
  // due times 3 and 9.
  timers.performWithDelay(9, [&] { order.push_back("late"); });
  timers.performWithDelay(3, [&] { order.push_back("early"); });
  app.advance(1000.0 / 60);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
}

TEST(Timers, OneCancelledByAnEarlierOneInTheSameFrameDoesNotFire) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  bool fired = false;
  eng::TimerId second = 0;
  // second is captured by reference, since its id is only known once the next line has run. Both
  // timers are due together and the older one goes first, so the cancel comes while the other is
  // already due.
  timers.performWithDelay(10, [&] { timers.cancel(second); });
  second = timers.performWithDelay(10, [&] { fired = true; });
  app.advance(50);
  EXPECT_FALSE(fired);
}

TEST(Timers, RepeatingTimerFiresItsCountAtMostOncePerFrame) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  int n = 0;
  // A 1 ms period would be due 16 times a frame; it still fires once a frame.
  timers.performWithDelay(1, [&] { ++n; }, 5);
  // Three frames give three firings of the five; the two left come in the next advance.
  app.advance(1000.0 / 60.0 * 3);
  EXPECT_EQ(n, 3);
  app.advance(1000);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(timers.count(), 0u);

  int forever = 0;
  // The endless count has to be ended by its id: 1000 ms give ten firings, and after the cancel
  // the number stays at ten.
  const auto id = timers.performWithDelay(100, [&] { ++forever; }, eng::Timers::forever);
  app.advance(1000);
  EXPECT_EQ(forever, 10);
  timers.cancel(id);
  app.advance(1000);
  EXPECT_EQ(forever, 10);
}

TEST(Timers, TimerBoundToAnObjectDiesWithIt) {
  HeadlessApp app;
  auto* rect = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  bool fired = false;
  // The token ties the timer to the rectangle's life, so no id needs to be kept to stop it.
  app.engine().timers().performWithDelay(100, [&] { fired = true; }, 1, rect->token());
  rect->removeSelf();
  app.advance(200);
  EXPECT_FALSE(fired);
}

TEST(Timers, DelayCountsFromCreationOnTheFrameClock) {
  HeadlessApp app;
  app.advance(10);  // one frame: 16.67 ms
  double firedAt = -1;
  app.engine().timers().performWithDelay(100, [&] { firedAt = app.engine().nowMs(); });
  app.advance(200);
  // Created at 16.67 ms, due at 116.67 ms: the first frame at or after that.
  EXPECT_NEAR(firedAt, 116.67, 0.01);
}

TEST(Timers, AThrowingCallbackIsReportedAndTheLoopGoesOn) {
  HeadlessApp app;
  std::string reported;
  app.engine().setErrorHandler([&](const std::string& msg, const std::string& trace) {
    // Message and trace are joined so that both can be checked in one string: it must start with
    // the thrown text and hold the trace after it.
    reported = msg + trace;
    return false;
  });
  bool later = false;
  app.engine().timers().performWithDelay(10, [] { throw std::runtime_error("boom"); });
  app.engine().timers().performWithDelay(20, [&] { later = true; });
  app.advance(100);
  EXPECT_TRUE(later);
  EXPECT_EQ(app.engine().errorCount(), 1u);
  EXPECT_EQ(reported.rfind("boom", 0), 0u);
  EXPECT_NE(reported.find("stack traceback"), std::string::npos);
}

TEST(Timers, TimesThatAreNoFiniteTimeAreRefusedEverywhere) {
  HeadlessApp app;
  auto& e = app.engine();
  auto* r = e.stage().add<eng::Rect>(10.f, 10.f);
  // Infinities and NaN are refused, and so are finite times beyond the clock's range, such as
  // 1e300 and twice maxTimeMs.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double ms;
    bool accepted;
  };
  // A negative time means now; what the clock cannot hold is refused, not wrapped to "now".
  for (const Case& c : {Case{inf, false}, Case{-inf, false}, Case{nan, false}, Case{1e300, false},
                        Case{eng::maxTimeMs * 2, false}, Case{-5, true}, Case{0, true}, Case{250, true}}) {
    // Kept to tell whether a refused call moved the object. An id of 0 stands for a refusal in
    // each of the calls below.
    const float x0 = r->x;
    EXPECT_EQ(e.timers().performWithDelay(c.ms, [] {}) != 0, c.accepted) << "timer " << c.ms;
    EXPECT_EQ(e.transitions().to(r, eng::TransitionParams().x(x0 + 5).ms(c.ms)) != 0, c.accepted) << "time " << c.ms;
    EXPECT_EQ(e.transitions().to(r, eng::TransitionParams().x(x0 + 5).after(c.ms)) != 0, c.accepted)
        << "delay " << c.ms;
    EXPECT_EQ(e.transitions().from(r, eng::TransitionParams().x(x0 + 9).ms(c.ms)) != 0, c.accepted) << "from " << c.ms;
    if (!c.accepted) {
      EXPECT_EQ(r->x, x0);  // a refused "from" leaves the object as it was
    }
    // Clears what the accepted calls started and puts x back, so that the next case begins from
    // the same state.
    e.transitions().cancelAll();
    e.timers().cancelAll();
    r->x = 0;
  }
  // A start value that is not a number is refused before anything is set.
  EXPECT_EQ(e.transitions().from(r, eng::TransitionParams().x(std::nanf("")).ms(100)), 0u);
  EXPECT_EQ(r->x, 0.f);
  app.advance(100);
  // A refusal shows in the returned 0 alone and does not count as an error of the engine.
  EXPECT_EQ(e.errorCount(), 0u);
}

TEST(Timers, AnOwnersTimersAreCancelledPausedAndResumedTogether) {
  HeadlessApp app;
  auto& timers = app.engine().timers();
  // A Lifetime gives out a token without any display object, so plain code can own timers too.
  eng::Lifetime owner, other;
  int mine = 0, theirs = 0, free = 0;
  timers.performWithDelay(100, [&] { ++mine; }, eng::Timers::forever, owner.token());
  timers.performWithDelay(150, [&] { ++mine; }, 1, owner.token());
  timers.performWithDelay(100, [&] { ++theirs; }, 1, other.token());
  timers.performWithDelay(100, [&] { ++free; });
  EXPECT_EQ(timers.count(owner.token()), 2u);
  timers.pause(owner.token());
  app.advance(500);
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(free, 1);
  timers.resume(owner.token());
  // The pause came at once, leaving 100 and 150 ms to go. After 120 ms only the repeating timer
  // has fired; 50 ms later, at 170, the one-shot has too.
  app.advance(120);  // the paused ones kept their time left
  EXPECT_EQ(mine, 1);
  app.advance(50);
  EXPECT_EQ(mine, 2);
  EXPECT_EQ(timers.cancel(owner.token()), 1u);  // the one-shot has fired; the repeating one goes
  app.advance(500);
  EXPECT_EQ(mine, 2);
  EXPECT_EQ(timers.cancel(eng::LifeToken{}), 0u);  // no owner names nobody
}

namespace {
// A scene whose view has one child, so that a test can tie one timer to the scene and another to
// an object in its view.
class Owned : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    view.add<eng::Rect>(10.f, 10.f);
    loaded = true;
  }
};
}  // namespace

TEST(KeyedTimers, ReArmingAKeyReplacesItsTimerAndTheKeyCancelsIt) {
  HeadlessApp app;
  auto* rect = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  auto* other = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  std::vector<std::string> fired;
  rect->after("hint", 100, [&] { fired.push_back("first"); });
  rect->after("hint", 200, [&] { fired.push_back("second"); });
  other->after("hint", 50, [&] { fired.push_back("other"); });  // keys are per owner
  rect->after(30, [&] { fired.push_back("plain a"); });         // no key: never replaced
  rect->after(30, [&] { fired.push_back("plain b"); });
  EXPECT_TRUE(rect->hasTimer("hint"));
  // The second "hint" took the place of the first, which leaves it and the two timers without a
  // key.
  EXPECT_EQ(app.engine().timers().count(rect->token()), 3u);
  app.advance(150);
  EXPECT_EQ(fired, (std::vector<std::string>{"plain a", "plain b", "other"}));
  // This brings the clock to about 250 ms, past the 200 ms of the second "hint". The first would
  // have been due at 100 ms and is not in the list.
  app.advance(100);
  EXPECT_EQ(fired.back(), "second");
  EXPECT_FALSE(rect->hasTimer("hint"));

  rect->after("hint", 100, [&] { fired.push_back("cancelled"); });
  EXPECT_TRUE(rect->cancelTimer("hint"));
  EXPECT_FALSE(rect->cancelTimer("hint"));
  // A refused delay keeps the timer the key had.
  rect->after("hint", 100, [&] { fired.push_back("kept"); });
  // The refusal has to come before the old timer is dropped, or the key would be left with no
  // timer at all.
  rect->after("hint", std::numeric_limits<double>::infinity(), [&] { fired.push_back("never"); });
  app.advance(200);
  EXPECT_EQ(fired.back(), "kept");
  EXPECT_EQ(app.engine().timers().count(), 0u);
}

TEST(KeyedTimers, EveryRepeatsUntilItsKeyIsCancelledOrItsCountIsDone) {
  HeadlessApp app;
  auto* rect = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  int ticks = 0, three = 0;
  // Without the cancel, 1000 ms would give ten ticks; the fourth tick takes its own timer out
  // while its callback is running.
  rect->every("clock", 100, [&] {
    if (++ticks == 4) rect->cancelTimer("clock");  // from its own callback
  });
  rect->every(
      "thrice", 100, [&] { ++three; }, 3);
  app.advance(1000);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(three, 3);
  // Re-armed from its own callback: the new one starts a full period later,
  // and never in the frame that armed it.
  std::vector<double> at;
  // The inner callback does not arm again, so two times are recorded. With a delay of 0 they lie
  // one frame apart, 16.67 ms.
  rect->after("again", 0, [&] {
    at.push_back(app.engine().nowMs());
    if (at.size() < 3) rect->after("again", 0, [&] { at.push_back(app.engine().nowMs()); });
  });
  app.advance(100);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[1] - at[0], 1000.0 / 60.0, 0.01);
}

TEST(KeyedTimers, AnOwnerDestroyedInItsOwnCallbackTakesItsTimersWithIt) {
  HeadlessApp app;
  auto* group = app.engine().stage().add<eng::Group>();
  auto* child = group->add<eng::Rect>(10.f, 10.f);
  int ticks = 0;
  bool childFired = false, laterFired = false;
  group->every("tick", 100, [&] {
    ++ticks;
    group->removeSelf();  // mid-callback: the running callback finishes safely
    group->after("late", 10, [&] { laterFired = true; });  // a dead owner arms nothing
  });
  // Due at the same time as the first tick but created after it, so the group is already gone when
  // its turn comes.
  group->after("same frame", 100, [&] { laterFired = true; });  // due in the same frame, after it
  child->after("child", 300, [&] { childFired = true; });
  app.advance(1000);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(laterFired);
  EXPECT_FALSE(childFired);
  EXPECT_EQ(app.engine().timers().count(), 0u);
}

TEST(KeyedTimers, AnObjectRemovedFromItsParentCancelsItsAndItsChildrensTimersAtOnce) {
  HeadlessApp app;
  auto* group = app.engine().stage().add<eng::Group>();
  auto* child = group->add<eng::Rect>(10.f, 10.f);
  auto* kept = app.engine().stage().add<eng::Rect>(10.f, 10.f);
  bool fired = false;
  // A capture the timer holds is let go when the owner goes, not when the timer was due.
  auto held = std::make_shared<int>(1);
  // Capturing held by value makes its count 2. It can only return to 1 when the timer's callback
  // itself is destroyed, which is what the check after removeSelf looks for.
  child->after("a", 1000, [&, held] { fired = true; });
  group->every("b", 100, [&] { fired = true; });
  kept->after("c", 1000, [] {});
  group->removeSelf();
  EXPECT_EQ(held.use_count(), 1);
  // Only the timer of the object that stayed on the stage is left.
  EXPECT_EQ(app.engine().timers().count(), 1u);
  app.advance(1100);
  EXPECT_FALSE(fired);
}

TEST(KeyedTimers, AHiddenSceneLosesItsTimersAndARemovedOneItsViewsToo) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  c.registerScene("a", [] { return std::make_unique<Owned>(); });
  c.registerScene("b", [] { return std::make_unique<Owned>(); });
  eng::Scene* a = c.gotoScene("a");
  ASSERT_NE(a, nullptr);
  bool sceneFired = false, viewFired = false;
  a->after("one", 100, [&] { sceneFired = true; });
  a->every("two", 50, [&] { sceneFired = true; });
  // Taken while the scene is shown; the timer tied to this child has the child as its owner, not
  // the scene.
  eng::DisplayObject* box = a->view->numChildren() ? a->view->child(0) : nullptr;
  ASSERT_NE(box, nullptr);
  box->after("anim", 100, [&] { viewFired = true; });
  c.gotoScene("b");
  EXPECT_FALSE(a->hasTimer("one"));
  EXPECT_FALSE(a->hasTimer("two"));
  EXPECT_TRUE(box->hasTimer("anim"));  // the view is kept for the next visit
  // Removing the scene takes its view along, so the checks from here on read the timer count and
  // the flags and leave a and box alone.
  c.removeScene("a");
  EXPECT_EQ(app.engine().timers().count(), 0u);
  app.advance(200);
  EXPECT_FALSE(sceneFired);
  EXPECT_FALSE(viewFired);
}
