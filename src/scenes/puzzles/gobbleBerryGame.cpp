// "scenes.puzzles.gobbleBerryGame": take turns with a pet at eating berries
// (a berry and every berry above it); whoever eats the last one wins.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/FancyAnimationHelper.h"
#include "classes/InventoryService.h"
#include "classes/ManifestService.h"
#include "classes/UserDataService.h"
#include "components/AvatarOnPodium.h"
#include "components/CustomParticleEmitter.h"
#include "components/MenuAvatarSprite.h"
#include "components/WobbetCheerleader.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

constexpr const char* thisScene = "scenes.puzzles.gobbleBerryGame";
// Gives 1 + 2 + 3 + 4 + 5 = 15 berries, so buildGame needs pictures numbered 1 to 15.
constexpr int rows = 5;
constexpr float spacing = 20;
// The flight time covers the whole arc, rise and fall together. The apex lies this far above the
// higher end of the flight.
constexpr double flightMs = 800, apexAbove = 150;

enum class Side { Child, Pet };

// One place of the triangle. Rows count from the top and row r has columns 1 to r, so column 1 is
// five berries tall and column 5 only one. The group belongs to the triangle, and isEnabled turns
// false for good once the berry is eaten.
struct Berry {
  eng::Group* group = nullptr;
  int row = 1, col = 1;
  bool isEnabled = true;
};

// A move runs in a circle: a tap or triggerAI calls takeTurn, which marks berries as eaten, starts
// their flights and hands the turn over. When the eater's jump ends, the marker moves to the other
// side and the pet, if it is next, gets its timer. turn_ and canTap_ together decide whether a tap
// counts. The circle breaks when no enabled berry is left.
class GobbleBerryGame : public GameFrame {
 public:
  GobbleBerryGame() : GameFrame(frame()) {
    // An even toss decides who starts; startPlay acts on it.
    turn_ = app().rng().uniform() < 0.5 ? Side::Child : Side::Pet;
  }

  static GameFrameOptions frame() {
    GameFrameOptions o = puzzles::frameOptions(thisScene, "gobbleBerry", 0, 0, 0);
    o.intro = false;
    o.musicLoop = "assets/audio/game/gobble-berry/MUSIC01.mp3";
    return o;
  }

 protected:
  void buildGame(eng::Group& game) override;
  void introEnded() override {}
  void startPlay() override;
  // The marker exists only once buildGame has run, hence the null check.
  void onEnd() override {
    canTap_ = false;
    if (marker_) marker_->stop();
  }
  // Berries can still be flying or shrinking when the scene goes, so their transitions are
  // cancelled here.
  void onDestroy() override {
    for (const Berry& b : berries_) eng::engine().transitions().cancel(b.group);
  }

 private:
  eng::Group* addSide(eng::Group& game, Side side);
  void takeTurn(int row, int col);
  void triggerAI();
  Berry* getRandomBerry();
  void wobbleRandomBerry();
  void setQuestionEmitter();
  void flyTo(eng::Group* berry, eng::Vec2 end);
  void gameOver(bool childWon);
  // Returns null for places outside the triangle, such as row 1, column 2, which lets takeTurn
  // walk a column up to row 1 without knowing where it begins. The pointer points into berries_,
  // which must not grow while it is held.
  Berry* at(int row, int col) {
    for (Berry& b : berries_)
      if (b.row == row && b.col == col) return &b;
    return nullptr;
  }

  // Changes in takeTurn as soon as the berries are on their way, not when the jump ends.
  Side turn_;
  // False while a move is being shown. It is true again during the pet's thinking time, so it does
  // not show by itself that the child may tap.
  bool canTap_ = false;
  eng::Group* triangle_ = nullptr;
  std::vector<Berry> berries_;
  // Index 0 is the child and 1 the pet, here and in eaters_.
  eng::Group* sides_[2] = {nullptr, nullptr};
  // Null when the avatar is not an AnimatedSprite; takeTurn then aims at the whole side and uses a
  // timer instead of the jump.
  AnimatedSprite* eaters_[2] = {nullptr, nullptr};
  CustomParticleEmitter* marker_ = nullptr;
  std::vector<eng::Sound> gobbles_;
  eng::Sound winSnd_;
};

void GobbleBerryGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  const auto& vp = puzzles::viewPort();
  triangle_ = game.add<eng::Group>();
  triangle_->name = "gobbleBerry.triangle";
  int number = 1;
  for (int r = 1; r <= rows; ++r)
    for (int col = 1; col <= r; ++col, ++number) {
      auto img = puzzles::image(c.assetsDir.game,
                                "gobble-berry/Gobbleberry" + std::to_string(number) + ".png", 90, 90);
      const float w = img->width(), h = img->height();
      auto* g = triangle_->add<eng::Group>();
      g->name = "gobbleBerry.berry";
      // Each column starts one picture and one gap after the last: with pictures 90 wide the x
      // values are 20, 130, 240 and so on. Rows follow the same rule, so the triangle is flush
      // left.
      g->setPosition((static_cast<float>(col) - 1) * w + spacing * static_cast<float>(col),
                     (static_cast<float>(r) - 1) * h + spacing * static_cast<float>(r));
      // The cell is one gap larger than the picture, the same as the step between berries, so
      // neighbouring cells meet and a tap between two pictures still hits one.
      auto* cell = g->add<eng::Rect>(w + spacing, h + spacing);
      cell->fill = eng::Fill::none();
      cell->strokeColor = eng::Color::rgb(0, 0, 0);
      cell->strokeWidth = 0.05f * (w + spacing);
      eng::DisplayObject* picture = g->insert(std::move(img));
      FancyAnimationHelper::addWobble(*g);
      berries_.push_back({g, r, col, true});
      // The handler keeps row and column rather than a Berry pointer, because berries_ is still
      // growing here and may move its elements.
      const int row = r, column = col;
      puzzles::onTouchBegan({cell, picture}, [this, row, column](const eng::TouchEvent&) {
        // The turn is checked as well as canTap_, since canTap_ is also true while the pet is
        // thinking.
        if (canTap_ && turn_ == Side::Child && playing()) takeTurn(row, column);
      });
    }
  {
    const eng::Bounds b = triangle_->localBounds();
    // Shrinks the triangle to at most half the screen's width and 80% of its height, but never
    // enlarges it.
    const float scale = std::min({1.f, static_cast<float>(0.5 * sc.width) / b.width(),
                                  static_cast<float>(0.8 * sc.height) / b.height()});
    triangle_->setScale(scale);
    // The bounds were taken in the triangle's own units, so their centre is multiplied by the
    // scale before it is subtracted. This puts the middle of the drawing, not its origin, on the
    // target point.
    triangle_->setPosition(static_cast<float>(vp.originX + vp.width / 2) - (b.xMin + b.xMax) / 2 * scale,
                           static_cast<float>(vp.originY + 0.45 * vp.height) - (b.yMin + b.yMax) / 2 * scale);
  }
  // The sides come after the triangle has its final place, because addSide lines up their feet
  // with its bottom edge.
  sides_[0] = addSide(game, Side::Child);
  sides_[1] = addSide(game, Side::Pet);

  auto* text = game.add<eng::Text>("Who will gobble the last berry?", puzzles::bold(50));
  text->name = "gobbleBerry.question";
  utils::adjustFontSizeOfText(*text, sc.width * 0.95, 0.1 * sc.height);
  // Placed after the font size is adjusted, as the text's height decides how far it sits above the
  // lower edge.
  text->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                    static_cast<float>(sc.originY + sc.height) - 10 - text->height() / 2);

  CustomParticleEmitter::Options po;
  for (int i = 1; i <= 6; ++i)
    po.images.push_back(c.assetsDir.particles + "qmark" + std::to_string(i) + ".png");
  po.speed = 30;
  po.angleMin = -120;
  po.angleMax = -60;
  po.vAlpha = -0.03f;
  po.startScale = 0.3f;
  po.emitInterval = 700;
  po.angularSpeedMin = -10;
  po.angularSpeedMax = 10;
  marker_ = game.insert(std::make_unique<CustomParticleEmitter>(po));
  marker_->name = "gobbleBerry.turnMarker";

  AudioHandler& ah = *app().audioHandler;
  for (int i = 1; i <= 6; ++i)
    gobbles_.push_back(ah.loadSound("assets/audio/game/gobble-berry/GOBBLE0" + std::to_string(i) + ".mp3"));
  winSnd_ = ah.loadSound("assets/audio/game/gobble-berry/WIN01.mp3");
}

// Builds one player on a podium, stores its sprite in eaters_ and returns the group for sides_.
// The triangle must already be scaled and placed.
eng::Group* GobbleBerryGame::addSide(eng::Group& game, Side side) {
  const auto& sc = puzzles::screen();
  AvatarOnPodium::Options o;
  if (side == Side::Child) {
    o.name = app().userDataService->currentUser().name;
  } else {
    const std::vector<std::string> pets = app().manifestService->getWobbetIDList();
    // With no pet in the manifest the first of wobbetList lends its id, so the opponent still has
    // a name.
    const std::string petId = pets.empty() ? constants().wobbetList.front()
                                           : pets[static_cast<size_t>(app().rng().range(
                                                 0, static_cast<int64_t>(pets.size()) - 1))];
    if (pets.empty())
      std::fprintf(stderr, "[gobbleBerry] no pet is downloaded: the opponent has no sprite\n");
    const auto item = app().inventoryService->getInventoryById(petId);
    std::string shown = item && item->displayName ? *item->displayName : petId;
    // Every name that starts with "Princess" is shown as this one, and the platform below is
    // looked up by the changed name. The sprite still comes from petId.
    if (shown.starts_with("Princess")) shown = "Princess Orlette";
    o.name = shown;
    o.platform = utils::getPlatformByName(shown);
    o.character = [petId]() -> std::unique_ptr<eng::DisplayObject> {
      return WobbetCheerleader::create(petId);
    };
  }
  AvatarOnPodium::Parts parts = AvatarOnPodium::create(app(), o);
  eng::Group* g = game.insert(std::move(parts.group));
  g->name = side == Side::Child ? "gobbleBerry.child" : "gobbleBerry.pet";
  eaters_[side == Side::Child ? 0 : 1] = dynamic_cast<AnimatedSprite*>(parts.avatar);
  const eng::Bounds b = g->localBounds();
  // A side takes at most a quarter of the screen's width: on a screen 1000 wide, a group of 500
  // gets scale 0.5. The lower limit of 1 keeps an empty group from causing a division by zero.
  const float scale = std::min(1.f, static_cast<float>(sc.width / 4) / std::max(1.f, b.width()));
  g->setScale(scale);
  const float bottom = triangle_->contentBounds().yMax;
  const double at = side == Side::Child ? 1.0 / 8 : 7.0 / 8;
  g->setPosition(static_cast<float>(sc.originX + sc.width * at) - (b.xMin + b.xMax) / 2 * scale,
                 bottom - b.yMax * scale);
  return g;
}

// If the pet starts, canTap_ is already true but the turn check in the tap handler holds the child
// back.
void GobbleBerryGame::startPlay() {
  canTap_ = true;
  wobbleRandomBerry();
  setQuestionEmitter();
  if (turn_ == Side::Pet) triggerAI();
}

// Puts the marker above the middle of the side whose turn it is, so turn_ must be up to date
// before the call.
void GobbleBerryGame::setQuestionEmitter() {
  eng::Group* side = sides_[turn_ == Side::Child ? 0 : 1];
  const eng::Bounds b = side->contentBounds();
  marker_->setPos((b.xMin + b.xMax) / 2, b.yMin);
  marker_->start();
}

// Picks evenly among the berries not yet eaten. Null means none are left, which takeTurn uses as
// its test for the end of the game.
Berry* GobbleBerryGame::getRandomBerry() {
  std::vector<Berry*> left;
  for (Berry& b : berries_)
    if (b.isEnabled) left.push_back(&b);
  if (left.empty()) return nullptr;
  return left[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(left.size()) - 1))];
}

// Each finished wobble starts the next on a newly chosen berry, so one call from startPlay keeps
// the chain going. It stops when no berry is left.
void GobbleBerryGame::wobbleRandomBerry() {
  Berry* b = getRandomBerry();
  if (!b) return;
  if (auto* anim = FancyAnimationHelper::of(*b->group); anim && anim->wobble)
    anim->wobble(guard([this] { wobbleRandomBerry(); }));
}

// The pet waits one to three seconds and then picks any remaining berry at random, without a
// strategy. The berry is chosen when the timer fires.
void GobbleBerryGame::triggerAI() {
  after(static_cast<double>(app().rng().range(1000, 3000)), [this] {
    if (Berry* b = getRandomBerry()) takeTurn(b->row, b->col);
  });
}

void GobbleBerryGame::flyTo(eng::Group* berry, eng::Vec2 end) {
  // A projectile arc: x evenly, y rising and falling under constant gravity,
  // so the times up and down go with the square roots of the heights.
  eng::Transitions& t = eng::engine().transitions();
  // y grows downwards, so the smaller value is the higher end. Both height differences below are
  // thus at least apexAbove, which keeps the roots real and the divisor above zero.
  const float apex = std::min(berry->y, end.y) - static_cast<float>(apexAbove);
  const double up = std::sqrt(berry->y - apex), down = std::sqrt(end.y - apex);
  // For a berry at y 400 and an end at 250 the apex is 100. The roots of 300 and 150 are about
  // 17.3 and 12.2, so the rise takes about 469 ms and the fall the other 331.
  const double upMs = flightMs * up / (up + down);
  // x has its own transition over the full time, while y needs two in a row with opposite easing.
  t.to(berry, eng::TransitionParams().x(end.x).ms(flightMs));
  t.to(berry, eng::TransitionParams()
                  .y(apex)
                  .ms(upMs)
                  .ease(eng::easing::outQuad)
                  .then(eng::guarded(berry->token(), [berry, end, upMs] {
                    eng::engine().transitions().to(
                        berry,
                        eng::TransitionParams()
                            .y(end.y)
                            .ms(flightMs - upMs)
                            .ease(eng::easing::inQuad)
                            .then(eng::guarded(berry->token(), [berry] { berry->isVisible = false; })));
                  })));
}

// Carries out a move for whoever turn_ names. The berries are marked as eaten at once, and the
// animations only catch up with that state, so the end test need not wait for them.
void GobbleBerryGame::takeTurn(int row, int col) {
  marker_->pause();
  const Side eater = turn_;
  canTap_ = false;
  AnimatedSprite* eaterSprite = eaters_[eater == Side::Child ? 0 : 1];
  // Where the berries land: the eater, in the triangle's own coordinates.
  const eng::Bounds eb =
      (eaterSprite ? static_cast<eng::DisplayObject*>(eaterSprite) : sides_[eater == Side::Child ? 0 : 1])
          ->contentBounds();
  eng::Vec2 end;
  if (!triangle_->contentToLocal((eb.xMin + eb.xMax) / 2, (eb.yMin + eb.yMax) / 2, end)) end = {0, 0};
  eng::Transitions& t = eng::engine().transitions();
  // From the chosen berry upwards in its column: row 4, column 2 takes rows 4, 3 and 2, and row 1
  // has no such column. Berries eaten earlier are skipped.
  for (int i = row; i >= 1; --i) {
    Berry* b = at(i, col);
    if (!b || !b->isEnabled) continue;
    b->group->toFront();
    b->isEnabled = false;
    // Shrinking starts 300 ms into the flight and lasts 500, so it ends with the landing at 800.
    t.to(b->group, eng::TransitionParams().scale(0.001f).ms(500).after(300));
    flyTo(b->group, end);
  }
  // Runs after the jump, when turn_ already names the next player; the marker and the pet's timer
  // depend on that.
  auto done = guard([this] {
    canTap_ = true;
    setQuestionEmitter();
    if (turn_ == Side::Pet) triggerAI();
  });
  if (eaterSprite)
    eaterSprite->animPlay("victory_jump", done);
  else
    after(800, done);
  // All berries of this move are disabled by now, so an empty result means that this eater took
  // the last one and wins.
  if (!getRandomBerry()) {
    gameOver(eater == Side::Child);
    return;
  }
  // The range matches the six sounds loaded in buildGame. The pet's moves and the final move make
  // no gobble sound.
  if (eater == Side::Child) playSound(gobbles_[static_cast<size_t>(app().rng().range(0, 5))]);
  turn_ = eater == Side::Child ? Side::Pet : Side::Child;
}

void GobbleBerryGame::gameOver(bool childWon) {
  answers().updateScore(childWon);
  // The stored playing time of this game is always one second.
  endGame(1, childWon);
  // Takes the place of the gobble sound, which takeTurn skips on the last move.
  if (childWon) playSound(winSnd_);
}

}  // namespace

// The class is local to this file, so other files create the scene through this function.
std::unique_ptr<eng::Scene> makeGobbleBerryGame() { return std::make_unique<GobbleBerryGame>(); }
