#pragma once
// The sounds the game benchmarks' scenes load: short answer sounds and a
// count sound as long as the real one, so play starts when it would.
#include <initializer_list>
#include <string>

#include "../tools/demo/DemoContent.h"

namespace bench {

inline void writeGameSounds(const std::string& res, std::initializer_list<const char*> answerSounds = {
                                                        "correct.mp3", "incorrect.mp3"}) {
  for (const char* s : answerSounds) demo::writeWav(res + "/assets/audio/game/" + s, {demo::Note{440, 400}});
  demo::writeWav(res + "/assets/audio/game/go321.mp3", {demo::Note{520, 3400}});
}

}  // namespace bench
