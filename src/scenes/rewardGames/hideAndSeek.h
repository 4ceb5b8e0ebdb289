#pragma once
// "scenes.rewardGames.hideAndSeekGame": pets, hosts and a dragon pop up from
// hiding spots of a painted world for a moment; a touch catches them. Catches
// make them come sooner, stay shorter and show up to three at a time; misses
// do the opposite. Half a minute of play.
#include <memory>
#include <string>
#include <vector>

#include "engine/Particles.h"
#include "scenes/GameFrame.h"

class HideAndSeekGame : public GameFrame {
 public:
  static constexpr const char* sceneName = "scenes.rewardGames.hideAndSeekGame";
  static constexpr int gameSeconds = 30;

  struct Hider {
    std::string id;
    eng::DisplayObject* obj = nullptr;
    bool isDragon = false;
    bool isPoppingUp = false;
    bool isPoppingOut = false;
    bool isTransitioningByUserTrigger = false;
    float scale = 1;  // its size at the spot, without the mirror's sign
    float mirror = 1;
  };
  struct Spot {
    int number = 0;
    float x = 0, y = 0, rotation = 0;
    eng::Group* group = nullptr;
    Hider* curWobbet = nullptr;
  };

  HideAndSeekGame();
  ~HideAndSeekGame() override;

  const std::string& world() const { return world_; }
  double delayMs() const { return delayMs_; }
  double stayMs() const { return stayMs_; }
  int target() const { return target_; }
  std::vector<Hider>& hiders() { return hiders_; }
  std::vector<Spot>& spots() { return spots_; }
  int visibleCount() const;

  // Places a hider at a spot (as a top-up does) and pops it up.
  void setWobbet(Spot& spot, Hider& hider);

 protected:
  void buildGame(eng::Group& game) override;
  void introEnded() override;
  void startPlay() override;
  void timeUp() override;
  void onEnd() override;

 private:
  void nextQuestion(std::optional<bool> caught);
  void createWobbets();
  void createWobbet();
  Hider* getFreeWobbet();
  Spot* getFreeWobbetGroup();
  void popUp(Hider& h);
  void popOut(Hider& h, bool byTouch);
  bool onHiderTouch(Hider& h);
  std::string despawnKey(const Hider& h) const;

  std::string world_;
  double delayMs_, stayMs_;
  int target_;
  std::vector<Hider> hiders_;
  std::vector<Spot> spots_;
  eng::Group* play_ = nullptr;
  eng::Text* badgeText_ = nullptr;
  eng::Emitter* burst_ = nullptr;
};

std::unique_ptr<eng::Scene> makeHideAndSeekGame();
