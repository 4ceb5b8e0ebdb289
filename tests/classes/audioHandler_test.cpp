/*
 * Checks a handler that loads sounds through the engine's audio, remembers their handles and
 * releases them together. A load resolves a relative name against the resource folder unless
 * another folder is passed, and clear() then stops and frees whatever was remembered. The tests
 * compare the handler's list with what the audio engine itself reports.
 */
#include "classes/AudioHandler.h"

#include <gtest/gtest.h>

#include "support/HeadlessApp.h"
#include "support/fixtures.h"

using testsupport::HeadlessApp;

TEST(AudioHandler, LoadsFromTheResourceFolderOrTheGivenOne) {
  HeadlessApp app;
  ASSERT_TRUE(fixtures::writeWav(app.resources() + "/assets/audio/game/correct.mp3", 200));
  ASSERT_TRUE(fixtures::writeWav(app.documents() + "/assets/audio/questions/q1.mp3", 300));
  AudioHandler handler(app.engine());
  auto& audio = app.engine().audio();
  eng::Sound fromResources = handler.loadSound("assets/audio/game/correct.mp3");
  eng::Sound fromDocuments = handler.loadSound("assets/audio/questions/q1.mp3", app.documents());
  eng::Sound missing = handler.loadSound("assets/audio/game/none.mp3");
  EXPECT_NEAR(audio.durationMs(fromResources), 200, 0.1);
  EXPECT_NEAR(audio.durationMs(fromDocuments), 300, 0.1);
  EXPECT_FALSE(audio.isValid(missing));
  // The missing file counts too: a failed load still adds its invalid handle to the list, so the
  // size is the number of accepted names and not of usable sounds.
  EXPECT_EQ(handler.audioHandles.size(), 3u);
}

TEST(AudioHandler, RefusesNamesThatLeaveTheFolder) {
  HeadlessApp app;
  ASSERT_TRUE(fixtures::writeWav(app.documents() + "/secret.wav", 100));
  AudioHandler handler(app.engine());
  // The third name first goes down into "a" and only then climbs out, so looking at the start of a
  // name is not enough to refuse it.
  for (const char* name : {"../secret.wav", "/etc/passwd", "a/../../secret.wav", ""}) {
    SCOPED_TRACE(name);
    eng::Sound s = handler.loadSound(name);
    EXPECT_FALSE(app.engine().audio().isValid(s));
  }
  EXPECT_TRUE(handler.audioHandles.empty());
}

TEST(AudioHandler, ClearStopsAndReleasesEverySound) {
  HeadlessApp app;
  ASSERT_TRUE(fixtures::writeWav(app.resources() + "/a.wav", 1000));
  ASSERT_TRUE(fixtures::writeWav(app.resources() + "/b.wav", 1000));
  AudioHandler handler(app.engine());
  auto& audio = app.engine().audio();
  eng::Sound a = handler.loadSound("a.wav");
  eng::Sound b = handler.loadSound("b.wav");
  int stopped = 0;
  eng::PlayOptions o;
  o.onComplete = [&](bool completed) {
    EXPECT_FALSE(completed);
    ++stopped;
    // This adds to the list while clear() is working through it, so clear() must not walk the live
    // list or wipe it at the end. Two stopped sounds give two new entries.
    handler.loadSound("a.wav");  // loading from inside the release is kept for later
  };
  const int chA = audio.play(a, o);
  const int chB = audio.play(b, o);
  handler.clear();
  EXPECT_EQ(stopped, 2);
  EXPECT_FALSE(audio.isPlaying(chA));
  EXPECT_FALSE(audio.isPlaying(chB));
  EXPECT_FALSE(audio.isValid(a));
  EXPECT_FALSE(audio.isValid(b));
  EXPECT_EQ(handler.audioHandles.size(), 2u);  // the two loaded by the callbacks
  handler.clear();
  EXPECT_TRUE(handler.audioHandles.empty());
}
