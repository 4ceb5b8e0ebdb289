/*
 * Keeps the state of the sound channels on top of a backend that decodes and sounds them. play
 * picks a channel, halts its old voice, fills the record and starts the new voice; finish empties
 * the record and runs the end callback. A nonzero playId marks a channel as busy. Callbacks of
 * sounds that were refused or displaced wait in failed_ for the next update, which also moves the
 * fades and then lets the backend end sounds. Without regular updates those callbacks stay queued
 * and fades stall.
 */
#include "engine/AudioChannels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/TimeInput.h"

namespace eng {

void ChannelAudio::freeData(SoundData& data) { data.samples.reset(); }

// The audio is made before the engine it is handed to, and runs alone in its
// own tests: without an engine its clock is the time its update last had.
int64_t ChannelAudio::clockUs() const { return Engine::exists() ? Engine::current().nowUs() : lastNowUs_; }

void ChannelAudio::invoke(std::function<void(bool)>& cb, bool completed) {
  if (!cb) return;
  if (Engine::exists()) {
    Engine::current().safeCall("audio", [&] { cb(completed); });
  } else {
    // An exception stops here, so it cannot break off the loop over channels or callbacks that led
    // to this call.
    try {
      cb(completed);
    } catch (...) {
      std::fprintf(stderr, "[audio] a sound's end callback failed\n");
    }
  }
}

void ChannelAudio::reportOnce(const std::string& path, const std::string& why) {
  // insert reports true only for a new path, so a file is named once even if it fails again for
  // another reason.
  if (reported_.insert(path).second)
    std::fprintf(stderr, "[audio] cannot play '%s': %s\n", path.c_str(), why.c_str());
}

Sound ChannelAudio::loadSound(const std::string& absolutePath) {
  auto data = std::make_shared<SoundData>();
  data->path = absolutePath;
  // A failure leaves valid at false, and the caller still gets a Sound, which play will refuse.
  if (!files::isFile(absolutePath))
    reportOnce(absolutePath, "no such file");
  else
    data->valid = decode(*data);
  return data;
}

bool ChannelAudio::isValid(const Sound& sound) const { return sound && sound->valid; }

double ChannelAudio::durationMs(const Sound& sound) const { return isValid(sound) ? sound->durationMs : 0; }

int ChannelAudio::play(const Sound& sound, PlayOptions opts) {
  // Queues the callback instead of running it, so the caller has the 0 in hand before it hears of
  // the failure. An empty callback may be queued too; invoke skips it.
  auto fail = [&] {
    failed_.push_back(std::move(opts.onComplete));
    return 0;
  };
  if (!isValid(sound)) {
    if (sound) reportOnce(sound->path, "not loaded");
    return fail();
  }
  int ch = opts.channel;
  if (ch < 0 || ch > channelCount) {
    std::fprintf(stderr, "[audio] no channel %d\n", ch);
    return fail();
  }
  if (ch == 0) {
    // The lowest free channel wins. A paused channel still has its playId and counts as busy.
    for (int i = 1; i <= channelCount && ch == 0; ++i)
      if (!activeChannel(i)) ch = i;
    if (ch == 0) {
      std::fprintf(stderr, "[audio] every channel is busy\n");
      return fail();
    }
  }
  // A sound already on the channel is displaced; its callback runs once the
  // new sound is set up, so it cannot see a half-made channel.
  std::function<void(bool)> displaced;
  bool hadSound = activeChannel(ch);
  Channel& c = channels_[ch];
  if (hadSound) {
    displaced = std::move(c.onComplete);
    c.onComplete = nullptr;
    if (c.fading && c.stopAtFadeEnd) c.volume = c.volumeBeforeFade;
  }
  haltVoice(ch);
  if (keepPlayLog) playLog.push_back({ch, sound->path});
  c.sound = sound;
  c.onComplete = std::move(opts.onComplete);
  // A fresh number for each play lets a backend tell a late end report about an earlier sound from
  // this one. Counting starts at 1 because 0 means free.
  c.playId = nextPlayId_++;
  c.loops = opts.loops < 0 ? -1 : opts.loops;
  c.paused = false;
  c.fading = false;
  c.stopAtFadeEnd = false;
  int64_t fadeInUs = 0;
  if (opts.fadeInMs > 0 && checkedTimeUs(opts.fadeInMs, "fade-in", fadeInUs) && fadeInUs > 0) {
    c.fading = true;
    // c.volume stays at the target during the fade-in, so volume() reports the level the channel
    // is heading for.
    c.fadeFrom = 0;
    c.fadeTo = c.volume;
    c.volumeBeforeFade = c.volume;
    c.fadeStartUs = clockUs();
    c.fadeEndUs = c.fadeStartUs + fadeInUs;
  }
  // Applied before the voice starts, so a fade-in begins silent and not at the channel's previous
  // level.
  refreshVolume(ch);
  bool started = startVoice(ch, *sound, c.loops);
  if (!started) {
    reportOnce(sound->path, "the player refused it");
    // Moved out before the record is reset, which would destroy it. The reset frees the channel
    // again but keeps its volume.
    std::function<void(bool)> cb = std::move(c.onComplete);
    float vol = c.volume;
    c = Channel{};
    c.volume = vol;
    failed_.push_back(std::move(cb));
    ch = 0;
  }
  // Like every callback but stop's, the displaced sound's comes after this call.
  if (hadSound && displaced) failed_.push_back(std::move(displaced));
  return ch;
}

template <class F>
void ChannelAudio::forChannels(int channel, F fn) {
  if (channel == 0) {
    for (int i = 1; i <= channelCount; ++i) fn(i);
  } else if (channel >= 1 && channel <= channelCount) {
    fn(channel);
  }
}

void ChannelAudio::finish(int ch, bool completed) {
  // An idle channel is left alone, so ending the same play twice runs its callback once.
  if (!activeChannel(ch)) return;
  Channel& c = channels_[ch];
  haltVoice(ch);
  std::function<void(bool)> cb = std::move(c.onComplete);
  if (c.fading && c.stopAtFadeEnd) c.volume = c.volumeBeforeFade;
  float vol = c.volume;
  Sound keep = std::move(c.sound);  // alive until the callback has run
  // The channel is free before the callback runs, so a callback that plays the next sound can get
  // this same channel without having it wiped afterwards.
  c = Channel{};
  c.volume = vol;
  refreshVolume(ch);
  invoke(cb, completed);
}

void ChannelAudio::stop(int channel) {
  // Callbacks run before stop returns. With channel 0 the pass goes upwards, so a sound that a
  // callback starts on a higher channel is ended in the same pass.
  forChannels(channel, [&](int ch) { finish(ch, false); });
}

void ChannelAudio::pause(int channel) {
  forChannels(channel, [&](int ch) {
    // A second pause must not reach the backend: the headless player would overwrite the time the
    // pause began and shift the end by too little.
    if (activeChannel(ch) && !channels_[ch].paused) {
      channels_[ch].paused = true;
      pauseVoice(ch);
    }
  });
}

void ChannelAudio::resume(int channel) {
  forChannels(channel, [&](int ch) {
    if (activeChannel(ch) && channels_[ch].paused) {
      channels_[ch].paused = false;
      resumeVoice(ch);
    }
  });
}

bool ChannelAudio::isPlaying(int channel) const {
  return activeChannel(channel) && !channels_[channel].paused;
}

// 1.7 becomes 1 and -0.3 becomes 0; NaN and infinity give -1, which no valid volume can be, so
// callers test for a negative result.
static float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : -1.0f; }

void ChannelAudio::setVolume(float volume, int channel) {
  float v = clampVolume(volume);
  if (v < 0) {
    std::fprintf(stderr, "[audio] volume must be a number\n");
    return;
  }
  if (channel == 0) {
    master_ = v;
    for (int i = 1; i <= channelCount; ++i) refreshVolume(i);
  } else if (channel >= 1 && channel <= channelCount) {
    channels_[channel].volume = v;
    // A set volume ends any fade. If that was a fade-out, the sound plays on instead of being
    // stopped.
    channels_[channel].fading = false;
    refreshVolume(channel);
  }
}

float ChannelAudio::volume(int channel) const {
  if (channel == 0) return master_;
  if (channel < 1 || channel > channelCount) return 0;
  return channels_[channel].volume;
}

void ChannelAudio::refreshVolume(int ch) {
  const Channel& c = channels_[ch];
  float v = c.volume;
  if (c.fading) {
    int64_t now = clockUs();
    // A fade from 0.2 to 0.8 over 1000 ms is at t = 0.25 after 250 ms, giving 0.35, and a master
    // of 0.5 makes that 0.175. A fade of no length counts as done, which avoids dividing by zero.
    double t = c.fadeEndUs > c.fadeStartUs ? std::clamp(static_cast<double>(now - c.fadeStartUs) /
                                                            static_cast<double>(c.fadeEndUs - c.fadeStartUs),
                                                        0.0, 1.0)
                                           : 1.0;
    v = static_cast<float>(c.fadeFrom + (c.fadeTo - c.fadeFrom) * t);
  }
  applyVolume(ch, v * master_);
}

void ChannelAudio::fade(int channel, double ms, float toVolume) {
  float to = clampVolume(toVolume);
  int64_t fadeUs = 0;
  if (to < 0 || !checkedTimeUs(ms, "fade", fadeUs)) {
    std::fprintf(stderr, "[audio] fade needs a time and a volume\n");
    return;
  }
  forChannels(channel, [&](int ch) {
    if (!activeChannel(ch)) return;
    Channel& c = channels_[ch];
    c.fading = true;
    c.stopAtFadeEnd = false;
    c.fadeFrom = c.volume;
    c.fadeTo = to;
    c.volume = to;  // where the channel ends up; the fade shows the way there
    c.fadeStartUs = clockUs();
    c.fadeEndUs = c.fadeStartUs + fadeUs;
    refreshVolume(ch);
  });
}

void ChannelAudio::fadeOut(int channel, double ms) {
  int64_t fadeUs = 0;
  if (!checkedTimeUs(ms, "fade-out", fadeUs)) return;
  forChannels(channel, [&](int ch) {
    if (!activeChannel(ch)) return;
    Channel& c = channels_[ch];
    float current = c.volume;
    if (c.fading) {
      // Start from what is heard now.
      double span = static_cast<double>(c.fadeEndUs - c.fadeStartUs);
      // Halfway through a fade from 1 to 0.2 this gives 0.6, where the fade-out begins, while the
      // volume to restore afterwards is the target, 0.2.
      double t = span > 0 ? std::clamp(static_cast<double>(clockUs() - c.fadeStartUs) / span, 0.0, 1.0) : 1.0;
      current = static_cast<float>(c.fadeFrom + (c.fadeTo - c.fadeFrom) * t);
    }
    // The channel gets its volume back when the fade has stopped it.
    if (!(c.fading && c.stopAtFadeEnd)) c.volumeBeforeFade = c.volume;
    c.fading = true;
    c.stopAtFadeEnd = true;
    c.fadeFrom = current;
    c.fadeTo = 0;
    c.fadeStartUs = clockUs();
    c.fadeEndUs = c.fadeStartUs + fadeUs;
    refreshVolume(ch);
  });
}

void ChannelAudio::dispose(const Sound& sound) {
  if (!sound) return;
  for (int ch = 1; ch <= channelCount; ++ch)
    if (activeChannel(ch) && channels_[ch].sound == sound) finish(ch, false);
  // Comes after the loop, because a voice may still read the samples until it is halted.
  freeData(*sound);
  sound->valid = false;
}

int64_t ChannelAudio::nextEventUs() const {
  // Failed sounds end in the next frame; a fade moves every frame.
  if (!failed_.empty()) return 0;
  for (int ch = 1; ch <= channelCount; ++ch)
    if (activeChannel(ch) && channels_[ch].fading) return 0;
  return nextEndUs();
}

void ChannelAudio::update(int64_t nowUs) {
  // Set first, so that without an engine the callbacks and fades below see this frame's time.
  lastNowUs_ = nowUs;
  // Sounds that could not play end now, one frame after they were asked for.
  std::vector<std::function<void(bool)>> failed;
  // A callback may call play and fail again, which adds to failed_. The swap keeps that out of the
  // loop below and leaves it for the next update.
  failed.swap(failed_);
  for (auto& cb : failed) invoke(cb, false);

  for (int ch = 1; ch <= channelCount; ++ch) {
    // Paused channels are not skipped, so a fade runs on during a pause.
    if (!activeChannel(ch) || !channels_[ch].fading) continue;
    Channel& c = channels_[ch];
    if (nowUs >= c.fadeEndUs) {
      if (c.stopAtFadeEnd) {
        // A completed fade-out counts as stopped, so the callback gets false.
        finish(ch, false);
        continue;
      }
      c.fading = false;
    }
    // With fading just cleared, this applies exactly c.volume, the fade's target.
    refreshVolume(ch);
  }
  // Runs after the fades, so in the headless player a sound whose fade-out and natural end fall in
  // the same frame reports false.
  pollEnds(nowUs);
}

}  // namespace eng
