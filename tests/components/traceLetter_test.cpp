// Tracing one letter: points are matched strictly in order, the cover is
// rubbed away where they were, the hand shows the way, and the caller hears
// of the last stroke once.
#include "components/TraceLetter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/SnapshotCanvas.h"
#include "scenes/tracingFixture.h"
#include "support/AppFixture.h"

using testsupport::AppFixture;
namespace tf = tracingFixture;

namespace {

// A letter of the two-stroke fixture on the stage, fed every touch of the screen.
struct TracedLetter {
  AppFixture app;
  TraceLetter* letter = nullptr;
  int completions = 0;

  explicit TracedLetter(const std::string& strokes = tf::twoStrokes) {
    EXPECT_TRUE(tf::writeLetter(app.resources(), "t", strokes));
    auto l = TraceLetter::create("t");
    EXPECT_TRUE(l);
    if (!l) return;
    letter = app.engine().stage().insert(std::move(l));
    app.engine().input().addRuntimeTouchListener(
        [this](const eng::TouchEvent& e) { return letter->touchListener(e, [this] { ++completions; }); });
  }
  const TraceLetter::Stroke& stroke(int i) const { return letter->points()[static_cast<size_t>(i)]; }
  float coverAt(eng::Vec2 p) const { return letter->cover()->alphaAt(p.x * 1.8f, p.y * 1.8f); }
  void touch(eng::TouchPhase phase, eng::Vec2 p) {
    eng::TouchEvent e;
    e.phase = phase;
    e.x = p.x;
    e.y = p.y;
    letter->touchListener(e, [this] { ++completions; });
  }
  eng::Vec2 handAt() const { return {letter->hand()->x, letter->hand()->y}; }
};

bool same(eng::Vec2 a, eng::Vec2 b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; }

}  // namespace

TEST(TraceLetter, KeysOfCharacters) {
  for (auto [c, key] : {std::pair{"B", "Bu"}, std::pair{"A", "Au"}, std::pair{"b", "b"}, std::pair{"3", "3"},
                        std::pair{"7", "7"}, std::pair{"Z", "Zu"}})
    EXPECT_EQ(TraceLetter::keyFor(c), key) << c;
}

TEST(TraceLetter, TwoStrokesTracedByDragsRubTheCoverAwayAndCompleteOnce) {
  TracedLetter t;
  ASSERT_TRUE(t.letter);
  EXPECT_TRUE(t.letter->startPoint()->isVisible);
  EXPECT_NEAR(t.coverAt(t.stroke(0)[2]), 1, 0.01f);

  t.app.drag(tf::along(t.stroke(0)));
  // Done after length - 1 points: the last one is never rubbed.
  EXPECT_EQ(t.letter->segmentIdx(), 2);
  EXPECT_TRUE(t.letter->userPoints().empty());
  EXPECT_FALSE(t.letter->startPoint()->isVisible);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.coverAt(t.stroke(0)[static_cast<size_t>(i)]), 0) << i;
  EXPECT_NEAR(t.coverAt(t.stroke(0)[4]), 1, 0.01f);
  EXPECT_NEAR(t.coverAt({150, 150}), 1, 0.01f);
  EXPECT_EQ(t.completions, 0);

  t.app.drag(tf::along(t.stroke(1)));
  EXPECT_EQ(t.completions, 1);
  EXPECT_TRUE(t.letter->finished());
  EXPECT_FALSE(t.letter->cover()->isVisible);
  EXPECT_FALSE(t.letter->hand()->isVisible);
  // Finished: no more input, no second completion, and no help comes back.
  t.app.drag(tf::along(t.stroke(1)));
  t.app.advance(8000);
  EXPECT_EQ(t.completions, 1);
  EXPECT_FALSE(t.letter->hand()->isVisible);
  EXPECT_EQ(t.app.engine().timers().count(t.letter->token()), 0u);
}

TEST(TraceLetter, OnlyTheNextPointCanBeMatched) {
  struct Case {
    const char* what;
    int firstIndex;  // where the finger goes down on stroke 1
    bool withBegan;
    float jitter;  // 0: the finger slides to the stroke's end
    size_t matched;
  };
  const Case cases[] = {
      {"a finger that jumps ahead", 2, true, 0, 0},
      {"a finger resting on the first point", 0, true, 5, 1},
      {"a finger already down when the letter took over", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    TracedLetter t;
    ASSERT_TRUE(t.letter);
    const auto& s = t.stroke(0);
    const eng::Vec2 start = tf::onScreen(s[static_cast<size_t>(c.firstIndex)]);
    if (c.withBegan) t.touch(eng::TouchPhase::Began, start);
    if (c.jitter > 0) {
      for (int k = 0; k < 20; ++k)
        t.touch(eng::TouchPhase::Moved, {start.x, start.y + (k % 2 ? c.jitter : 0)});
    } else {
      TraceLetter::Stroke rest(s.begin() + c.firstIndex, s.end());
      for (eng::Vec2 p : tf::along(rest)) t.touch(eng::TouchPhase::Moved, p);
    }
    t.touch(eng::TouchPhase::Ended, tf::onScreen(s.back()));
    EXPECT_EQ(t.letter->segmentIdx(), 1) << c.what;
    EXPECT_EQ(t.letter->userPoints().size(), c.matched) << c.what;
    EXPECT_NEAR(t.coverAt(s[2]), 1, 0.01f) << c.what;
  }
}

TEST(TraceLetter, TheHandWalksTheStrokeAndComesBackAfterALift) {
  TracedLetter t;
  ASSERT_TRUE(t.letter);
  const auto& s = t.stroke(0);
  EXPECT_TRUE(t.letter->hand()->isVisible);
  EXPECT_TRUE(same(t.handAt(), s[0]));
  t.app.advance(25);
  EXPECT_TRUE(same(t.handAt(), s[1]));
  t.app.advance(100);  // it rests on the last but one point
  EXPECT_TRUE(same(t.handAt(), s[3]));
  t.app.advance(400);
  EXPECT_TRUE(t.letter->hand()->isVisible);
  t.app.advance(150);
  EXPECT_FALSE(t.letter->hand()->isVisible);

  // Two points matched, then the finger lifts twice: one help timer, not two.
  t.touch(eng::TouchPhase::Began, tf::onScreen(s[0]));
  t.touch(eng::TouchPhase::Moved, tf::onScreen(s[1]));
  t.touch(eng::TouchPhase::Ended, tf::onScreen(s[1]));
  t.app.advance(1000);
  t.touch(eng::TouchPhase::Began, {900, 600});
  t.touch(eng::TouchPhase::Ended, {900, 600});
  t.touch(eng::TouchPhase::Ended, {900, 600});  // a stray second lift
  EXPECT_EQ(t.app.engine().timers().count(t.letter->token()), 1u);
  t.app.advance(3400);
  EXPECT_FALSE(t.letter->hand()->isVisible);
  EXPECT_TRUE(t.app.runUntil([&] { return t.letter->hand()->isVisible; }, 200));
  EXPECT_TRUE(same(t.handAt(), s[2]));  // from the next unmatched point
  t.app.advance(1000);
  EXPECT_FALSE(t.letter->hand()->isVisible);
  t.app.advance(2600);  // and again every 3.5 s while the finger rests
  EXPECT_TRUE(t.letter->hand()->isVisible);
  // Removed with its view, its timers go with it.
  t.letter->removeSelf();
  EXPECT_EQ(t.app.engine().timers().count(t.letter->token()), 0u);
}

TEST(TraceLetter, AOnePointStrokeIsTracedByTheNextTouchAnywhere) {
  TracedLetter t(R"([[{"x":10,"y":10}]])");
  ASSERT_TRUE(t.letter);
  t.app.tapAt(50, 50);
  EXPECT_EQ(t.completions, 1);
}

TEST(TraceLetter, MalformedStrokeFilesAreClearErrors) {
  AppFixture app;
  for (const char* text : {"", "not json", "{}", "[]", "[5]", "[[]]", R"([[{"x":1}]])",
                           R"([[{"x":"1","y":2}]])", R"([[{"x":1,"y":2}],[]])", R"([[{"x":1e999,"y":2}]])"}) {
    ASSERT_TRUE(tf::writeLetter(app.resources(), "m", text));
    std::string error;
    EXPECT_FALSE(TraceLetter::create("m", &error)) << text;
    EXPECT_NE(error.find("m-e.json"), std::string::npos) << text << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(TraceLetter::create("absent", &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}
