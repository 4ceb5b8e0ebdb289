/*
 * Plays named sequences and reports their end through a single sprite listener. animPlay stores
 * the callback and starts a sequence; the listener runs that callback on "ended", or on "loop"
 * when asked, and then moves a chain on to its next name. A chain plays its steps through animPlay
 * as well, so a lock stops those too.
 */
#include "components/AnimatedSprite.h"

#include "engine/Engine.h"

std::unique_ptr<AnimatedSprite> AnimatedSprite::create(const std::vector<std::string>& sheetPaths,
                                                       const std::vector<eng::SheetLayout>& layouts,
                                                       const std::vector<eng::SpriteSequence>& sequences) {
  std::vector<std::string> absolute;
  for (const auto& p : sheetPaths) absolute.push_back(eng::engine().documentsPath(p));
  return std::make_unique<AnimatedSprite>(makeSheets(absolute, layouts), sequences);
}

AnimatedSprite::AnimatedSprite(std::vector<Sheet> sheets, std::vector<eng::SpriteSequence> sequences)
    : eng::Sprite(std::move(sheets), std::move(sequences)) {
  // One listener for the sprite's life; switching sequences adds none.
  addSpriteListener([this](const eng::SpriteEvent& e) { onSpriteEvent(e); });
}

void AnimatedSprite::animPlay(const std::string& name, Callback cb, bool lock) {
  // Nothing in this class clears the lock when a sequence ends, so whoever set it has to set
  // locked back to false.
  if (locked) return;
  callback = std::move(cb);
  locked = lock;
  setSequence(name);
  play();
}

void AnimatedSprite::animPlayChain(std::vector<std::string> names, Callback cb) {
  if (names.empty()) return;
  chainAnims = std::move(names);
  // Counts the names started so far. With three names it goes 1, 2, 3, and the "ended" event that
  // finds 3 finishes the chain.
  chainAnimIdx = 1;
  chainCallback = std::move(cb);
  animPlay(chainAnims->front());
}

void AnimatedSprite::onSpriteEvent(const eng::SpriteEvent& e) {
  if (e.phase == "loop") {
    if (callbackOnLoop && callback) {
      auto cb = callback;
      cb();
    }
    return;
  }
  if (e.phase != "ended") return;
  if (callback) {
    // A callback may start the next sequence with a callback of its own.
    auto cb = callback;
    cb();
  }
  if (chainAnims) {
    if (chainAnimIdx >= static_cast<int>(chainAnims->size())) {
      chainAnims.reset();
      chainAnimIdx = 0;
      // The chain's state is cleared before the call, so the callback can start a new chain
      // without having it wiped afterwards.
      auto cb = std::move(chainCallback);
      chainCallback = nullptr;
      if (cb) cb();
    } else {
      ++chainAnimIdx;
      animPlay((*chainAnims)[chainAnimIdx - 1]);
    }
  }
}
