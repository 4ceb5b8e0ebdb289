// The window's player: SDL_mixer plays the sounds. Its thread only posts the
// end of a sound to the event thread; app code is called from there.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

#include "engine/AudioChannels.h"
#include "engine/Engine.h"

namespace eng {
namespace {

// Which play each mixer channel runs, read by the mixer thread when a sound
// ends so that a late report about an earlier sound is recognised and ignored.
std::atomic<uint64_t> playing[Audio::channelCount + 1];
std::atomic<bool> accepting{false};

class MixerAudio;
MixerAudio* instance = nullptr;  // event thread only

void channelFinished(int mixCh);

class MixerAudio final : public ChannelAudio {
 public:
  bool open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "[audio] no audio: %s\n", SDL_GetError());
      return false;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      std::fprintf(stderr, "[audio] cannot open the audio device: %s\n", Mix_GetError());
      return false;
    }
    opened_ = true;
    Mix_QuerySpec(&freq_, &format_, &outChannels_);
    Mix_AllocateChannels(channelCount);
    for (auto& p : playing) p.store(0);
    instance = this;
    accepting.store(true);
    Mix_ChannelFinished(channelFinished);
    return true;
  }

  ~MixerAudio() override {
    accepting.store(false);
    if (instance == this) instance = nullptr;
    if (opened_) {
      Mix_ChannelFinished(nullptr);
      Mix_HaltChannel(-1);
      // Free while the device is known, so no chunk outlives it in use.
      for (auto& w : loaded_)
        if (auto s = w.lock()) freeData(*s);
      Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Sound loadSound(const std::string& path) override {
    Sound s = ChannelAudio::loadSound(path);
    std::erase_if(loaded_, [](const std::weak_ptr<SoundData>& w) { return w.expired(); });
    loaded_.push_back(s);
    return s;
  }

  // On the event thread: a sound the mixer reported as ended.
  void ended(int ch, uint64_t playId) {
    if (playId != 0 && activeChannel(ch) && channel(ch).playId == playId) finish(ch, true);
  }

 protected:
  bool decode(SoundData& data) override {
    Mix_Chunk* chunk = Mix_LoadWAV(data.path.c_str());
    if (!chunk) {
      reportOnce(data.path, Mix_GetError());
      return false;
    }
    // Freeing a chunk that is still playing is safe in SDL_mixer (it silences
    // the channel first), also after the device was closed.
    data.samples = std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    double bytesPerMs = freq_ * outChannels_ * (SDL_AUDIO_BITSIZE(format_) / 8) / 1000.0;
    data.durationMs = bytesPerMs > 0 ? chunk->alen / bytesPerMs : 0;
    return true;
  }

  bool startVoice(int ch, SoundData& data, int loops) override {
    auto* chunk = static_cast<Mix_Chunk*>(data.samples.get());
    if (!chunk) return false;
    // The channel is idle after the halt, so no end can be reported for it
    // between marking the new play and starting it.
    playing[ch].store(channel(ch).playId);
    if (Mix_PlayChannel(ch - 1, chunk, loops) < 0) {
      playing[ch].store(0);
      return false;
    }
    return true;
  }
  void haltVoice(int ch) override {
    playing[ch].store(0);
    Mix_HaltChannel(ch - 1);
  }
  void pauseVoice(int ch) override { Mix_Pause(ch - 1); }
  void resumeVoice(int ch) override { Mix_Resume(ch - 1); }
  void applyVolume(int ch, float effective) override {
    Mix_Volume(ch - 1, static_cast<int>(std::lround(effective * MIX_MAX_VOLUME)));
  }

 private:
  bool subsystem_ = false, opened_ = false;
  int freq_ = 0, outChannels_ = 0;
  Uint16 format_ = 0;
  std::vector<std::weak_ptr<SoundData>> loaded_;
};

// Mixer thread (or inside Mix_HaltChannel on the event thread).
void channelFinished(int mixCh) {
  int ch = mixCh + 1;
  if (ch < 1 || ch > Audio::channelCount || !accepting.load()) return;
  uint64_t id = playing[ch].load();
  // The mixer thread may end a sound of a mixer opened outside an engine's
  // life (made before it, or tested alone): nobody is told then.
  if (id == 0 || !Engine::exists()) return;
  Engine::current().post([ch, id] {
    if (instance) instance->ended(ch, id);
  });
}

std::unique_ptr<Audio> openMixer() {
  auto mixer = std::make_unique<MixerAudio>();
  if (mixer->open()) return mixer;
  mixer.reset();
  // Without a device, sounds still end when they would have.
  std::fprintf(stderr, "[audio] sounds are timed but silent\n");
  return makeHeadlessAudio();
}

// Opening the device (and finding out that there is none) takes a good part
// of a start: it runs on a thread of its own while the window comes up, and
// the first call that needs the player waits for it.
class DeferredAudio final : public Audio {
 public:
  DeferredAudio() : opening_(std::async(std::launch::async, openMixer)) {}
  ~DeferredAudio() override {
    ready();
    inner_.reset();
  }

  Sound loadSound(const std::string& absolutePath) override { return ready().loadSound(absolutePath); }
  int play(const Sound& sound, PlayOptions opts) override { return ready().play(sound, std::move(opts)); }
  void stop(int channel) override { ready().stop(channel); }
  void pause(int channel) override { ready().pause(channel); }
  void resume(int channel) override { ready().resume(channel); }
  bool isPlaying(int channel) const override { return ready().isPlaying(channel); }
  void setVolume(float volume, int channel) override { ready().setVolume(volume, channel); }
  float volume(int channel) const override { return ready().volume(channel); }
  void fade(int channel, double ms, float toVolume) override { ready().fade(channel, ms, toVolume); }
  void fadeOut(int channel, double ms) override { ready().fadeOut(channel, ms); }
  void dispose(const Sound& sound) override { ready().dispose(sound); }
  bool isValid(const Sound& sound) const override { return ready().isValid(sound); }
  double durationMs(const Sound& sound) const override { return ready().durationMs(sound); }
  int64_t nextEventUs() const override { return inner_ ? inner_->nextEventUs() : INT64_MAX; }
  void update(int64_t nowUs) override {
    // Nothing can play before the player is there: frames do not wait for it.
    if (!inner_ && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    ready().update(nowUs);
  }

 private:
  Audio& ready() const {
    if (!inner_) inner_ = opening_.get();
    return *inner_;
  }
  mutable std::future<std::unique_ptr<Audio>> opening_;
  mutable std::unique_ptr<Audio> inner_;
};

}  // namespace

std::unique_ptr<Audio> makeMixerAudio() { return std::make_unique<DeferredAudio>(); }

}  // namespace eng
