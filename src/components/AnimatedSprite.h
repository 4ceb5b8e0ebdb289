#pragma once
// The app's frame animation of characters: the engine's sprite on sheets of
// the documents folder, with a completion callback per sequence, a lock that
// keeps a sequence from being cut short, and chains of sequences.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Sprite.h"

class AnimatedSprite : public eng::Sprite {
 public:
  using Callback = std::function<void()>;

  // Paths relative to the documents folder; one layout serves every sheet,
  // or one layout per path. The sequences are copied.
  static std::unique_ptr<AnimatedSprite> create(const std::vector<std::string>& sheetPaths,
                                                const std::vector<eng::SheetLayout>& layouts,
                                                const std::vector<eng::SpriteSequence>& sequences);
  AnimatedSprite(std::vector<Sheet> sheets, std::vector<eng::SpriteSequence> sequences);

  // Ignored entirely while locked. Otherwise stores the callback (none clears
  // it), sets the lock and plays the named sequence from its first frame.
  void animPlay(const std::string& name, Callback callback = {}, bool lock = false);
  // Plays the names one after the other; the callback runs once when the
  // last one ends (never when it is endless).
  void animPlayChain(std::vector<std::string> names, Callback callback = {});

  bool locked = false;
  bool callbackOnLoop = false;
  Callback callback;
  std::optional<std::vector<std::string>> chainAnims;
  int chainAnimIdx = 0;  // 1-based
  Callback chainCallback;

 private:
  void onSpriteEvent(const eng::SpriteEvent& e);
};
