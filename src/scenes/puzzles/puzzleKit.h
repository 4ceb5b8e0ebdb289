#pragma once
// Small pieces the puzzles share: built-in pictures, text styles, the level
// step, the white grid of the board puzzles and a fading mark.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "base/constants.h"
#include "classes/records.h"
#include "engine/Display.h"
#include "scenes/GameFrame.h"

namespace puzzles {

// A picture of the resource folder; a grey box of the fallback size (and a
// console message) when it is missing, so the game stays playable.
std::unique_ptr<eng::DisplayObject> image(const std::string& folder, const std::string& file,
                                          float fallbackW = 100, float fallbackH = 100);
eng::TextStyle bold(float size);        // the games' display face
eng::TextStyle systemBold(float size);  // the interface's bold face
eng::TextStyle systemFont(float size);
const Constants::ViewRect& screen();
const Constants::ViewRect& viewPort();

// The frame of a puzzle: its scene, the prefix of its objects' names, the
// sizes of the score and time texts (0: none) and its play time (0: untimed).
GameFrameOptions frameOptions(const char* sceneName, const char* prefix, float scoreSize, float timeSize,
                              int seconds);

// Questions, one after another, against a one-minute clock; at the end the
// stored mastery picks the notice.
class ClockedQuestions : public GameFrame {
 protected:
  static constexpr int gameSeconds = 60;
  using GameFrame::GameFrame;
  // After an answer (right or wrong), or first with nothing.
  virtual void nextQuestion(std::optional<bool> lastRight) = 0;
  void startPlay() override {
    startClock(gameSeconds);
    nextQuestion(std::nullopt);
  }
  void timeUp() override { endGame(gameSeconds, std::nullopt); }
};

// One level up after a right answer, one down after a wrong one, within lo..hi.
int stepLevel(int level, std::optional<bool> lastRight, int lo, int hi);

// A board of n x n cells of the given side, centred across the screen with
// its top 20 units below the screen's top, with its grid lines.
eng::Group* addBoard(eng::Group& parent, float side, int n, const std::string& name);

// Square grid lines: n + 1 white bars each way, 5 units thick and side + 5
// long, one on every cell border; the group's origin is the grid's top left.
eng::Group* addGridLines(eng::Group& parent, float side, int n);

// Calls `fn` when a touch begins on any of the objects (each takes the touch).
void onTouchBegan(std::initializer_list<eng::DisplayObject*> objects,
                  std::function<void(const eng::TouchEvent&)> fn);

// Shows the mark at full opacity at (x, y) and fades it out over `ms`.
void flashMark(eng::DisplayObject& mark, float x, float y, double ms, std::function<void()> then = {});

// The answer row of a puzzle that asks no question of the content database.
Question questionRow(int64_t questionId);

}  // namespace puzzles
