#pragma once
// What every game scene shares: the intro host, the 3-2-1-GO countdown with
// play from 3500 ms after it starts, the clock, the game sounds and music,
// the score and time texts, one answer service per visit, and the end: the
// stored result, the win or great-try notice with its pulse, and the result
// screen 2000 ms later. Once the game has ended, callbacks made through
// `after`, `every` and `guard` do nothing, so a late feedback cannot start a new round.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classes/GameAnswerService.h"
#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Scenes.h"
#include "engine/Timers.h"

class CountDownSprite;
class TutorialMC;

struct GameFrameOptions {
  std::string sceneName;   // handed to the result screen
  std::string namePrefix;  // of the frame's display objects, for tests
  bool intro = true;       // a spoken intro by the host pet before the countdown
  std::optional<std::string> introClip;
  bool isQuestionClip = false;
  // Play starts when the count sound ends instead of 3500 ms after the countdown.
  bool playWhenCountEnds = false;
  // The end: the win or great-try notice (or none), and the result screen after.
  bool endNotice = true;
  double resultAfterMs = 2000;
  float scoreFontSize = 0;  // 0: no score text
  float timeFontSize = 0;   // 0: no time text
  eng::Color timeColor{1, 0.72f, 0, 1};
  bool systemTimeFont = false;
  std::string musicLoop = "assets/audio/game/bgloop.mp3";
  bool musicAlways = false;  // play it whatever the child's music setting says
  int musicLoops = -1;        // extra repeats of the music: -1 for ever
  int musicOnChannel = 0;     // 0: the first free channel
  GameAnswerOptions answerOptions{false, std::nullopt};
};

class GameFrame : public eng::Scene {
 public:
  explicit GameFrame(GameFrameOptions options);
  ~GameFrame() override;

  void create(eng::Group& view) final;
  void show(eng::Phase phase) final;
  void destroy() final;

  GameAnswerService& answers() { return *answers_; }
  bool ended() const { return ended_; }
  bool playing() const { return playing_ && !ended_; }
  eng::Group* gameGroup() const { return gameGroup_; }
  eng::DisplayObject* notice() const { return notice_; }
  int secondsLeft() const { return secondsLeft_; }
  int musicChannel() const { return musicChannel_; }

 protected:
  // Builds the game into the game group (created transparent or not, as the
  // game sets `gameGroup()->alpha`). The frame adds its own objects above it.
  virtual void buildGame(eng::Group& game) = 0;
  // Work before `loaded` (downloads); call `done` when ready.
  virtual void prepare(std::function<void()> done) { done(); }
  // After the intro, as the countdown starts: by default the game group fades in.
  virtual void introEnded();
  // Play begins (the start time noted, the music on).
  virtual void startPlay() = 0;
  // The clock reached 0.
  virtual void timeUp() {}
  // The game is ending: cancel the game's own timers and hints.
  virtual void onEnd() {}
  virtual void onDestroy() {}
  // The notice has just shown: by default it grows from nothing and pulses.
  virtual void animateNotice(eng::DisplayObject& notice);

  // The game's timers are the scene's, by key, with one rule more: once the
  // game has ended none fires and none starts. What must outlive the end
  // (the way to the result screen) is armed on the scene itself.
  void after(std::string_view key, double ms, std::function<void()> fn);
  void after(double ms, std::function<void()> fn) { after({}, ms, std::move(fn)); }
  void every(std::string_view key, double ms, std::function<void()> fn);
  // A callback that does nothing once the scene is gone or the game has ended.
  std::function<void()> guard(std::function<void()> fn);

  // A clock that drops one second every 1000 ms and calls `timeUp` at 0.
  void startClock(int seconds);
  void stopClock() { cancelTimer(clockKey); }
  void showScore(int64_t score);

  // Ends the game once: stores the result through the answer service with the
  // playing time, shows the notice and leads to the result screen. `won`
  // chooses the notice; with nothing there, the win notice shows when the
  // stored mastery is above 40, so without a statistics record it is the
  // great-try notice.
  std::optional<StatisticRecord> endGame(double playingSeconds, std::optional<bool> won);
  double playMs() const;  // since play began
  double now() const;

  void playSound(const eng::Sound& s);
  eng::Sound correctSnd, incorrectSnd, go321Snd;
  eng::Text* scoreText = nullptr;
  eng::Text* timeText = nullptr;
  CountDownSprite* countdown = nullptr;
  GameFrameOptions options;

 private:
  void introDone();
  void beginPlay();
  void pulseNotice();
  std::function<void()> unlessEnded(std::function<void()> fn);

  std::unique_ptr<GameAnswerService> answers_;
  std::unique_ptr<TutorialMC> intro_;
  eng::Group* gameGroup_ = nullptr;
  eng::DisplayObject* noticeWin_ = nullptr;
  eng::DisplayObject* noticeGt_ = nullptr;
  eng::DisplayObject* notice_ = nullptr;
  eng::Sound music_;
  int musicChannel_ = 0;
  int secondsLeft_ = 0;
  bool playing_ = false, ended_ = false;
  double playStart_ = 0;
  static constexpr const char* clockKey = "frame.clock";
};
