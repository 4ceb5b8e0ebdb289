#pragma once
// One joke of the pet room as five clips (an opening line, the joke's first
// part, a pause or a fast giggle, its second part, a closing giggle) while
// the pet speaks and giggles in step.
#include <functional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Audio.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"

class RoomWobbet;

class JokesAudioPlayer : public eng::TimerOwner {
 public:
  struct Options {
    std::function<void()> onComplete;  // the last clip played to its end
    // A clip was stopped before its end (the joke is over without onComplete).
    std::function<void()> onStopped;
  };
  JokesAudioPlayer(AppContext& app, RoomWobbet* wobbet);
  ~JokesAudioPlayer();

  void play(int jokeNumber, Options options);
  void destroy();
  bool playing() const { return playing_; }
  eng::LifeToken token() const override { return life_.token(); }

  enum class Step { Intro, Main, Between, Ending };
  struct Entry {
    Step type;
    eng::Sound clip;
  };
  RoomWobbet* wobbet;
  int jokesIntroId = 0;
  int curIndex = 1;
  std::vector<Entry> seq;
  Options cb;
  int audioChannel = 0;
  int betweenChannel = 0;  // the fast giggle's clip, which overlaps the next step

 private:
  AppContext& app_;
  void runStep();
  void next();
  // Plays the clip; `then` when it has played to its end, or at once when it
  // cannot play (a missing clip must not stall the joke).
  void playClip(const eng::Sound& clip, std::function<void()> then);
  void over();
  bool playing_ = false;
  eng::Lifetime life_;
};
