/*
 * Runs a loop in which hiders pop up at the fixed spots of one world and go down when touched or
 * when their stay runs out. createWobbets fills up to the current target, popUp arms a stay timer,
 * popOut ends the stay, and nextQuestion adjusts the pace by the outcome and schedules the next
 * fill. Spots and hiders are two pools made once in buildGame; a hider's picture moves into the
 * group of the spot it is given. Timers and listeners refer to hiders by address or index, so
 * hiders_ must not change size after that.
 */
#include "scenes/rewardGames/hideAndSeek.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "components/ParticleEffect.h"
#include "engine/Engine.h"
#include "scenes/puzzles/puzzleKit.h"
#include "scenes/timedGameParts.h"
#include "scenes/app.h"

namespace {

// With a step of 200, the delay reaches its fastest after eight catches in a row (1500 / 200 =
// 7.5, the last one clamped) and the stay after five.
constexpr double delayStart = 2500, delayFastest = 1000, delaySlowest = 2500;
constexpr double stayStart = 2000, stayFastest = 1000, staySlowest = 2000;
constexpr double step = 200;
constexpr int targetStart = 1, targetMost = 3;
// The timers of 250 ms outlast the tweens of 200 ms, so a hider is hidden, or opened to touches,
// only when its tween has had time to finish.
constexpr double growMs = 200, poppingMs = 250;
constexpr float hiderHeight = 200;

// Canvas units from the landscape canvas's top-left corner; rotation in
// degrees, clockwise. Entries draw in list order, so scenery after a spot
// covers whoever pops up there.
constexpr const char* worldLayout = R"({
"Forest": [
 {"Object": "BG.jpg", "Type": "BG", "PosX": 480, "PosY": 320, "Rotation": 0},
 {"Object": 1, "Type": "Wobbet", "PosX": 765, "PosY": 192, "Rotation": -30},
 {"Object": "Tree-1.png", "Type": "Asset", "PosX": 845, "PosY": 289, "Rotation": 0},
 {"Object": 2, "Type": "Wobbet", "PosX": 770, "PosY": 471, "Rotation": -9},
 {"Object": 3, "Type": "Wobbet", "PosX": 889, "PosY": 474, "Rotation": 0},
 {"Object": 4, "Type": "Wobbet", "PosX": 357, "PosY": 135, "Rotation": 35},
 {"Object": 5, "Type": "Wobbet", "PosX": 569, "PosY": 438, "Rotation": 19},
 {"Object": 6, "Type": "Wobbet", "PosX": 462, "PosY": 433, "Rotation": 0},
 {"Object": 7, "Type": "Wobbet", "PosX": 350, "PosY": 496, "Rotation": 0},
 {"Object": "Tree-2.png", "Type": "Asset", "PosX": 93, "PosY": 225, "Rotation": 0},
 {"Object": 8, "Type": "Wobbet", "PosX": 150, "PosY": 500, "Rotation": 0},
 {"Object": "Flower-1.png", "Type": "Asset", "PosX": 814, "PosY": 546, "Rotation": 0},
 {"Object": "Flower-2.png", "Type": "Asset", "PosX": 76, "PosY": 600, "Rotation": 0},
 {"Object": "Bush.png", "Type": "Asset", "PosX": 467, "PosY": 494, "Rotation": 0}],
"Space": [
 {"Object": "BG.jpg", "Type": "BG", "PosX": 480, "PosY": 320, "Rotation": 0},
 {"Object": 1, "Type": "Wobbet", "PosX": 835, "PosY": 336, "Rotation": 0},
 {"Object": 2, "Type": "Wobbet", "PosX": 445, "PosY": 254, "Rotation": 340},
 {"Object": "Rocks-1.png", "Type": "Asset", "PosX": 480, "PosY": 336, "Rotation": 0},
 {"Object": 3, "Type": "Wobbet", "PosX": 583, "PosY": 310, "Rotation": 12},
 {"Object": "Rocks-2.png", "Type": "Asset", "PosX": 488, "PosY": 343, "Rotation": 0},
 {"Object": "Craters.png", "Type": "Asset", "PosX": 484, "PosY": 514, "Rotation": 0},
 {"Object": 4, "Type": "Wobbet", "PosX": 143, "PosY": 406, "Rotation": 334},
 {"Object": 5, "Type": "Wobbet", "PosX": 218, "PosY": 295, "Rotation": 10},
 {"Object": 6, "Type": "Wobbet", "PosX": 459, "PosY": 493, "Rotation": 7},
 {"Object": 7, "Type": "Wobbet", "PosX": 880, "PosY": 465, "Rotation": 27},
 {"Object": 8, "Type": "Wobbet", "PosX": 720, "PosY": 435, "Rotation": 0},
 {"Object": "Plant-1.png", "Type": "Asset", "PosX": 270, "PosY": 420, "Rotation": 0},
 {"Object": "Plant-2.png", "Type": "Asset", "PosX": 749, "PosY": 504, "Rotation": 0}],
"Underwater": [
 {"Object": "BG.jpg", "Type": "BG", "PosX": 480, "PosY": 320, "Rotation": 0},
 {"Object": 1, "Type": "Wobbet", "PosX": 725, "PosY": 223, "Rotation": 0},
 {"Object": 2, "Type": "Wobbet", "PosX": 509, "PosY": 185, "Rotation": 0},
 {"Object": "Plant-1.png", "Type": "Asset", "PosX": 605, "PosY": 353, "Rotation": 0},
 {"Object": 3, "Type": "Wobbet", "PosX": 758, "PosY": 443, "Rotation": 306},
 {"Object": "Plant-2.png", "Type": "Asset", "PosX": 839, "PosY": 419, "Rotation": 0},
 {"Object": "Plant-3.png", "Type": "Asset", "PosX": 353, "PosY": 295, "Rotation": 0},
 {"Object": 4, "Type": "Wobbet", "PosX": 283, "PosY": 302, "Rotation": 0},
 {"Object": 5, "Type": "Wobbet", "PosX": 477, "PosY": 483, "Rotation": 335},
 {"Object": "Plant-4.png", "Type": "Asset", "PosX": 205, "PosY": 400, "Rotation": 0},
 {"Object": 6, "Type": "Wobbet", "PosX": 115, "PosY": 431, "Rotation": 0},
 {"Object": 7, "Type": "Wobbet", "PosX": 214, "PosY": 511, "Rotation": 10},
 {"Object": 8, "Type": "Wobbet", "PosX": 617, "PosY": 481, "Rotation": 0},
 {"Object": "Plant-5.png", "Type": "Asset", "PosX": 150, "PosY": 535, "Rotation": 0},
 {"Object": "Plant-6.png", "Type": "Asset", "PosX": 558, "PosY": 545, "Rotation": 0}],
"Desert": [
 {"Object": "BG.jpg", "Type": "BG", "PosX": 480, "PosY": 320, "Rotation": 0},
 {"Object": 1, "Type": "Wobbet", "PosX": 182, "PosY": 291, "Rotation": 300},
 {"Object": 2, "Type": "Wobbet", "PosX": 260, "PosY": 148, "Rotation": 0},
 {"Object": "Rocks.png", "Type": "Asset", "PosX": 280, "PosY": 360, "Rotation": 0},
 {"Object": 3, "Type": "Wobbet", "PosX": 523, "PosY": 313, "Rotation": 335},
 {"Object": 4, "Type": "Wobbet", "PosX": 625, "PosY": 503, "Rotation": 30},
 {"Object": "Cactus-1.png", "Type": "Asset", "PosX": 531, "PosY": 381, "Rotation": 0},
 {"Object": 5, "Type": "Wobbet", "PosX": 800, "PosY": 391, "Rotation": 340},
 {"Object": 6, "Type": "Wobbet", "PosX": 720, "PosY": 216, "Rotation": 0},
 {"Object": 7, "Type": "Wobbet", "PosX": 210, "PosY": 493, "Rotation": 20},
 {"Object": "Cactus-2.png", "Type": "Asset", "PosX": 797, "PosY": 471, "Rotation": 0},
 {"Object": "Cactus-3.png", "Type": "Asset", "PosX": 145, "PosY": 470, "Rotation": 0},
 {"Object": 8, "Type": "Wobbet", "PosX": 55, "PosY": 512, "Rotation": 0},
 {"Object": "Cactus-4.png", "Type": "Asset", "PosX": 81, "PosY": 560, "Rotation": 0}]
})";

// Parsed on the first call and kept for later scenes, so the returned reference stays valid.
const nlohmann::json& layout() {
  static const nlohmann::json j = nlohmann::json::parse(worldLayout);
  return j;
}

// These must match the keys of the layout, since at() throws for a missing one. They also name the
// image folders.
const char* const worlds[] = {"Forest", "Space", "Underwater", "Desert"};

GameFrameOptions frame() {
  GameFrameOptions o;
  o.sceneName = HideAndSeekGame::sceneName;
  o.namePrefix = "hideAndSeek";
  o.intro = false;
  o.timeFontSize = 55;
  o.timeColor = {1, 1, 1, 1};
  o.answerOptions = {false, std::nullopt};
  // Drawn anew for each scene, as the constructor calls this function every time.
  o.musicLoop = app().rng().uniform() < 0.5 ? "assets/audio/hide-and-seek-bg.mp3"
                                                       : "assets/audio/wibblewobble.mp3";
  return o;
}

}  // namespace

HideAndSeekGame::HideAndSeekGame()
    : GameFrame(frame()), delayMs_(delayStart), stayMs_(stayStart), target_(targetStart) {
  world_ = worlds[app().rng().range(0, 3)];
}

HideAndSeekGame::~HideAndSeekGame() = default;

void HideAndSeekGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  const auto& vp = puzzles::viewPort();
  const std::string folder = c.assetsDir.game + "hide-and-seek/worlds/" + world_ + "/";
  game.alpha = 0;

  auto bg = puzzles::image(folder, "BG.jpg", static_cast<float>(sc.width), static_cast<float>(sc.height));
  bg->setWidth(static_cast<float>(sc.width));
  bg->setHeight(static_cast<float>(sc.height));
  bg->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                  static_cast<float>(sc.originY + sc.height / 2));
  bg->name = "hideAndSeek.background";
  game.insert(std::move(bg));

  play_ = game.add<eng::Group>();
  play_->name = "hideAndSeek.play";
  // With the group at the view port's corner, the layout's coordinates can be used unchanged. The
  // background lies outside it and spans the whole screen instead.
  play_->setPosition(static_cast<float>(vp.originX), static_cast<float>(vp.originY));
  spots_.reserve(8);
  for (const auto& e : layout().at(world_)) {
    // "Object" is a number for a Wobbet and a file name for an Asset, so it is read only once the
    // type is known. BG entries match neither branch; the background is already in place.
    const std::string type = e.at("Type").get<std::string>();
    const float x = e.at("PosX").get<float>(), y = e.at("PosY").get<float>();
    if (type == "Wobbet") {
      Spot s;
      s.number = e.at("Object").get<int>();
      s.x = x;
      s.y = y;
      s.rotation = e.at("Rotation").get<float>();
      // The empty group holds the spot's place in the drawing order. A hider inserted much later
      // still comes out behind the scenery added after this group, such as Tree-1.png for Forest's
      // spot 1.
      s.group = play_->add<eng::Group>();
      s.group->name = "hideAndSeek.spot" + std::to_string(s.number);
      spots_.push_back(s);
    } else if (type == "Asset") {
      auto img = puzzles::image(folder, e.at("Object").get<std::string>(), 120, 120);
      img->setPosition(x, y);
      img->rotation = e.at("Rotation").get<float>();
      img->name = "hideAndSeek.scenery";
      play_->insert(std::move(img));
    }
  }

  // The list's own ids come first, so the index test below can tell the added five from them.
  std::vector<std::string> ids = c.wobbetList;
  for (const char* id : {"Dovri", "Pimzy", "Zamble", "Bimbly", "Dragon"}) ids.push_back(id);
  hiders_.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    Hider h;
    h.id = ids[i];
    h.isDragon = h.id == "Dragon";
    auto img = puzzles::image(c.assetsDir.wobbet_stills, h.id + ".png", 160, 160);
    if (i >= c.wobbetList.size()) img->anchorY = 0.6f;  // hosts and the dragon stand on the spot
    img->isVisible = false;
    img->name = "hideAndSeek.hider." + h.id;
    h.obj = play_->insert(std::move(img));
    // Brings pictures of different sizes to one height: one 400 high gets 0.5. An image without
    // height keeps scale 1, which avoids a division by zero.
    h.scale = h.obj->height() > 0 ? hiderHeight / h.obj->height() : 1;
    hiders_.push_back(h);
  }
  for (size_t i = 0; i < hiders_.size(); ++i)
    hiders_[i].obj->addTouchListener([this, i](eng::TouchEvent& e) {
      // True only for a touch that counted; ignored ones are reported as not handled.
      return e.phase == eng::TouchPhase::Began && onHiderTouch(hiders_[i]);
    });

  badgeText_ = timedGame::addScoreBadge(game, "hideAndSeek");

  // The catch burst, above the play group.
  ParticleEffect lava("lava_flow.json");
  // It sits in the parent of the game group, so onHiderTouch has to convert positions for it.
  burst_ = game.parent()->insert(lava.createEmitter());
  burst_->name = "hideAndSeek.burst";
}

void HideAndSeekGame::introEnded() {
  if (timeText) timeText->setText(std::to_string(gameSeconds));
  GameFrame::introEnded();
}

void HideAndSeekGame::startPlay() {
  startClock(gameSeconds);
  nextQuestion(std::nullopt);
}

void HideAndSeekGame::timeUp() {
  // Any catch wins.
  endGame(gameSeconds, answers().playerScore() > 0);
}

// Hiders still growing or shrinking count too, because isVisible is cleared only when the
// shrinking is over.
int HideAndSeekGame::visibleCount() const {
  return static_cast<int>(
      std::count_if(hiders_.begin(), hiders_.end(), [](const Hider& h) { return h.obj->isVisible; }));
}

// Without a value it starts the first round at once. After that it runs once per outcome: a first
// catch gives delay 2300, stay 1800 and target 2, and a miss then returns them to 2500, 2000 and
// 1. The clamps keep a miss at the start from changing anything.
void HideAndSeekGame::nextQuestion(std::optional<bool> caught) {
  if (!caught) return createWobbets();
  if (*caught) {
    playSound(correctSnd);
    answers().updateScore(true);
    badgeText_->setText(std::to_string(answers().playerScore()));
    delayMs_ = std::max(delayFastest, delayMs_ - step);
    stayMs_ = std::max(stayFastest, stayMs_ - step);
    target_ = std::min(targetMost, target_ + 1);
  } else {
    delayMs_ = std::min(delaySlowest, delayMs_ + step);
    stayMs_ = std::min(staySlowest, stayMs_ + step);
    target_ = std::max(targetStart, target_ - 1);
  }
  if (ended()) return;
  // One such timer can be pending for each hider that went down. They do not overfill the screen,
  // because each one adds only what is missing when it fires. Even the shortest delay, 1000,
  // outlasts the 250 ms a leaving hider stays visible.
  after(delayMs_, [this] { createWobbets(); });
}

void HideAndSeekGame::createWobbets() {
  if (ended()) return;
  const int missing = std::max(target_ - visibleCount(), 0);
  // popUp makes its hider visible before it returns, so the next pass no longer finds that hider
  // or its spot free.
  for (int i = 0; i < missing; ++i) createWobbet();
}

void HideAndSeekGame::createWobbet() {
  Hider* h = getFreeWobbet();
  Spot* s = getFreeWobbetGroup();
  // With no free hider or spot the place stays empty until a later fill.
  if (!h || !s) return;
  setWobbet(*s, *h);
}

HideAndSeekGame::Hider* HideAndSeekGame::getFreeWobbet() {
  std::vector<Hider*> free;
  for (Hider& h : hiders_)
    if (!h.obj->isVisible) free.push_back(&h);
  if (free.empty()) return nullptr;
  // The range includes both ends, hence the minus one, and hence the return above for an empty
  // list.
  return free[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(free.size()) - 1))];
}

HideAndSeekGame::Spot* HideAndSeekGame::getFreeWobbetGroup() {
  std::vector<Spot*> free;
  // curWobbet is not cleared when a hider goes down, so its visibility decides. A spot that was
  // never used has none.
  for (Spot& s : spots_)
    if (!s.curWobbet || !s.curWobbet->obj->isVisible) free.push_back(&s);
  if (free.empty()) return nullptr;
  return free[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(free.size()) - 1))];
}

void HideAndSeekGame::setWobbet(Spot& spot, Hider& h) {
  spot.curWobbet = &h;
  // Moves the picture out of the play group or its former spot. Spot groups are never positioned,
  // so the spot's x and y serve directly as the picture's own.
  spot.group->insert(h.obj);
  if (h.isDragon) {
    // The dragon stays upright and faces the way the spot leans.
    h.obj->rotation = 0;
    // A lean of 19 degrees gives -1; 340, -30 and 0 give 1.
    h.mirror = spot.rotation > 0 && spot.rotation < 180 ? -1.f : 1.f;
  } else {
    h.obj->rotation = spot.rotation;
    h.mirror = 1;
  }
  h.obj->setPosition(spot.x, spot.y);
  popUp(h);
}

void HideAndSeekGame::popUp(Hider& h) {
  if (ended()) return;
  eng::Transitions& t = eng::engine().transitions();
  // A leftover tween on the same picture would compete with the growth for its scale.
  t.cancel(h.obj);
  h.isPoppingUp = true;
  h.isPoppingOut = false;
  h.isTransitioningByUserTrigger = false;
  // The mirror is in the start value as well as the target, so a mirrored dragon grows without
  // turning over on the way.
  h.obj->xScale = 0.0001f * h.mirror;
  h.obj->yScale = 0.0001f;
  h.obj->isVisible = true;
  t.to(h.obj, eng::TransitionParams().xScale(h.scale * h.mirror).yScale(h.scale).ms(growMs));
  after(poppingMs, [&h] { h.isPoppingUp = false; });
  // Keyed by hider so that popOut can cancel it. Even the shortest stay, 1000, is well past the
  // end of the growth.
  after(despawnKey(h), stayMs_, [this, &h] { popOut(h, false); });
}

// Refuses a touch while the hider grows and a second touch after a catch. A hider going down
// because its time ran out can still be caught.
bool HideAndSeekGame::onHiderTouch(Hider& h) {
  if (!playing() || h.isPoppingUp || (h.isPoppingOut && h.isTransitioningByUserTrigger)) return false;
  popOut(h, true);
  // The burst goes to the hider's own origin, not to the finger. If the conversion fails, it
  // starts where it last was.
  const eng::Vec2 at = h.obj->localToContent(0, 0);
  eng::Vec2 local;
  if (burst_->parent() && burst_->parent()->contentToLocal(at.x, at.y, local))
    burst_->setPosition(local.x, local.y);
  burst_->start();
  return true;
}

// Ends a stay, by touch or by the timer. On a hider already shrinking it starts no second tween or
// timer; it only marks the catch and reports it.
void HideAndSeekGame::popOut(Hider& h, bool byTouch) {
  if (ended()) return;
  h.isTransitioningByUserTrigger = byTouch;
  if (!h.isPoppingOut) {
    h.isPoppingOut = true;
    // Otherwise a caught hider would also time out later and be reported as a miss, or be sent
    // down early in its next stay.
    cancelTimer(despawnKey(h));
    eng::engine().transitions().to(
        h.obj, eng::TransitionParams().xScale(0.001f * h.mirror).yScale(0.001f).ms(growMs));
    after(poppingMs, [&h] {
      h.obj->isVisible = false;
      h.isPoppingOut = false;
      h.isTransitioningByUserTrigger = false;
    });
  }
  // A late catch reports twice, first the miss and then the catch: target 3 goes to 2 and back to
  // 3, and delay 1000 to 1200 and back.
  nextQuestion(byTouch);
}

// The key is the hider's index in hiders_, "despawn0" for the first, so h must be an element of
// that vector and not a copy.
std::string HideAndSeekGame::despawnKey(const Hider& h) const {
  return "despawn" + std::to_string(&h - hiders_.data());
}

void HideAndSeekGame::onEnd() {
  // The hiders freeze where they are (the game's timers fire no more).
  for (Hider& h : hiders_) eng::engine().transitions().cancel(h.obj);
}

std::unique_ptr<eng::Scene> makeHideAndSeekGame() { return std::make_unique<HideAndSeekGame>(); }
