/*
 * Drives sprites with a simulated clock and checks which sequence plays, when callbacks run and
 * what state is left behind. One group covers the general sprite with its lock, its loops and its
 * chains; the others cover two characters with talking, popping and cheering. Time moves only when
 * a test advances it, so the waits are chosen against the sequence lengths set up here.
 */
#include <gtest/gtest.h>

#include "components/AnimatedSprite.h"
#include "components/WobbetCheerleader.h"
#include "components/WobbetMC.h"
#include "support/AppFixture.h"

using eng::SpriteSequence;
using testsupport::AppFixture;

namespace {

// The time is that of one whole pass, and 0 loops means the sequence repeats without end.
SpriteSequence seq(const char* name, int start, int count, double time, int loops) {
  return SpriteSequence::run(name, start, count, time, loops);
}

// Ownership moves to the stage, so the returned pointer is only good while the app lives. Frames
// 1–4 are "idle", 5–8 "yum" and 9–12 "yuck", each taking 400 ms a pass.
AnimatedSprite* makeSprite(AppFixture& app) {
  auto s = AnimatedSprite::create({"assets/sprites/x/a.png"}, {{10, 10, 30}},
                                  {seq("idle", 1, 4, 400, 0), seq("yum", 5, 4, 400, 1), seq("yuck", 9, 4, 400, 1)});
  return app.engine().stage().insert(std::move(s));
}

TEST(AnimatedSprite, LockedPlayIgnoresEveryOtherRequest) {
  AppFixture app;
  auto* s = makeSprite(app);
  int yumDone = 0, yuckDone = 0;
  s->animPlay("yum", [&] { ++yumDone; }, true);
  s->animPlay("yuck", [&] { ++yuckDone; });
  EXPECT_EQ(s->sequence(), "yum");
  app.advance(450);
  EXPECT_EQ(yumDone, 1);
  EXPECT_EQ(yuckDone, 0);
  EXPECT_TRUE(s->locked);  // only the owner unlocks
  s->locked = false;
  s->animPlay("yuck", [&] { ++yuckDone; });
  app.advance(450);
  EXPECT_EQ(yuckDone, 1);
}

TEST(AnimatedSprite, CallbackThatPlaysAgainReplacesItself) {
  AppFixture app;
  auto* s = makeSprite(app);
  int first = 0, second = 0;
  s->animPlay("yum", [&] {
    ++first;
    s->animPlay("yuck", [&] { ++second; });
  });
  // Two passes take 800 ms, and the rest is slack. The first count must stay at 1, since starting
  // "yuck" inside the callback replaces that callback.
  app.advance(900);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(AnimatedSprite, EndlessSequenceCallsBackOnlyPerPassWhenAsked) {
  AppFixture app;
  auto* s = makeSprite(app);
  int calls = 0;
  s->animPlay("idle", [&] { ++calls; });
  app.advance(1000);
  EXPECT_EQ(calls, 0);
  s->callbackOnLoop = true;
  // Passes end at multiples of 400 ms, so the span from 1000 to 1800 ms holds the ends at 1200 and
  // 1600 and, with the option on, gives two calls.
  app.advance(800);
  EXPECT_EQ(calls, 2);
}

TEST(AnimatedSprite, ChainPlaysInTurnAndItsCallbackRunsOnce) {
  AppFixture app;
  auto* s = makeSprite(app);
  int done = 0;
  s->animPlayChain({"yum", "yuck"}, [&] { ++done; });
  EXPECT_EQ(s->sequence(), "yum");
  app.advance(450);
  EXPECT_EQ(s->sequence(), "yuck");
  EXPECT_EQ(s->chainAnimIdx, 2);
  app.advance(450);
  EXPECT_EQ(done, 1);
  // A chain ending on an endless sequence stays on it and never calls back.
  int never = 0;
  s->animPlayChain({"yum", "idle"}, [&] { ++never; });
  app.advance(3000);
  EXPECT_EQ(s->sequence(), "idle");
  EXPECT_EQ(never, 0);
}

TEST(WobbetMC, TalkAndIdleKeepTheFrameNumber) {
  AppFixture app;
  auto* mc = app.engine().stage().insert(WobbetMC::create("WOBBET29"));
  EXPECT_FALSE(mc->isVisible);
  mc->setFrame(20);
  mc->talk();
  EXPECT_EQ(mc->sequence(), "speaking");
  EXPECT_EQ(mc->frame(), 20);
  EXPECT_EQ(mc->sheetIndex(), 2);
  mc->idle();
  EXPECT_EQ(mc->sequence(), "idle");
  EXPECT_EQ(mc->frame(), 20);
}

TEST(WobbetMC, PopUpAfterPopOutGrowsToAlmostNothing) {
  AppFixture app;
  auto* mc = app.engine().stage().insert(WobbetMC::create("WOBBET29"));
  mc->setScale(1.5f);
  bool up = false, out = false;
  mc->popUp([&] { up = true; });
  app.advance(320);
  EXPECT_TRUE(up);
  EXPECT_FLOAT_EQ(mc->xScale, 1.5f);
  mc->popOut([&] { out = true; });
  app.advance(320);
  EXPECT_TRUE(out);
  EXPECT_FALSE(mc->isVisible);
  mc->popUp();
  app.advance(320);
  // The size of 1.5 is not brought back: after a popOut() the next popUp() ends at 0.001, so a
  // caller cannot count on seeing the character at its former size.
  EXPECT_FLOAT_EQ(mc->xScale, 0.001f);
}

TEST(WobbetCheerleader, CheerIsIgnoredWhileOnePlaysAndFlipEndsWhereItBegan) {
  AppFixture app;
  auto* pet = app.engine().stage().insert(WobbetCheerleader::create("WOBBET29"));
  pet->y = 300;
  for (int round = 0; round < 6; ++round) {
    pet->cheer();
    ASSERT_TRUE(pet->isAnimating);
    // The test reads the cheer's name and assumes none, so it holds whichever cheer is played.
    const std::string cheer = pet->sequence();
    pet->cheer();
    EXPECT_EQ(pet->sequence(), cheer);
    ASSERT_TRUE(app.runUntil([&] { return !pet->isAnimating; }, 3000));
    app.advance(300);
    EXPECT_EQ(pet->sequence(), "idle");
    // Checked after every round, so a jump that landed slightly off would be caught before it
    // could add up.
    EXPECT_FLOAT_EQ(pet->y, 300);
  }
}

}  // namespace
