#pragma once
// Small pieces the puzzles share: built-in pictures, text styles, the level
// step, the white grid of the board puzzles and a fading mark.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/constants.h"
#include "classes/records.h"
#include "engine/Display.h"

namespace puzzles {

// A picture of the resource folder; a grey box of the fallback size (and a
// console message) when it is missing, so the game stays playable.
std::unique_ptr<eng::DisplayObject> image(const std::string& folder, const std::string& file, float fallbackW = 100,
                                          float fallbackH = 100);
eng::TextStyle bold(float size);        // the games' display face
// The display face in the dark ink that reads on the light background.
eng::TextStyle ink(float size);
eng::TextStyle systemBold(float size);  // the interface's bold face
eng::TextStyle systemFont(float size);
const Constants::ViewRect& screen();
const Constants::ViewRect& viewPort();

// One level up after a right answer, one down after a wrong one, within lo..hi.
int stepLevel(int level, std::optional<bool> lastRight, int lo, int hi);

// Square grid lines: n + 1 white bars each way, 5 units thick and side + 5
// long, one on every cell border; the group's origin is the grid's top left.
eng::Group* addGridLines(eng::Group& parent, float side, int n);

// Calls `fn` when a touch begins on any of the objects (each takes the touch).
void onTouchBegan(std::initializer_list<eng::DisplayObject*> objects, std::function<void(const eng::TouchEvent&)> fn);

// Shows the mark at full opacity at (x, y) and fades it out over `ms`.
void flashMark(eng::DisplayObject& mark, float x, float y, double ms, std::function<void()> then = {});

// The answer row of a puzzle that asks no question of the content database.
Question questionRow(int64_t questionId);

}  // namespace puzzles
