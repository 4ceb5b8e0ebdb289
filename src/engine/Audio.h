#pragma once
// Sound playback. In a window SDL_mixer plays the sounds; in headless runs each
// sound is decoded for its length and "plays" on the virtual clock, so its end
// callback comes when it would on a device. A missing or undecodable file is
// reported and counts as ended at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct SoundData;
using Sound = std::shared_ptr<SoundData>;

struct PlayOptions {
  int channel = 0;      // 1..channelCount, or 0 for the first free channel
  int loops = 0;        // extra repeats: 0 plays once, -1 loops for ever
  double fadeInMs = 0;
  // Called once when the sound ends: true when it played to its end, false
  // when it was stopped (or could not play).
  std::function<void(bool completed)> onComplete;
};

class Audio {
 public:
  static constexpr int channelCount = 32;
  virtual ~Audio() = default;

  // Never nothing: a file that cannot be read gives a sound that ends at once.
  // Every call also accepts an empty Sound and treats it the same way.
  virtual Sound loadSound(const std::string& absolutePath) = 0;
  // The channel it plays on, or 0 when it could not play (onComplete(false) follows).
  virtual int play(const Sound& sound, PlayOptions opts = {}) = 0;
  virtual void stop(int channel = 0) = 0;  // 0: every channel
  virtual void pause(int channel = 0) = 0;
  virtual void resume(int channel = 0) = 0;
  virtual bool isPlaying(int channel) const = 0;
  virtual void setVolume(float volume, int channel = 0) = 0;  // 0: master
  virtual float volume(int channel = 0) const = 0;
  // Moves the channel's volume to `toVolume` in `ms`; fadeOut stops it at the end.
  virtual void fade(int channel, double ms, float toVolume) = 0;
  virtual void fadeOut(int channel, double ms) = 0;
  // Stops every channel playing the sound and frees it.
  virtual void dispose(const Sound& sound) = 0;
  virtual bool isValid(const Sound& sound) const = 0;
  virtual double durationMs(const Sound& sound) const = 0;
  // Frame phase: ends, fades and callbacks.
  virtual void update(int64_t nowUs) = 0;
  // The app time at which update has something to do next (INT64_MAX: only
  // when woken by the player's own thread), so a still screen can sleep.
  virtual int64_t nextEventUs() const { return INT64_MAX; }

  // While set, every sound that starts is noted with its channel, in order
  // (so a test can tell what was heard and when).
  struct Played {
    int channel;
    std::string path;
  };
  bool keepPlayLog = false;
  std::vector<Played> playLog;
};

// Made by the backend: SDL_mixer in a window, the virtual-clock player headless.
std::unique_ptr<Audio> makeMixerAudio();
std::unique_ptr<Audio> makeHeadlessAudio();

}  // namespace eng
