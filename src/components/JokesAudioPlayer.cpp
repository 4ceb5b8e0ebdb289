/*
 * Runs a joke as a chain of steps: play() fills the list, runStep() acts on the current entry, and
 * the end of a clip or a timer leads to next(), until the closing giggle leads to over(). The
 * playing_ flag gates the clip callbacks, so those that arrive after the joke was ended do
 * nothing. Timers and sound channels are remembered so that destroy() can stop them all. The pet
 * must outlive the player, which holds only a plain pointer to it.
 */
#include "components/JokesAudioPlayer.h"

#include "classes/globals.h"
#include "classes/AudioHandler.h"
#include "components/RoomWobbet.h"
#include "engine/Engine.h"

namespace {
constexpr const char* jokesFolder = "assets/audio/jokes-split/";
constexpr double betweenPassMs = 1200, pauseMs = 1500;
}  // namespace

JokesAudioPlayer::JokesAudioPlayer(RoomWobbet* pet) : wobbet(pet) {}

JokesAudioPlayer::~JokesAudioPlayer() { destroy(); }

void JokesAudioPlayer::play(int n, Options options) {
  AudioHandler& ah = audioHandler();
  eng::Random& rnd = eng::engine().random();
  const std::string num = std::to_string(n);
  seq = {{Step::Intro,
          ah.loadSound(std::string(jokesFolder) + "SAP" + std::to_string(70 + jokesIntroId) + ".mp3")},
         {Step::Main, ah.loadSound(std::string(jokesFolder) + "Joke" + num + "_1.mp3")},
         {Step::Between,
          ah.loadSound(std::string(jokesFolder) + "Between" + std::to_string(rnd.range(1, 2)) + ".mp3")},
         {Step::Main, ah.loadSound(std::string(jokesFolder) + "Joke" + num + "_2.mp3")},
         {Step::Ending,
          ah.loadSound(std::string(jokesFolder) + "Giggle" + std::to_string(rnd.range(1, 4)) + ".mp3")}};
  cb = std::move(options);
  playing_ = true;
  runStep();
}

void JokesAudioPlayer::playClip(const eng::Sound& clip, std::function<void()> then) {
  eng::Engine& e = eng::engine();
  const eng::LifeToken alive = life_.token();
  eng::PlayOptions po;
  po.onComplete = [this, alive, then](bool completed) {
    if (alive.expired() || !playing_) return;
    // Cleared before going on, because `then` may start the next clip and store its channel here.
    audioChannel = 0;
    if (completed) return then();
    playing_ = false;
    if (cb.onStopped) cb.onStopped();
  };
  if (!e.audio().isValid(clip)) {
    // Counts as ended at once; the player's own "ended" (false) is ignored.
    po.onComplete = nullptr;
    // The flag is checked again when the timer fires, as the joke may have been ended in between.
    after(0, [this, then] {
      if (playing_) then();
    });
    return;
  }
  audioChannel = e.audio().play(clip, po);
}

void JokesAudioPlayer::next() {
  ++curIndex;
  // curIndex counts from 1, so with five entries 6 is the first value past the end. The ending
  // step calls over() itself and does not pass through here.
  if (curIndex > static_cast<int>(seq.size())) return over();
  runStep();
}

void JokesAudioPlayer::runStep() {
  const Entry& step = seq[curIndex - 1];
  eng::Engine& e = eng::engine();
  const eng::LifeToken alive = life_.token();
  switch (step.type) {
    case Step::Intro:
    case Step::Main:
      wobbet->animPlay("speaking");
      playClip(step.clip, [this] { next(); });
      break;
    case Step::Between:
      // Timed on its own rather than on the pet's pass, so that nothing that
      // changes the pet's sequence meanwhile can stall the joke.
      if (e.random().uniform() < 0.4) {
        wobbet->animPlay("giggle_left_fast");
        if (e.audio().isValid(step.clip)) {
          // It may still sound while the second part plays: held on its own
          // channel, so that stopping the joke stops it too.
          eng::PlayOptions po;
          // Ended or stopped makes no difference here: the joke moves on by the timer below, which
          // also runs when this clip cannot play.
          po.onComplete = [this, alive](bool) {
            if (!alive.expired()) betweenChannel = 0;
          };
          betweenChannel = e.audio().play(step.clip, po);
        }
        after("between", betweenPassMs, [this] { next(); });
      } else {
        wobbet->animPlay("idle");
        after("between", pauseMs, [this] {
          wobbet->animPlay("speaking");
          next();
        });
      }
      break;
    case Step::Ending:
      wobbet->giggle();
      playClip(step.clip, [this] { over(); });
      break;
  }
}

void JokesAudioPlayer::over() {
  playing_ = false;
  // Decides where the next joke starts. After the first one jokesIntroId is 0, so curIndex becomes
  // 1 and the second joke opens with intro 71 instead of 70. From then on the id is 1 and curIndex
  // becomes 2, so later jokes skip the intro and begin with their first part.
  curIndex = 1 + jokesIntroId;
  jokesIntroId = 1;
  wobbet->stopGiggling = true;
  if (cb.onComplete) {
    // Called through a copy, since the callback may start another joke and so replace cb while it
    // runs.
    auto done = cb.onComplete;
    done();
  }
}

void JokesAudioPlayer::destroy() {
  eng::Engine& e = eng::engine();
  const bool was = playing_;
  // Must come before the stops below: a stopped clip reports that it did not complete, and with
  // the flag still set that would call onStopped.
  playing_ = false;
  if (audioChannel) e.audio().stop(audioChannel);
  audioChannel = 0;
  if (betweenChannel) e.audio().stop(betweenChannel);
  betweenChannel = 0;
  cancelTimers();
  (void)was;
}
