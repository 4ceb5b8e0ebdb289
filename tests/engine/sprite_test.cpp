/*
 * Checks the frame timing and events of sprites by moving the clock of a headless app by hand, so
 * no test waits in real time. Each test builds its sequences with seq, puts a sprite on the stage
 * with makeSprite and advances the app. The sprite's listener fills a Recorder, whose phases and
 * frames are then compared with the expected run.
 */
#include <gtest/gtest.h>

#include "engine/Sprite.h"
#include "support/HeadlessApp.h"

using eng::SpriteSequence;
using testsupport::HeadlessApp;

namespace {

// A loops value of 0 makes the sequence endless; 1 or more is the number of passes before "ended".
SpriteSequence seq(const char* name, int start, int count, double time, int loops,
                   SpriteSequence::Direction dir = SpriteSequence::Direction::Forward, int sheet = 1) {
  SpriteSequence s = SpriteSequence::run(name, start, count, time, loops).onSheet(sheet);
  s.loopDirection = dir;
  return s;
}

struct Recorder {
  std::vector<std::string> phases;
  std::vector<int> frames;  // sheet frames at each "next"/"bounce"/"loop"
};

// The sheets need not exist for the timing: unreadable sheets only draw nothing.
eng::Sprite* makeSprite(HeadlessApp& app, std::vector<SpriteSequence> seqs, Recorder& rec, int sheets = 1) {
  std::vector<std::string> paths;
  std::vector<eng::SheetLayout> layouts;
  for (int i = 0; i < sheets; ++i) {
    paths.push_back(app.resources() + "/missing" + std::to_string(i) + ".png");
    layouts.push_back({10, 10, 40});
  }
  auto* s = app.engine().stage().insert(eng::Sprite::load(paths, layouts, std::move(seqs)));
  // The listener holds rec by reference, so rec must outlive the events of the sprite.
  s->addSpriteListener([&rec, s](const eng::SpriteEvent& e) {
    rec.phases.push_back(e.phase);
    // Only steps are recorded here, so the starting frame is missing from the list: bouncing over
    // 10 to 13 gives 11, 12, 13, 12, 11.
    if (e.phase != "began" && e.phase != "ended") rec.frames.push_back(s->sheetFrame());
  });
  return s;
}

TEST(Sprite, ForwardSequenceStepsOnePassThenEnds) {
  HeadlessApp app;
  Recorder rec;
  // 4 frames in 400 ms: a frame each 100 ms, ended after 400 ms.
  auto* s = makeSprite(app, {seq("run", 5, 4, 400, 1)}, rec);
  s->play();
  EXPECT_EQ(s->sheetFrame(), 5);
  // Three steps of 100 ms fit into 350 ms, so the frame is 5 + 3 = 8.
  app.advance(350);
  EXPECT_EQ(s->sheetFrame(), 8);
  EXPECT_TRUE(s->isPlaying());
  app.advance(100);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->sheetFrame(), 8);
  EXPECT_EQ(rec.phases, (std::vector<std::string>{"began", "next", "next", "next", "ended"}));
}

TEST(Sprite, FrameListPlaysExactlyThatListRepeatsIncluded) {
  HeadlessApp app;
  Recorder rec;
  SpriteSequence s = seq("fly", 1, 1, 600, 2);
  // The list takes the place of start and count. Six entries in 600 ms are 100 ms each, and two
  // passes end at 1200 ms.
  s.frames = {4, 5, 5, 4, 3, 4};
  auto* sp = makeSprite(app, {s}, rec);
  sp->play();
  app.advance(1250);
  EXPECT_EQ(rec.frames, (std::vector<int>{5, 5, 4, 3, 4, 4, 5, 5, 4, 3, 4}));
  EXPECT_EQ(rec.phases.back(), "ended");
  EXPECT_EQ(std::count(rec.phases.begin(), rec.phases.end(), "loop"), 1);
}

TEST(Sprite, BounceGoesForwardThenBackAndEndsOnTheFirstFrame) {
  HeadlessApp app;
  Recorder rec;
  auto* s = makeSprite(app, {seq("jump", 10, 4, 400, 1, SpriteSequence::Direction::Bounce)}, rec);
  s->play();
  app.advance(1000);
  EXPECT_EQ(rec.frames, (std::vector<int>{11, 12, 13, 12, 11}));
  EXPECT_EQ(std::count(rec.phases.begin(), rec.phases.end(), "bounce"), 1);
  EXPECT_EQ(rec.phases.back(), "ended");
  EXPECT_EQ(s->sheetFrame(), 10);
}

TEST(Sprite, EndlessSequenceReportsEveryPassAndNeverEnds) {
  HeadlessApp app;
  Recorder rec;
  auto* s = makeSprite(app, {seq("idle", 1, 3, 300, 0)}, rec);
  s->isVisible = false;  // a hidden sprite keeps its clock and its events
  s->play();
  // Passes of 300 ms wrap at 300, 600 and 900 ms: three loops.
  app.advance(1000);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(std::count(rec.phases.begin(), rec.phases.end(), "loop"), 3);
  EXPECT_EQ(std::count(rec.phases.begin(), rec.phases.end(), "ended"), 0);
}

TEST(Sprite, SecondSheetCountsFramesFromOne) {
  HeadlessApp app;
  Recorder rec;
  auto* s = makeSprite(app, {seq("a", 1, 3, 300, 0), seq("b", 1, 3, 300, 0, SpriteSequence::Direction::Forward, 2)},
                       rec, 2);
  EXPECT_EQ(s->sheetIndex(), 1);
  ASSERT_TRUE(s->setSequence("b"));
  EXPECT_EQ(s->sheetIndex(), 2);
  EXPECT_EQ(s->sheetFrame(), 1);
  EXPECT_FALSE(s->setSequence("nothing"));
  EXPECT_EQ(s->sequence(), "b");
}

TEST(Sprite, SetFrameKeepsPlayingFromThatFrame) {
  HeadlessApp app;
  Recorder rec;
  auto* s = makeSprite(app, {seq("idle", 1, 37, 1200, 0)}, rec);
  s->play();
  s->setFrame(20);
  EXPECT_EQ(s->frame(), 20);
  // One frame lasts 1200 / 37, about 32.4 ms; the extra millisecond carries the clock past the
  // step.
  app.advance(1200.0 / 37 + 1);
  EXPECT_EQ(s->frame(), 21);
  // A frame past the end is held to the last one, 37.
  s->setFrame(99);
  EXPECT_EQ(s->frame(), 37);
}

TEST(Sprite, PausedSpriteHoldsItsFrame) {
  HeadlessApp app;
  Recorder rec;
  auto* s = makeSprite(app, {seq("idle", 1, 4, 400, 0)}, rec);
  s->play();
  app.advance(150);
  s->pause();
  const int f = s->frame();
  app.advance(500);
  EXPECT_EQ(s->frame(), f);
  s->play();
  // The frame was half used at the pause, so 100 ms more crosses exactly one step.
  app.advance(100);
  EXPECT_EQ(s->frame(), f + 1);
}

}  // namespace
