/*
 * Holds the one table of puzzles behind both the Category rows written here and the spoken clips,
 * whose audio files are named after the same `clip` that goes into PostAudio, so after a change to
 * it the database and the speech both have to be made again.
 */
#include "puzzleContent.h"

#include <array>

namespace demo {

const std::array<PuzzleSpec, 8>& puzzleSpecs() {
  // The 8 in the type has to match the rows: fewer would leave null pointers at the end, more do
  // not compile.
  static const std::array<PuzzleSpec, 8> p = {{
      {"BM1", "M1", "Memory Match", "PZM1", "Turn two cards at a time. Find all the pairs!"},
      {"BM2", "M2", "Memory Match Plus", "PZM2", "Ten cards this time. Find all the pairs!"},
      {"BM3", "M3", "Memory Master", "PZM3", "Twelve cards! Can you find every pair?"},
      {"BP11", "P11", "Pattern Blitz", "PZP11", "Look at the green squares. Then tap the same squares and press submit."},
      {"BR10", "R10", "Missing Face", "PZR10", "One face is missing. Which colour goes in the empty ring?"},
      {"BR6", "R6", "Where's Bimbly?", "PZR6", "Bimbly is hiding. Tap Bimbly as many times as you can!"},
      {"BB18", "B18", "Gobble Berries", "PZB18", "Take turns eating berries. Whoever eats the last berry wins!"},
      {"BR7", "R7", "Arrow Path", "PZR7", "Follow the arrows. Where did Bimbly go? Tap that square."},
  }};
  return p;
}

// `order` is the caller's running counter: starting at 20, the rows get 20 to 27 and it comes back
// as 28. A failed row makes the result false, but the later ones are still tried.
bool addPuzzleCategories(db::Database& d, int& order) {
  bool ok = true;
  for (const PuzzleSpec& p : puzzleSpecs())
    ok &= d.exec(
        "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", Released, "
        "Descriptor, Prepackaged, PostAudio, StandardHighScore, StandardLowScore) "
        "VALUES (?, ?, 'en_brn', 'Puzzles', 'Activity', ?, ?, 1, ?, 0, ?, 6, 2)",
        {p.code, p.title, p.templateCode, order++, std::string("Play ") + p.title, p.clip});
  return ok;
}

}  // namespace demo
