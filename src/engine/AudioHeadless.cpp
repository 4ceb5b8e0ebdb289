// The headless player: sounds are decoded for their length only and "play" on
// the virtual clock.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/AudioChannels.h"

namespace eng {
namespace {

// Opens SDL_mixer on the silent "dummy" driver, only to decode with the
// mixer's own decoders; nothing is ever played on it.
class DecodeDevice {
 public:
  DecodeDevice() {
    // Override beats the environment; the reset gives it back to the others.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool sub = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!sub) {
      std::fprintf(stderr, "[audio] no audio subsystem: %s\n", SDL_GetError());
      return;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // A large buffer: the silent device's thread wakes about ten times a
    // second instead of forty (a still screen's CPU); decoding is the same.
    // Closing waits for one buffer, so a much larger one slows every teardown.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 4096) != 0) {
      std::fprintf(stderr, "[audio] cannot open the decoder: %s\n", Mix_GetError());
      return;
    }
    opened_ = Mix_QuerySpec(&freq_, &format_, &channels_) != 0;
  }
  ~DecodeDevice() {
    if (opened_) Mix_CloseAudio();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  DecodeDevice(const DecodeDevice&) = delete;
  DecodeDevice& operator=(const DecodeDevice&) = delete;

  // Length in ms, or a negative number when the file cannot be decoded.
  double measure(const std::string& path, std::string& why) const {
    if (opened_) {
      Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
      if (!chunk) {
        why = Mix_GetError();
        return -1;
      }
      double bytesPerMs = freq_ * channels_ * (SDL_AUDIO_BITSIZE(format_) / 8) / 1000.0;
      double ms = chunk->alen / bytesPerMs;
      Mix_FreeChunk(chunk);
      return ms;
    }
    // Without the mixer, plain WAV files still have a length.
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) {
      why = SDL_GetError();
      return -1;
    }
    SDL_FreeWAV(buf);
    return len / (spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8) / 1000.0);
  }

 private:
  bool subsystem_ = false, opened_ = false;
  int freq_ = 0, channels_ = 0;
  Uint16 format_ = 0;
};

class HeadlessAudio final : public ChannelAudio {
 protected:
  bool decode(SoundData& data) override {
    std::string why;
    double ms = device_.measure(data.path, why);
    if (ms < 0) {
      reportOnce(data.path, why);
      return false;
    }
    data.durationMs = ms;
    return true;
  }

  bool startVoice(int ch, SoundData& data, int loops) override {
    Voice& v = voices_[ch];
    v.startUs = clockUs();
    v.pausedAtUs = -1;
    v.forever = loops < 0;
    v.endUs = v.startUs + static_cast<int64_t>(data.durationMs * 1000 * (loops + 1) + 0.5);
    return true;
  }
  void haltVoice(int ch) override { voices_[ch] = Voice{}; }
  void pauseVoice(int ch) override { voices_[ch].pausedAtUs = clockUs(); }
  void resumeVoice(int ch) override {
    Voice& v = voices_[ch];
    if (v.pausedAtUs >= 0) v.endUs += clockUs() - v.pausedAtUs;
    v.pausedAtUs = -1;
  }
  void applyVolume(int, float) override {}

  int64_t nextEndUs() const override {
    int64_t next = INT64_MAX;
    for (int ch = 1; ch <= channelCount; ++ch) {
      const Voice& v = voices_[ch];
      if (activeChannel(ch) && !channels_[ch].paused && !v.forever) next = std::min(next, v.endUs);
    }
    return next;
  }

  void pollEnds(int64_t nowUs) override {
    // Earliest end first, so callbacks come in the order a device would give.
    // Sounds started by these callbacks wait for the next update.
    struct Due {
      int64_t endUs;
      int ch;
      uint64_t playId;
    };
    std::vector<Due> due;
    for (int ch = 1; ch <= channelCount; ++ch) {
      const Voice& v = voices_[ch];
      if (activeChannel(ch) && !channel(ch).paused && !v.forever && v.endUs <= nowUs)
        due.push_back({v.endUs, ch, channel(ch).playId});
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
      return a.endUs != b.endUs ? a.endUs < b.endUs : a.ch < b.ch;
    });
    for (const Due& d : due)
      if (activeChannel(d.ch) && channel(d.ch).playId == d.playId) finish(d.ch, true);
  }

 private:
  struct Voice {
    int64_t startUs = 0, endUs = 0, pausedAtUs = -1;
    bool forever = false;
  };
  DecodeDevice device_;
  std::array<Voice, channelCount + 1> voices_{};
};

}  // namespace

std::unique_ptr<Audio> makeHeadlessAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace eng
