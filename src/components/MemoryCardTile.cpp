/*
 * Turns a two-sided card by narrowing one side to a sliver while the other widens. Both sides are
 * children of the group, and reveal() and hide() run the same turn with the roles swapped.
 * isRevealed is set as soon as a reveal starts but cleared only by the end of a hide, so a reveal
 * asked for during a hide is ignored.
 */
#include "components/MemoryCardTile.h"

#include <cstdio>

#include "base/constants.h"
#include "engine/Engine.h"
#include "engine/Lifetime.h"

namespace {
std::unique_ptr<eng::DisplayObject> cardImage(const std::string& file) {
  if (auto img = eng::Image::load(eng::engine().resourcePath(constants().assetsDir.memory_cards + file)))
    return img;
  std::fprintf(stderr, "[MemoryCardTile] the card picture \"%s\" is missing\n", file.c_str());
  auto box = std::make_unique<eng::RoundedRect>(150, 200, 16);
  box->setFillColor(eng::Color::rgb(0.85f, 0.85f, 0.9f));
  return box;
}
}  // namespace

MemoryCardTile::MemoryCardTile(const std::string& n) : cardName(n) {
  name = "memoryCard." + n;
  back = insert(cardImage("card-back-wobbet.png"));
  auto f = cardImage(n + ".png");
  // The face takes the back's size, so every card of a deck is the same.
  f->setWidth(back->width());
  f->setHeight(back->height());
  face = insert(std::move(f));
  face->xScale = 0.001f;
  face->isVisible = false;
}

void MemoryCardTile::turn(eng::DisplayObject* from, eng::DisplayObject* to, bool upAtEnd) {
  eng::Transitions& t = eng::engine().transitions();
  // Both sides may still be moving from an earlier turn, whose transitions would work against the
  // new ones.
  t.cancel(from);
  t.cancel(to);
  t.to(from, eng::TransitionParams().xScale(0.001f).ms(animTime).then(
                 eng::guarded(from->token(), [from] { from->isVisible = false; })));
  to->isVisible = true;
  to->xScale = 0.001f;
  // With animTime at 400 the growth waits 300 ms and lasts 300 ms: it begins 100 ms before the
  // shrinking ends and is done at 600 ms.
  eng::TransitionParams grow = eng::TransitionParams().xScale(1).ms(700 - animTime).after(animTime - 100);
  if (!upAtEnd) grow.then(eng::guarded(token(), [this] { isRevealed = false; }));
  t.to(to, grow);
}

void MemoryCardTile::reveal() {
  if (isRevealed) return;
  isRevealed = true;
  turn(back, face, true);
}

// Has no check of its own: on a card already face down, the back would still shrink to a sliver
// and grow again.
void MemoryCardTile::hide() { turn(face, back, false); }
