#pragma once
// The 3-2-1-GO countdown that opens the games: one digit a second, GO at
// 3000 ms, fading from 3500 ms over 200 ms.
#include "engine/Display.h"
#include "engine/Sprite.h"

class CountDownSprite : public eng::Group {
 public:
  CountDownSprite();
  void run();  // once per instance; the caller plays the count sound
  eng::Sprite* countSprite() const { return count_; }
  eng::Image* goImage() const { return go_; }

 private:
  eng::Sprite* count_ = nullptr;
  eng::Image* go_ = nullptr;
  bool ran_ = false;
};
