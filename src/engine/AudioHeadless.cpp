// Placeholder until the virtual-clock player lands: every sound ends at once.
#include <vector>

#include "engine/Audio.h"

namespace eng {
struct SoundData {};
namespace {
class SilentAudio : public Audio {
 public:
  Sound loadSound(const std::string&) override { return std::make_shared<SoundData>(); }
  int play(const Sound&, PlayOptions opts) override {
    if (opts.onComplete) pending_.push_back(std::move(opts.onComplete));
    return 0;
  }
  void stop(int) override {}
  void pause(int) override {}
  void resume(int) override {}
  bool isPlaying(int) const override { return false; }
  void setVolume(float, int) override {}
  float volume(int) const override { return 1; }
  void fade(int, double, float) override {}
  void fadeOut(int, double) override {}
  void dispose(const Sound&) override {}
  bool isValid(const Sound&) const override { return false; }
  double durationMs(const Sound&) const override { return 0; }
  void update(int64_t) override {
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& fn : batch) fn(false);
  }

 private:
  std::vector<std::function<void(bool)>> pending_;
};
}  // namespace
std::unique_ptr<Audio> makeHeadlessAudio() { return std::make_unique<SilentAudio>(); }
std::unique_ptr<Audio> makeMixerAudio() { return std::make_unique<SilentAudio>(); }
}  // namespace eng
