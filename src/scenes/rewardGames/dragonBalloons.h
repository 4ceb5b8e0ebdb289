#pragma once
// "scenes.rewardGames.dragonBalloons": a dragon flies at the left while the
// world scrolls by; two buttons steer it up and down to catch balloons and
// dodge a rain cloud and a pterodactyl. The weather turns every 3 seconds;
// hits cost balloons and points, except in clear weather or while a caught
// special balloon's magic lasts. One minute of play, no end notice.
#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "scenes/GameFrame.h"

class AnimatedSprite;
class RotatingImage;

class DragonBalloonsGame : public GameFrame {
 public:
  static constexpr const char* sceneName = "scenes.rewardGames.dragonBalloons";
  static constexpr int gameSeconds = 60;
  static constexpr float startSpeed = 7, steer = 5;

  struct Balloon {
    eng::DisplayObject* obj = nullptr;
    bool isTaken = false, isSpecial = false, isLost = false;
    bool touched = false;  // its one contact has been heard
    float rt = 0, speedY = 0;
  };
  enum Weather { clear = 0, drizzle = 1, storm = 2 };

  DragonBalloonsGame();
  ~DragonBalloonsGame() override;

  Balloon& createBalloon(const std::string& file, bool special);
  // The dragon's contact with another body, as the physics reports it.
  void onContact(eng::DisplayObject& other);
  void looseBalloons(int count);

  // Off: play drops no balloons of itself (tests place their own).
  bool autoSpawn = true;
  float scrollSpeed() const { return speed_; }
  float steering() const { return steering_; }
  int weather() const { return phase_; }
  bool magic() const { return magic_; }
  bool canCatch() const { return canCatch_; }
  int shownScore() const { return shown_; }
  int seconds() const { return seconds_; }
  AnimatedSprite* dragon() const { return dragon_; }
  AnimatedSprite* pterodactyl() const { return bird_; }
  eng::DisplayObject* rainCloud() const { return cloud_; }
  eng::Group* bunch() const { return bunch_; }
  eng::Physics& physics() { return physics_; }
  const std::vector<std::unique_ptr<Balloon>>& balloons() const { return balloons_; }
  const std::vector<Balloon*>& caught() const { return caught_; }

 protected:
  void buildGame(eng::Group& game) override;
  void introEnded() override {}
  void startPlay() override;
  void onEnd() override;
  void onDestroy() override;

 private:
  void spawnBalloons(int n);
  void enableDarkCloud();
  void enableFlyingObstacle();
  void enterFrame();
  void tick();
  void gameOver();
  void hitObstacle(eng::DisplayObject& obstacle, bool isBird);
  void catchBalloon(Balloon& b);
  void showPenalty(int penalty);
  void setMagicAlpha(float a);
  void stopListening();

  float speed_ = startSpeed, steering_ = 0, swing_ = 0;
  int seconds_ = gameSeconds, phase_ = clear, shown_ = 0;
  bool magic_ = false, canCatch_ = true, over_ = false;
  float defaultX_ = 0;
  eng::Physics physics_;
  eng::Group* game_ = nullptr;
  eng::Group* balloonLayer_ = nullptr;
  eng::Group* bunch_ = nullptr;
  eng::Group* rain_ = nullptr;
  AnimatedSprite* dragon_ = nullptr;
  AnimatedSprite* bird_ = nullptr;
  eng::DisplayObject* cloud_ = nullptr;
  eng::DisplayObject* penalty3_ = nullptr;
  eng::DisplayObject* penalty5_ = nullptr;
  eng::Text* score_ = nullptr;
  eng::Emitter* burst_ = nullptr;
  eng::Emitter* rainEmitter_ = nullptr;
  eng::Emitter* magicEmitter_ = nullptr;
  eng::Button* buttons_[2] = {nullptr, nullptr};
  std::vector<RotatingImage*> clouds_;
  std::vector<std::unique_ptr<Balloon>> balloons_;
  std::vector<Balloon*> caught_;
  eng::Sound magicSnd_;
  int frameListener_ = 0, collisionListener_ = 0;
};

std::unique_ptr<eng::Scene> makeDragonBalloonsGame();
