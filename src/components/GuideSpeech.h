#pragma once
// The challenge screen guide's speech: the playlist built from what the
// screen knows, its clips fetched, and spoken one after another on one
// channel that a tap or leaving can stop.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Audio.h"
#include "engine/Lifetime.h"
#include "engine/Random.h"
#include "lib/utils.h"

// The guide's playlist (without duplicates), built from what the screen knows.
struct GuidePlaylistInput {
  bool hasLastResult = false;
  bool showResult = false;
  int stars = 3;
  std::optional<std::string> nextPreAudio;  // "A.B|C"
  std::string lastType;                     // the round's reward: "Reward" or "Wobbet Reward"
  bool lastItemIsPet = false;               // the pending item is the pet itself
  int before = 0;                           // challenges ahead of the reward
  std::optional<std::string> nextItemAudio;
};
// At most this many clips of the chosen PreAudio alternative are spoken.
constexpr size_t maxIntroClips = 8;
std::vector<std::string> buildGuidePlaylist(const GuidePlaylistInput& in, eng::Random& random);

class GuideSpeech {
 public:
  // Callbacks run only while `owner` lives.
  GuideSpeech(AppContext& app, eng::LifeToken owner) : app_(app), owner_(std::move(owner)) {}
  GuideSpeech(const GuideSpeech&) = delete;
  GuideSpeech& operator=(const GuideSpeech&) = delete;

  // The clips to speak; answers whether there are any.
  bool setPlaylist(std::vector<std::string> codes);
  // One task a clip: fetches it, and loads its sound while `wanted()` holds.
  std::vector<utils::async::Task> fetchTasks(const std::function<bool()>& wanted);
  bool anyLoaded() const;
  // Speaks the loaded clips in order, then `onDone`; stops where `wanted()` fails.
  void speakAll(std::function<bool()> wanted, std::function<void()> onDone);
  // One sound on the speech channel; `onEnd` when it ends.
  void say(const eng::Sound& sound, std::function<void()> onEnd);
  void stop();

 private:
  void speakNext(std::function<bool()> wanted, std::function<void()> onDone);

  AppContext& app_;
  eng::LifeToken owner_;
  std::vector<std::string> playlist_;
  std::vector<eng::Sound> sounds_;
  size_t position_ = 0;
  int channel_ = 0;
};
