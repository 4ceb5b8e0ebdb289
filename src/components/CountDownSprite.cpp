/*
 * Prepares a hidden three-frame count and a hidden GO picture, then lets run() play them in turn
 * through one growing transition, two nested timers and a fade.
 */
#include "components/CountDownSprite.h"

#include "base/constants.h"
#include "engine/Engine.h"

CountDownSprite::CountDownSprite() {
  eng::Engine& e = eng::engine();
  const std::string folder = constants().assetsDir.game;
  // Three frames over 3000 ms give each digit one second, matching the timer in run() that swaps
  // in GO.
  const eng::SpriteSequence play = eng::SpriteSequence::run("play", 1, 3, 3000, 1);
  count_ = insert(eng::Sprite::load({e.resourcePath(folder + "countdown.png")}, {{300, 315, 3}}, {play}));
  count_->name = "countDown.count";
  count_->isVisible = false;
  count_->x = 0;
  count_->setScale(0);
  const std::string goPath = e.resourcePath(folder + "countdown_go.png");
  auto go = eng::Image::load(goPath);
  if (!go) go = std::make_unique<eng::Image>(goPath, 1.f, 1.f);
  go_ = insert(std::move(go));
  go_->name = "countDown.go";
  go_->isVisible = false;
}

void CountDownSprite::run() {
  if (ran_) return;
  ran_ = true;
  eng::Engine& e = eng::engine();
  count_->isVisible = true;
  e.transitions().to(count_, eng::TransitionParams().scale(1).ms(200));
  count_->setSequence("play");
  count_->play();
  after(3000, [this] {
    count_->isVisible = false;
    go_->isVisible = true;
    // Counted from GO's appearance, so the fade starts at 3500 ms.
    after(500, [this] { eng::engine().transitions().to(go_, eng::TransitionParams().alpha(0).ms(200)); });
  });
}
