#pragma once
// A memory card: a back and a face in one group, turned by shrinking one side
// to a sliver and growing the other.
#include <memory>
#include <string>

#include "engine/Display.h"

class MemoryCardTile : public eng::Group {
 public:
  // The face is "<name>.png" of the memory-card folder; the back is shared.
  explicit MemoryCardTile(const std::string& cardName);
  // Face up at once for picking, the turn itself takes 700 ms.
  void reveal();
  // Face down; `isRevealed` clears only when the back is fully shown, so a
  // turning card cannot be picked.
  void hide();

  std::string cardName;
  bool isRevealed = false;
  double animTime = 400;
  eng::DisplayObject* face = nullptr;
  eng::DisplayObject* back = nullptr;

 private:
  void turn(eng::DisplayObject* from, eng::DisplayObject* to, bool upAtEnd);
};
