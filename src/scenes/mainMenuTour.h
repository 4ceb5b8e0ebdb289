#pragma once
// The spoken tour of the main menu: the host pet greets the child, shows the
// avatar, each course icon with a picture of what lies behind it, the play
// block with a demo progress board and the hall of fame with a demo card.
// It plays on the first run, after the developer menu asks for it, and while
// the child's learning settings are empty; the menu takes no taps meanwhile.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"
#include "lib/utils.h"
#include "scenes/mainMenu.h"

class WobbetMC;

class MainTutorializer : public MainMenuScene::Tour, public eng::TimerOwner {
 public:
  static constexpr int stepCount = 15;
  // The clip ids of the steps, in order.
  static const std::vector<std::string>& clipIds();
  // How long a course step keeps its picture up after a clip of that length.
  static double holdAfterClip(double clipMs);

  // Decides whether the tour plays (shouldPlayTutorial, or empty learning
  // settings; the flag is cleared either way) and, when it does, prepares the menu.
  explicit MainTutorializer(MainMenuScene& menu);
  ~MainTutorializer() override;

  void run() override;
  void restoreMenu();

  bool isActive() const { return active_; }
  bool isFinished() const { return finished_; }
  int step() const { return step_; }
  WobbetMC* host() const { return host_; }
  eng::DisplayObject* picture(int step) const;

 private:
  using Next = utils::async::Continuation;
  void prepare();
  void runStep(int i, Next next);
  void stepGreeting(int i, Next next);
  void stepAvatar(Next next);
  void stepCourse(int i, Next next);
  void stepPlayBlock(Next next);
  void stepHallOfFame(Next next);
  // The host talks through clip i; `onEnd` gets the clip's length once it has played.
  void talk(int i, std::function<void(double clipMs)> onEnd);
  // Shows the object and grows it from 0.001 to the given scale in 200 ms.
  void growFromNothing(eng::DisplayObject* o, float sx, float sy, std::function<void()> then = {});
  void shrinkToNothing(eng::DisplayObject* o, std::function<void()> then = {});
  void scrollBar(float x, std::function<void()> then = {});
  eng::Vec2 picturePlace() const;
  std::function<void()> guard(std::function<void()> fn);
  eng::LifeToken token() const override { return life_.token(); }

  MainMenuScene& menu_;
  eng::Lifetime life_;
  bool active_ = false;
  bool finished_ = false;
  int step_ = 0;
  WobbetMC* host_ = nullptr;
  std::vector<eng::Sound> clips_;
  std::vector<eng::DisplayObject*> pictures_;  // steps 3 to 12
  int channel_ = 0;
  std::shared_ptr<utils::async::SeriesHandle> sequence_;
};
