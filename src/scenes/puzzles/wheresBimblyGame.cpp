// "scenes.puzzles.wheresBimblyGame": find Bimbly among 500 scattered pictures.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/constants.h"
#include "components/HandPointer.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"
#include "scenes/app.h"

namespace {

constexpr const char* thisScene = "scenes.puzzles.wheresBimblyGame";
constexpr int gameSeconds = 60;
// 10 pictures times 50 copies give the 500 objects.
constexpr int copiesPerPicture = 50;
constexpr float margin = 100;
constexpr double firstHintMs = 1000, hintMs = 6000;
const std::array<const char*, 10> pictures = {
    "CountingBear3",    "CountingCat",  "CountingClover", "CountingCrab", "CountingDog",
    "CountingElephant", "CountingFrog", "CountingHorse",  "CountingLeaf", "CountingStar"};

// play_ holds the target and the objects in view port coordinates. scatter lays out a round, a
// touch on the picture calls foundBimbly, and that scores and scatters again until the clock runs
// out.
class WheresBimblyGame : public GameFrame {
 public:
  WheresBimblyGame() : GameFrame(frame()) {}

  static GameFrameOptions frame() {
    GameFrameOptions o = puzzles::frameOptions(thisScene, "wheresBimbly", 60, 64, gameSeconds);
    o.systemTimeFont = true;
    return o;
  }

 protected:
  void buildGame(eng::Group& game) override;
  void introEnded() override {}
  void startPlay() override;
  // Running out of time is neither right nor wrong, so no verdict is passed on.
  void timeUp() override { endGame(gameSeconds, std::nullopt); }
  void onEnd() override {
    if (hand_) hand_->hide();
  }

 private:
  void scatter();
  void foundBimbly();
  void shiftObject(eng::DisplayObject& obj);
  // Largest x at which something is placed: play_ starts at the view port's corner, so x runs from
  // margin to the width less margin.
  float playW() const { return static_cast<float>(puzzles::viewPort().width) - margin; }
  float playH() const { return static_cast<float>(puzzles::viewPort().height) - margin; }
  // The bounds are cut to whole numbers, so the positions are whole too.
  float randomIn(float lo, float hi) {
    return static_cast<float>(
        app().rng().range(static_cast<int64_t>(lo), static_cast<int64_t>(hi)));
  }

  eng::Group* play_ = nullptr;
  eng::Group* title_ = nullptr;
  eng::Group* target_ = nullptr;
  eng::DisplayObject* picture_ = nullptr;
  eng::Rect* faceBox_ = nullptr;
  // Stays null when create gives no pointer, so code that uses the hand checks it first.
  HandPointer* hand_ = nullptr;
  std::vector<eng::DisplayObject*> objects_;
};

void WheresBimblyGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& vp = puzzles::viewPort();
  const auto& sc = puzzles::screen();
  play_ = game.add<eng::Group>();
  play_->name = "wheresBimbly.play";
  play_->setPosition(static_cast<float>(vp.originX), static_cast<float>(vp.originY));
  play_->alpha = 0;

  target_ = play_->add<eng::Group>();
  target_->name = "wheresBimbly.target";
  picture_ = target_->insert(puzzles::image(c.assetsDir.wobbet_stills, "Bimbly.png", 200, 260));
  const float pw = picture_->width(), ph = picture_->height();
  // An invisible box over the face, sized from the picture: for one of 200 x 260 it is 60 x 52,
  // centred 65 above the middle. scatter tests the objects against it.
  faceBox_ = target_->add<eng::Rect>(0.3f * pw, 0.2f * ph);
  faceBox_->y = -0.25f * ph;
  faceBox_->isVisible = false;
  faceBox_->name = "wheresBimbly.faceBox";
  picture_->name = "wheresBimbly.bimbly";
  target_->setScale(0.5f);
  target_->isVisible = false;
  // The objects take no touches, so a find counts under them too.
  puzzles::onTouchBegan({picture_}, [this](const eng::TouchEvent&) {
    if (playing()) foundBimbly();
  });

  for (const char* name : pictures)
    for (int i = 0; i < copiesPerPicture; ++i) {
      auto img = puzzles::image(c.assetsDir.game, std::string(name) + ".png", 60, 60);
      img->isVisible = false;
      img->name = "wheresBimbly.object";
      objects_.push_back(play_->insert(std::move(img)));
    }

  if (auto hand = HandPointer::create()) {
    hand_ = game.insert(std::move(hand));
    hand_->isVisible = false;
    hand_->name = "wheresBimbly.hand";
  }

  title_ = game.add<eng::Group>();
  title_->name = "wheresBimbly.title";
  auto* text = title_->add<eng::Text>("Where's Bimbly?", puzzles::systemBold(64));
  text->name = "wheresBimbly.titleText";
  text->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                    static_cast<float>(sc.originY + sc.height) - 10 - text->height() / 2);
  auto small = puzzles::image(c.assetsDir.wobbet_stills, "Bimbly.png", 200, 260);
  small->setScale(0.5f);
  small->anchorX = 0;
  small->anchorY = 1;
  small->setPosition(text->x + text->width() / 2 + 20, static_cast<float>(sc.originY + sc.height));
  title_->insert(std::move(small));
}

void WheresBimblyGame::startPlay() {
  startClock(gameSeconds);
  eng::Transitions& t = eng::engine().transitions();
  t.to(title_, eng::TransitionParams().alpha(0).ms(200));
  t.to(play_, eng::TransitionParams().alpha(1).ms(200));
  scatter();
}

void WheresBimblyGame::scatter() {
  eng::Random& rnd = app().rng();
  // The loop below brings the objects to the front in list order, so shuffling decides which
  // pictures lie on top.
  rnd.shuffle(objects_);
  // The single and the repeating timer are both called "hint", so this stops whichever is left
  // from the round before.
  cancelTimer("hint");
  if (hand_) hand_->hide();
  // The hand first points after 1 second while nothing has been found, and after 6 seconds in
  // later rounds.
  const double delay = answers().totalAnswers() == 0 ? firstHintMs : hintMs;
  after("hint", delay, [this] {
    if (!hand_) return;
    hand_->toFront();
    // The hand is a child of the game group, not of play_, so the point goes to content
    // coordinates and from there to the hand's parent. A picture 260 high at scale 0.5 puts it 26
    // above the target's centre.
    const eng::Vec2 face =
        play_->localToContent(target_->x, target_->y - 0.2f * picture_->height() * target_->yScale);
    eng::Vec2 at;
    if (hand_->parent() && hand_->parent()->contentToLocal(face.x, face.y, at))
      hand_->setPosition(at.x, at.y);
    hand_->point();
    every("hint", hintMs, [this] { hand_->point(); });
  });
  // The target must be placed first, as the collision test and shiftObject work from its position.
  target_->setPosition(randomIn(margin, playW()), randomIn(margin, playH()));
  target_->isVisible = true;
  for (eng::DisplayObject* obj : objects_) {
    // All objects end up in front of the target and may cover its body; only the face is tested.
    obj->toFront();
    obj->setPosition(randomIn(margin, playW()), randomIn(margin, playH()));
    obj->rotation = static_cast<float>(rnd.range(-30, 30));
    obj->setScale(static_cast<float>(0.5 + rnd.uniform() * 0.5));
    // Comes after rotation and scale are set, since both change the area the object covers.
    if (utils::areObjsColliding(*obj, *faceBox_)) shiftObject(*obj);
    obj->isVisible = true;
  }
}

// Moves the object along one axis, chosen at random, until its edge meets an edge of the face box;
// the other coordinate stays.
void WheresBimblyGame::shiftObject(eng::DisplayObject& obj) {
  eng::Random& rnd = app().rng();
  const float s = target_->xScale;
  // The box's offset and size are in the target's own units, so they are scaled by s to get edges
  // in play_ coordinates.
  const float left = target_->x + (faceBox_->x - faceBox_->width() / 2) * s;
  const float right = target_->x + (faceBox_->x + faceBox_->width() / 2) * s;
  const float top = target_->y + (faceBox_->y - faceBox_->height() / 2) * s;
  const float bottom = target_->y + (faceBox_->y + faceBox_->height() / 2) * s;
  const float halfW = obj.width() * obj.xScale / 2, halfH = obj.height() * obj.yScale / 2;
  const bool firstSide = rnd.uniform() < 0.5;
  if (rnd.uniform() < 0.5) {
    if (firstSide) {
      // If this side leaves the allowed area, the opposite one is taken. With the target at x 120,
      // a box 60 wide at scale 0.5 spans 105 to 135; an object with halfW 20 would land at 85,
      // below 100, so it goes to 155.
      obj.x = left - halfW;
      if (obj.x < margin) obj.x = right + halfW;
    } else {
      obj.x = right + halfW;
      if (obj.x > playW()) obj.x = left - halfW;
    }
  } else {
    if (firstSide) {
      obj.y = top - halfH;
      if (obj.y < margin) obj.y = bottom + halfH;
    } else {
      obj.y = bottom + halfH;
      if (obj.y > playH()) obj.y = top - halfH;
    }
  }
}

// The answer is counted before scatter, which reads the total to choose the hint delay.
void WheresBimblyGame::foundBimbly() {
  answers().updateScore(true);
  playSound(correctSnd);
  showScore(answers().correctAnswers());
  for (eng::DisplayObject* obj : objects_) obj->isVisible = false;
  scatter();
}

}  // namespace

std::unique_ptr<eng::Scene> makeWheresBimblyGame() { return std::make_unique<WheresBimblyGame>(); }
