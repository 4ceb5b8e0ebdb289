/*
 * Supplies simple versions of a cheering pet, a countdown, an intro host and the step to the
 * result scene. The two sprites animate themselves through the engine's transitions and timers,
 * while the intro host merely calls back.
 */
#pragma once
// Stand-ins for the shared components and the activity service while their
// branches are under way; removed when they land.
#include <functional>
#include <optional>
#include <string>

#include "app/constants.h"
#include "app/globals.h"
#include "classes/SceneManager.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace standin {

class WobbetCheerleader : public eng::Group {
 public:
  // Without a picture the group stays empty but still works. With one, the picture is 206.4 high
  // and set 25.8 down.
  explicit WobbetCheerleader(const std::string& petId) {
    auto img = eng::Image::load(eng::engine().resourcePath(constants().assetsDir.wobbet_stills + petId + ".png"));
    if (img) {
      utils::scaleDispObjByHeight(*img, 258 * 0.8);
      img->y = 258 * 0.1f;
      insert(std::move(img));
    }
  }
  float shownHeight() const { return 258 * 1.3f; }
  bool isAnimating = false;
  // Jumps 100 up and 100 back. Both moves are relative, so a call during a jump is ignored to keep
  // them from adding up.
  void cheer() {
    if (isAnimating) return;
    isAnimating = true;
    auto& tr = eng::engine().transitions();
    tr.to(this, eng::TransitionParams().y(-100).relative().ms(400).then([this] {
      eng::engine().transitions().to(this, eng::TransitionParams().y(100).relative().ms(200).then([this] {
        isAnimating = false;
      }));
    }));
  }
};

class CountDownSprite : public eng::Group {
 public:
  CountDownSprite() {
    eng::TextStyle s;
    s.font = eng::engine().resourcePath(constants().fonts.BPReplayBold);
    s.fontSize = 200;
    s.color = eng::Color::rgb255(255, 120, 60);
    text_ = add<eng::Text>("", s);
    isVisible = false;
  }
  // Steps change at 1, 1001, 2001 and 3001 ms; the fade starts at 3500. The life token ties the
  // timers to this sprite, and each step restores the alpha that a fade took away.
  void run() {
    isVisible = true;
    auto& t = eng::engine().timers();
    const auto life = token();
    const char* steps[] = {"3", "2", "1", "GO!"};
    for (int i = 0; i < 4; ++i) {
      std::string s = steps[i];
      t.performWithDelay(i * 1000.0 + 1, [this, s] { text_->setText(s); text_->alpha = 1; }, 1, life);
    }
    t.performWithDelay(3500, [this] {
      eng::engine().transitions().to(text_, eng::TransitionParams().alpha(0).ms(200));
    }, 1, life);
  }

 private:
  eng::Text* text_ = nullptr;
};

// The intro host: no clip in the stand-in, so both steps call back at once.
class TutorialMC {
 public:
  TutorialMC(std::optional<std::string>, std::string, bool) {}
  // Calls back before returning, so the caller's state must be ready by then.
  void load(std::function<void()> cb) { cb(); }
  void run(std::function<void()> cb) { cb(); }
};

inline void showChallengeResult(const std::string& sceneToRemove) {
  sceneManager().gotoScene("scenes.challengeSegway", sceneToRemove);
}

}  // namespace standin
