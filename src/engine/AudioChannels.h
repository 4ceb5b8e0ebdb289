#pragma once
// What the two players share: channel bookkeeping, volumes, fades on the frame
// clock, the "ends at once" of sounds that cannot play, and callbacks that are
// never run inside the call that caused them (except stop, which ends at once).
// Internal to the engine; app code uses Audio.h.
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "engine/Audio.h"

namespace eng {

struct SoundData {
  std::string path;
  double durationMs = 0;
  bool valid = false;          // decoded and not disposed
  // The player's decoded samples, freed by the player's own deleter; headless keeps none.
  std::shared_ptr<void> samples;
};

class ChannelAudio : public Audio {
 public:
  Sound loadSound(const std::string& absolutePath) override;
  int play(const Sound& sound, PlayOptions opts) override;
  void stop(int channel) override;
  void pause(int channel) override;
  void resume(int channel) override;
  bool isPlaying(int channel) const override;
  void setVolume(float volume, int channel) override;
  float volume(int channel) const override;
  void fade(int channel, double ms, float toVolume) override;
  void fadeOut(int channel, double ms) override;
  void dispose(const Sound& sound) override;
  bool isValid(const Sound& sound) const override;
  double durationMs(const Sound& sound) const override;
  void update(int64_t nowUs) override;
  int64_t nextEventUs() const override;

 protected:
  // The backend's part. `decode` fills the data (false: cannot be played).
  virtual bool decode(SoundData& data) = 0;
  virtual bool startVoice(int channel, SoundData& data, int loops) = 0;
  virtual void haltVoice(int channel) = 0;
  virtual void pauseVoice(int channel) = 0;
  virtual void resumeVoice(int channel) = 0;
  virtual void applyVolume(int channel, float effective) = 0;
  virtual void freeData(SoundData& data);
  // Called at the end of update: the headless player ends sounds whose time is up.
  virtual void pollEnds(int64_t /*nowUs*/) {}
  // When pollEnds has a sound to end (INT64_MAX: never).
  virtual int64_t nextEndUs() const { return INT64_MAX; }

  struct Channel {
    Sound sound;  // set while active
    std::function<void(bool)> onComplete;
    uint64_t playId = 0;  // 0: free
    int loops = 0;
    bool paused = false;
    float volume = 1;  // the channel's own volume, kept between plays
    // A fade in progress.
    bool fading = false, stopAtFadeEnd = false;
    int64_t fadeStartUs = 0, fadeEndUs = 0;
    float fadeFrom = 0, fadeTo = 0, volumeBeforeFade = 1;
  };

  // The frame clock: the engine's when there is one, else the last update.
  int64_t clockUs() const;
  bool activeChannel(int ch) const { return ch >= 1 && ch <= channelCount && channels_[ch].playId != 0; }
  Channel& channel(int ch) { return channels_[ch]; }
  // Ends the channel and runs its callback (bookkeeping first, so the
  // callback may play or stop anything).
  void finish(int ch, bool completed);
  static void invoke(std::function<void(bool)>& cb, bool completed);
  void reportOnce(const std::string& path, const std::string& why);

  std::array<Channel, channelCount + 1> channels_{};  // index 0 unused
  float master_ = 1;
  int64_t lastNowUs_ = 0;

 private:
  void refreshVolume(int ch);
  template <class F>
  void forChannels(int channel, F fn);

  uint64_t nextPlayId_ = 1;
  std::vector<std::function<void(bool)>> failed_;  // delivered on the next update
  std::set<std::string> reported_;
};

}  // namespace eng
