/*
 * Ties scene names to the functions that build the scenes, so the composer can create a puzzle
 * from its name. The makers are declared by hand, so a new puzzle needs both a declaration and a
 * registration here.
 */
#include "scenes/puzzles/puzzleScenes.h"

std::unique_ptr<eng::Scene> makeMemoryCardsGame();
std::unique_ptr<eng::Scene> makeWheresBimblyGame();
std::unique_ptr<eng::Scene> makeArrowMoveGame();
std::unique_ptr<eng::Scene> makeGobbleBerryGame();
std::unique_ptr<eng::Scene> makeMissingEmojiGame();
std::unique_ptr<eng::Scene> makePatternBlitzGame();

void registerPuzzleScenes(eng::Composer& composer) {
  composer.registerScene("scenes.puzzles.memoryCardsGame", makeMemoryCardsGame);
  composer.registerScene("scenes.puzzles.wheresBimblyGame", makeWheresBimblyGame);
  composer.registerScene("scenes.puzzles.arrowMoveGame", makeArrowMoveGame);
  composer.registerScene("scenes.puzzles.gobbleBerryGame", makeGobbleBerryGame);
  composer.registerScene("scenes.puzzles.missingEmojiGame", makeMissingEmojiGame);
  composer.registerScene("scenes.puzzles.patternBlitzGame", makePatternBlitzGame);
}
