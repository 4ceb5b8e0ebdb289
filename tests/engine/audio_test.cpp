/*
 * Checks the headless player against simulated time: how long sounds play, on which channel, at
 * what volume, and when and how their end is reported. The tests write WAV files of known length
 * through tone, and mostly play them with options from recordInto, which notes the end in an
 * Ending. Time moves only when the app is advanced or the engine stepped, so a test can look just
 * before and just after an end. The rule throughout is that a play reports its end once, with true
 * only for a sound that ran out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/HeadlessApp.h"
#include "support/fixtures.h"

using testsupport::HeadlessApp;

namespace {

// What a sound's end callback reported, and when (ms of app time).
struct Ending {
  // Stays empty until the callback runs, so comparing it with false also fails when no end was
  // reported at all.
  std::optional<bool> completed;
  double atMs = -1;
  int calls = 0;
};

// The callback keeps references to both arguments, so the Ending has to outlive the sound it
// records. A loops value of -1 repeats without end.
eng::PlayOptions recordInto(Ending& e, HeadlessApp& app, int loops = 0) {
  eng::PlayOptions o;
  o.loops = loops;
  o.onComplete = [&e, &app](bool done) {
    e.completed = done;
    e.atMs = app.engine().nowMs();
    ++e.calls;
  };
  return o;
}

eng::Sound tone(HeadlessApp& app, const std::string& name, double ms) {
  const std::string path = app.resources() + "/" + name;
  EXPECT_TRUE(fixtures::writeWav(path, ms));
  return app.engine().audio().loadSound(path);
}

constexpr double frameMs = 1000.0 / 60;

}  // namespace

TEST(HeadlessAudio, SoundsEndWhenTheirTimeIsUp) {
  struct Case {
    double lengthMs;
    int loops;
    double expectedEndMs;
  };
  // Loops counts the repeats after the first playing: 250 ms with 3 loops is 4 x 250 = 1000 ms. A
  // sound of no length still gets a channel, and its end still waits for a frame.
  for (const Case& c : {Case{500, 0, 500}, Case{500, 1, 1000}, Case{250, 3, 1000}, Case{0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.lengthMs << " ms, loops " << c.loops);
    HeadlessApp app;
    auto& audio = app.engine().audio();
    eng::Sound s = tone(app, "tone.wav", c.lengthMs);
    ASSERT_TRUE(audio.isValid(s));
    EXPECT_NEAR(audio.durationMs(s), c.lengthMs, 0.1);
    Ending e;
    const double start = app.engine().nowMs();
    const int ch = audio.play(s, recordInto(e, app, c.loops));
    ASSERT_GE(ch, 1);
    EXPECT_TRUE(audio.isPlaying(ch));
    // Stops one frame short of the end, at about 483 ms for the 500 ms case, where nothing may be
    // reported yet.
    app.advance(c.expectedEndMs - frameMs);
    EXPECT_EQ(e.calls, 0);
    app.advance(2 * frameMs);
    ASSERT_EQ(e.calls, 1);
    EXPECT_EQ(e.completed, true);
    EXPECT_GE(e.atMs - start, c.expectedEndMs);
    // Ends are noticed on frames, so the report may come up to one frame late; the extra 0.01 ms
    // absorbs rounding.
    EXPECT_LT(e.atMs - start, c.expectedEndMs + frameMs + 0.01);
    EXPECT_FALSE(audio.isPlaying(ch));
    // Runs well past the end to catch a second report for the same sound.
    app.advance(2000);
    EXPECT_EQ(e.calls, 1);
  }
}

TEST(HeadlessAudio, StopAndDisposeEndWithCompletedFalse) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  eng::Sound s = tone(app, "tone.wav", 500);
  Ending stopped, disposed, forever;
  const int a = audio.play(s, recordInto(stopped, app));
  eng::Sound other = tone(app, "other.wav", 300);
  const int b = audio.play(other, recordInto(disposed, app));
  // The same sound now plays on two channels at once, so stopping channel a must leave this one
  // alone.
  const int c = audio.play(s, recordInto(forever, app, -1));
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  app.advance(100);

  audio.stop(a);
  EXPECT_EQ(stopped.completed, false);  // at once, inside stop
  EXPECT_FALSE(audio.isPlaying(a));

  audio.dispose(other);
  EXPECT_EQ(disposed.completed, false);
  EXPECT_FALSE(audio.isValid(other));
  Ending afterDispose;
  // A disposed sound is refused with channel 0, but its callback is still owed and comes with a
  // later frame.
  EXPECT_EQ(audio.play(other, recordInto(afterDispose, app)), 0);

  app.advance(5000);  // the endless loop plays on
  EXPECT_EQ(forever.calls, 0);
  EXPECT_EQ(afterDispose.completed, false);
  audio.stop();
  EXPECT_EQ(forever.completed, false);
  // One report for each of the four plays: the final stop must not end again what had already
  // ended.
  EXPECT_EQ(stopped.calls + disposed.calls + forever.calls + afterDispose.calls, 4);
}

TEST(HeadlessAudio, MissingOrBrokenFileEndsOnTheNextFrameNotInsidePlay) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  // A picture under a sound's name: the file exists but cannot be decoded, which has to end the
  // same way as a missing file.
  fixtures::writePng(app.resources() + "/not-a-sound.wav");
  for (const std::string name : {"missing.mp3", "not-a-sound.wav"}) {
    SCOPED_TRACE(name);
    eng::Sound s = audio.loadSound(app.resources() + "/" + name);
    ASSERT_TRUE(s);  // never nothing
    EXPECT_FALSE(audio.isValid(s));
    EXPECT_EQ(audio.durationMs(s), 0);
    Ending e;
    EXPECT_EQ(audio.play(s, recordInto(e, app)), 0);
    // Nothing is reported inside play, so a caller can finish its own bookkeeping before the
    // callback runs.
    EXPECT_EQ(e.calls, 0);
    app.engine().step();
    EXPECT_EQ(e.calls, 1);
    EXPECT_EQ(e.completed, false);
  }
  Ending empty;
  EXPECT_EQ(audio.play(nullptr, recordInto(empty, app)), 0);
  app.engine().step();
  EXPECT_EQ(empty.completed, false);
}

TEST(HeadlessAudio, CallbacksMayStopAndPlayAgain) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  eng::Sound shortTone = tone(app, "short.wav", 100);
  eng::Sound longTone = tone(app, "long.wav", 1000);
  Ending music, replay;
  const int musicCh = audio.play(longTone, recordInto(music, app, -1));
  int replayCh = -1;
  int firstCh = 0;
  eng::PlayOptions o;
  // Runs while the player is in the middle of ending a sound, so stopping and starting channels
  // here must not upset that work.
  o.onComplete = [&](bool done) {
    EXPECT_TRUE(done);
    audio.stop(firstCh);  // its own, already ended channel
    audio.stop(musicCh);  // another one, whose callback runs inside this one
    EXPECT_EQ(music.completed, false);
    replayCh = audio.play(shortTone, recordInto(replay, app));  // may reuse the channel
  };
  firstCh = audio.play(shortTone, std::move(o));
  app.advance(120);
  EXPECT_GE(replayCh, 1);
  EXPECT_TRUE(audio.isPlaying(replayCh));
  // The replay began at about 100 ms and lasts 100 ms, so it is over by 240 ms.
  app.advance(120);
  EXPECT_EQ(replay.completed, true);

  // A callback stopping everything while stop is already stopping everything.
  int ends = 0;
  eng::PlayOptions stopAll;
  stopAll.onComplete = [&](bool) {
    ++ends;
    audio.stop();
  };
  audio.play(longTone, stopAll);
  audio.play(longTone, stopAll);
  audio.stop();
  // Whichever of the nested stops reaches a sound first ends it, and the others must find it
  // already gone; otherwise the count would pass 2 or the calls would never return.
  EXPECT_EQ(ends, 2);
}

TEST(HeadlessAudio, PlayingOnABusyChannelDisplacesItsSound) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  eng::Sound s = tone(app, "tone.wav", 500);
  Ending first, second;
  eng::PlayOptions a = recordInto(first, app);
  a.channel = 5;
  EXPECT_EQ(audio.play(s, a), 5);
  eng::PlayOptions b = recordInto(second, app);
  b.channel = 5;
  EXPECT_EQ(audio.play(s, b), 5);
  // The displaced sound hears of it after the call, as "stopped", not inside it.
  EXPECT_EQ(first.calls, 0);
  EXPECT_TRUE(audio.isPlaying(5));
  // Long enough for at least one frame, which delivers the displaced sound's report.
  app.advance(20);
  EXPECT_EQ(first.completed, false);
  EXPECT_EQ(first.calls, 1);
  app.advance(520);
  EXPECT_EQ(second.completed, true);
}

TEST(HeadlessAudio, PauseHoldsTheEndBack) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  Ending e;
  const int ch = audio.play(tone(app, "tone.wav", 500), recordInto(e, app));
  // 200 of the 500 ms are used up before the pause, leaving 300. The 1000 ms spent paused do not
  // count, so the end falls between 280 and 320 ms after resuming.
  app.advance(200);
  audio.pause(ch);
  EXPECT_FALSE(audio.isPlaying(ch));
  app.advance(1000);
  EXPECT_EQ(e.calls, 0);
  audio.resume(ch);
  app.advance(280);
  EXPECT_EQ(e.calls, 0);
  app.advance(40);
  EXPECT_EQ(e.completed, true);
}

TEST(HeadlessAudio, VolumesAndFades) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  eng::Sound s = tone(app, "tone.wav", 5000);
  const int ch = audio.play(s, {});
  audio.setVolume(0.8f, ch);
  // Without a channel this sets the overall volume, which is kept apart from the channel's own
  // 0.8.
  audio.setVolume(0.5f);
  EXPECT_FLOAT_EQ(audio.volume(ch), 0.8f);
  EXPECT_FLOAT_EQ(audio.volume(), 0.5f);
  // Values that are not finite are ignored and leave the old volume, whereas the 3 below is finite
  // and is clamped to 1.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    audio.setVolume(bad, ch);
    EXPECT_FLOAT_EQ(audio.volume(ch), 0.8f);
  }
  audio.setVolume(3, ch);
  EXPECT_FLOAT_EQ(audio.volume(ch), 1);

  // A plain fade only moves the volume and the sound plays on, unlike fadeOut below, which stops
  // it at the end.
  audio.fade(ch, 100, 0.25f);
  app.advance(150);
  EXPECT_FLOAT_EQ(audio.volume(ch), 0.25f);
  EXPECT_TRUE(audio.isPlaying(ch));

  Ending e;
  const int faded = audio.play(s, recordInto(e, app));
  audio.setVolume(0.6f, faded);
  audio.fadeOut(faded, 200);
  app.advance(100);
  EXPECT_TRUE(audio.isPlaying(faded));
  app.advance(120);
  EXPECT_EQ(e.completed, false);               // stopped by the fade
  EXPECT_FLOAT_EQ(audio.volume(faded), 0.6f);  // the channel's volume comes back for its next sound
}

TEST(HeadlessAudio, AThrowingCallbackIsReportedAndTheRestGoOn) {
  HeadlessApp app;
  auto& audio = app.engine().audio();
  eng::Sound s = tone(app, "tone.wav", 100);
  eng::PlayOptions bad;
  bad.onComplete = [](bool) { throw std::runtime_error("boom"); };
  audio.play(s, bad);
  Ending e;
  audio.play(s, recordInto(e, app));
  // Taken as a baseline so that only errors raised by the callback are counted.
  const size_t before = app.engine().errorCount();
  app.advance(150);
  EXPECT_EQ(app.engine().errorCount(), before + 1);
  EXPECT_EQ(e.completed, true);
}
