// The window's player on SDL's silent driver: what needs no waiting on real time.
#include <gtest/gtest.h>

#include <optional>

#include "support/HeadlessApp.h"
#include "support/fixtures.h"

using testsupport::HeadlessApp;

TEST(MixerAudio, StopMissingFileAndDisposeBehaveLikeTheHeadlessPlayer) {
  HeadlessApp app;
  auto mixer = eng::makeMixerAudio();
  const std::string path = app.resources() + "/tone.wav";
  ASSERT_TRUE(fixtures::writeWav(path, 2000));
  eng::Sound s = mixer->loadSound(path);
  ASSERT_TRUE(mixer->isValid(s));
  EXPECT_NEAR(mixer->durationMs(s), 2000, 0.1);

  std::optional<bool> stopped, missing, disposed;
  eng::PlayOptions o;
  o.onComplete = [&](bool c) { stopped = c; };
  const int ch = mixer->play(s, o);
  ASSERT_GE(ch, 1);
  EXPECT_TRUE(mixer->isPlaying(ch));
  mixer->stop(ch);
  EXPECT_EQ(stopped, false);
  EXPECT_FALSE(mixer->isPlaying(ch));

  o.onComplete = [&](bool c) { missing = c; };
  EXPECT_EQ(mixer->play(mixer->loadSound(app.resources() + "/none.wav"), o), 0);
  EXPECT_FALSE(missing);
  mixer->update(app.engine().nowUs());
  EXPECT_EQ(missing, false);

  o.onComplete = [&](bool c) { disposed = c; };
  mixer->play(s, o);
  mixer->dispose(s);
  EXPECT_EQ(disposed, false);
  EXPECT_FALSE(mixer->isValid(s));
  // A stop's report from the mixer thread, if any, must not end anything twice.
  app.advance(100);
}
