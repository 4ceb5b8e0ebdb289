#pragma once
// The four dragons' sprite sheets and their flying loops, shared by the
// games they fly in.
#include <cstddef>
#include <iterator>

#include "engine/Sprite.h"

namespace dragons {

// File names in the "dragons/" folder of the sprites, 12 frames each.
inline constexpr const char* sheets[] = {"mc_dovri.png", "mc_bimbly.png", "mc_pimzy.png", "mc_zamble.png"};
inline constexpr std::size_t count = std::size(sheets);

// Wings beating: frames 4..12 and back.
inline eng::SpriteSequence fly(double ms) {
  return eng::SpriteSequence::listed("fly", eng::SpriteSequence::thereAndBack(4, 12), ms);
}
// The full beat, frames 1..12 and back.
inline eng::SpriteSequence flyFast(double ms) {
  return eng::SpriteSequence::listed("fly_fast", eng::SpriteSequence::thereAndBack(1, 12), ms);
}

}  // namespace dragons
