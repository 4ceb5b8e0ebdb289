#pragma once
// The puzzles' demo categories, one per puzzle template, each with a spoken
// instruction as its closing clip. No drawing here, so the content database
// helpers can include it.
#include <array>
#include <string>

#include "lib/sqliteDB.h"

namespace demo {

struct PuzzleSpec {
  const char* code;
  const char* templateCode;
  const char* title;
  const char* clip;         // PostAudio: the host speaks it before play
  const char* instruction;  // the clip's words
};

const std::array<PuzzleSpec, 8>& puzzleSpecs();

bool addPuzzleCategories(db::Database& d, int& order);

}  // namespace demo
