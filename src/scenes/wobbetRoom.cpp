/*
 * Builds a pet's room from its stored choices and rewards, and runs it until the child goes back.
 * create() reads the stored state and fetches two sprite sets; only when both arrive does build()
 * make the layers, furniture, animals and controls, and set built_, which show() and destroy()
 * test before touching them. After the intro the controls appear and the music starts. From then
 * on the day or night mode, the pet's idle state and the joke icon's visibility decide what a tap
 * may do. Callbacks that can outlive the scene hold a life token and check it before they use any
 * member.
 */
#include "scenes/wobbetRoom.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/InventoryService.h"
#include "classes/Loader.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "components/AnimatedSprite.h"
#include "components/JokesAudioPlayer.h"
#include "components/MenuButton.h"
#include "components/ParticleEffect.h"
#include "components/RoomWobbet.h"
#include "components/WobbetRoomIconsDialog.h"
#include "components/WobbetRoomIntroducer.h"
#include "components/WobbetRoomItem.h"
#include "components/menuHelpers.h"
#include "components/roomKinds.h"
#include "engine/Engine.h"
#include "engine/Particles.h"

namespace wobbetRoom {

// Fits a 1029 by 581 stage to the screen, by width on narrower screens and by height on wide ones.
// At 1029 by 581 the ratio is 1029 / 639.1 = 1.61, so the scale is 1029 / 1029 = 1; at 1400 by 600
// it is 1400 / 660 = 2.12, so the scale is 600 / 581 = 1.03.
float stageScale(double screenWidth, double screenHeight, float factor) {
  const double s = screenWidth / (1.1 * screenHeight) < 1.8 ? screenWidth / 1029 : screenHeight / 581;
  return static_cast<float>(s) * factor;
}

void scaleByDevice(eng::DisplayObject& obj, float factor) {
  const auto& sc = constants().viewDefs.screen;
  obj.setScale(stageScale(sc.width, sc.height, factor));
}

// Gives each pet nine consecutive numbers by its place in the list: the first gets 1 to 9, the
// third 19 to 27. An unknown id gets the first pet's numbers, so the result is never empty.
std::vector<int> jokeNumbers(const std::string& petId) {
  const auto& pets = constants().wobbetList;
  const auto it = std::find(pets.begin(), pets.end(), petId);
  const int p = it == pets.end() ? 1 : static_cast<int>(it - pets.begin()) + 1;
  std::vector<int> out;
  for (int n = (p - 1) * 9 + 1; n <= p * 9; ++n) out.push_back(n);
  return out;
}

}  // namespace wobbetRoom

namespace {

constexpr const char* thisScene = "scenes.wobbetRoom";
constexpr int musicChannel = 5;
constexpr double introDelayMs = 1000, musicFadeAfterMs = 50000, musicFadeMs = 5000;

// Cuts at the first underscore only, so "a_b_c" gives "b_c". An id without one gives an empty
// string, which readItems() takes as no kind.
std::string kindOf(const std::string& inventoryId) {
  const auto at = inventoryId.find('_');
  return at == std::string::npos ? std::string() : inventoryId.substr(at + 1);
}

// Changes the first match only and returns the text as it was when there is none.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  if (auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The room's frame: the screen's corner and size, and the middle of the view port.
struct RoomFrame {
  float sx, sy, sw, sh, cx, cy, vpWidth;
};

class WobbetRoomScene : public eng::Scene {
 public:
  void create(eng::Group& v) override;
  void show(eng::Phase p) override;
  void hide(eng::Phase p) override {
    if (p == eng::Phase::Did) backKey_.stop();
  }
  void destroy() override;

  // Ownership comes from the reward rows alone; a variant chosen in items_ doesn't unlock its
  // kind.
  bool isFurnitureUnlocked(const std::string& kind) const { return owned_.count(kind) != 0; }

 private:
  void readItems();
  // The parts of the room, built in this order by build().
  struct Slots {
    eng::Group *wall, *tv, *rug, *shade, *veil, *lights, *pod, *shelf, *couch, *chair, *turvel, *pet, *fx,
        *ui, *dialog, *intro;
  };
  struct Furniture {
    WobbetRoomItem *pod, *chair;
  };
  void build();
  void loadSounds();
  Slots makeSlots();
  Furniture buildFurniture(const Slots& s, const RoomFrame& f);
  void buildPet(eng::Group& petSlot, const RoomFrame& f);
  void buildFlyingTurvel(eng::Group& turvelSlot, const RoomFrame& f);
  void buildNightOverlays(eng::Group& shadeSlot, eng::Group& veilSlot, const RoomFrame& f);
  void buildSleepingTurvel(WobbetRoomItem& pod);
  void buildEffects(eng::Group& fxSlot, const Furniture& room);
  void buildTitleAndBack(eng::Group& uiSlot, const RoomFrame& f);
  void buildDialog(eng::Group& dialogSlot, const RoomFrame& f);
  void buildControls(const RoomFrame& f);
  void buildIntro(eng::Group& introSlot);
  WobbetRoomItem* makeItem(eng::Group& slot, const std::string& kind, float ax, float ay,
                           const std::string& current = {});
  void applyMode(bool touchMusic);
  void toggleMode();
  void startMusic();
  void wander();
  void tickle();
  void tapGift();
  void tapJoke();
  void jokeOver();
  void goBack();
  eng::Group* slot(const char* n) {
    auto* g = view->add<eng::Group>();
    g->name = std::string("wobbetRoom.layer.") + n;
    return g;
  }

  std::string petId_, turvelId_, displayName_;
  std::map<std::string, std::string> items_;  // chosen variant per kind
  std::set<std::string> owned_;
  // Counts reward rows for this pet, including repeats and ids without a kind, so it can be larger
  // than owned_.
  int itemsForWobbet_ = 0;
  std::string mode_ = "day";
  std::vector<int> jokes_;
  size_t jokePtr_ = 0;

  eng::Sound dayTrack_, nightTrack_;
  std::vector<eng::Sound> giggles_;
  // Zero means that no giggle is sounding and there is nothing to stop.
  int giggleChannel_ = 0;
  bool gigglePlayed_ = false;
  bool musicStarted_ = false;
  // ending_ is set by destroy() and stops the wander loop and the intro's follow-up; leaving_ lets
  // goBack() act once; built_ says that the room's pieces exist.
  bool ending_ = false, leaving_ = false, built_ = false;
  // giftOpen_ flips at the tap itself, while giftHopping_ holds off further taps until the
  // pictures have been swapped.
  bool giftOpen_ = false, giftHopping_ = false;
  eng::TransitionId swing_ = 0;

  // These pointers don't own the items. The layers do, and applyMode() moves three of the items
  // between layers.
  std::map<std::string, WobbetRoomItem*> room_;  // by kind
  eng::Group *dayLayer_ = nullptr, *nightLayer_ = nullptr;
  eng::DisplayObject *nightShade_ = nullptr, *nightVeil_ = nullptr;
  eng::Emitter *bubbles_ = nullptr, *zees_ = nullptr;
  RoomWobbet* wobbet_ = nullptr;
  AnimatedSprite* turvel_ = nullptr;
  bool turvelEnabled_ = false;
  eng::Group* controls_ = nullptr;
  eng::DisplayObject *giftClosed_ = nullptr, *giftOpened_ = nullptr;
  eng::DisplayObject *jokeIcon_ = nullptr, *jokeIconDis_ = nullptr;
  // Resting heights, kept apart because the live y values change during a hop.
  float giftClosedY_ = 0, giftOpenedY_ = 0;
  WobbetRoomIconsDialog* dialog_ = nullptr;
  std::unique_ptr<WobbetRoomIntroducer> intro_;
  std::unique_ptr<JokesAudioPlayer> jokePlayer_;
  menu::BackKey backKey_;
};

void WobbetRoomScene::create(eng::Group&) {
  petId_ = app().persistentData->sub(state::wobbetRoom).text("selectedWobbet");
  // With no pet chosen the first in the list is used. This must come before the lines below, which
  // derive the Turvel's id, the jokes and the items from petId_.
  if (petId_.empty()) petId_ = constants().wobbetList.front();
  turvelId_ = replaced(petId_, "WOBBET", "TURVEL");
  jokes_ = wobbetRoom::jokeNumbers(petId_);
  // Shuffled once per visit; tapJoke() then walks the list in order, so no joke repeats until all
  // nine have been told.
  app().rng().shuffle(jokes_);
  readItems();
  // The Turvel's set is fetched also when the pet's failed; either failure
  // sends the child to the main menu, which explains it.
  const eng::LifeToken alive = token();
  // The downloads run one after the other, and petOk is carried into the second callback so that
  // both results are judged together. The token is checked in each, as the scene may have ended
  // meanwhile.
  app().loader->downloadFiles(petId_, Loader::AssetType::wobbetSprite, [this, alive](bool petOk, int64_t) {
    if (alive.expired()) return;
    app().loader->downloadFiles(turvelId_, Loader::AssetType::turvelSprite,
                           [this, alive, petOk](bool turvelOk, int64_t) {
                             if (alive.expired()) return;
                             if (!petOk || !turvelOk) {
                               // The scene counts as loaded although build() never ran. built_
                               // stays false, so show() skips the intro and destroy() skips the
                               // room's sounds and transitions.
                               app().loader->setCriticalDownloadError();
                               loaded = true;
                               return;
                             }
                             build();
                           });
  });
}

// Fills items_ in layers, each overwriting the one before: fixed defaults, then the pet's
// inventory rows, then the user's own choices. Rows with no kind or an empty description leave the
// earlier value in place.
void WobbetRoomScene::readItems() {
  InventoryService& inv = *app().inventoryService;
  if (auto row = inv.getInventoryById(petId_)) displayName_ = row->displayName.value_or("");
  items_["daysetting"] = "day";
  items_["wall"] = "walls20.jpg";
  // The count test protects the two defaults above. Each remaining kind starts with its folder's
  // first variant, so every folder needs at least one file.
  for (const auto& k : roomKinds::items())
    if (!items_.count(k.kind)) items_[k.kind] = roomKinds::variantFiles(k.folder).front();
  for (const auto& row : inv.getInventoriesBySlot(petId_)) {
    const std::string kind = kindOf(row.inventoryId);
    if (!kind.empty() && row.description && !row.description->empty()) items_[kind] = *row.description;
  }
  for (const auto& row : inv.getUserInventories(petId_))
    if (const std::string kind = kindOf(row.inventoryId);
        !kind.empty() && row.description && !row.description->empty())
      items_[kind] = *row.description;
  // Rewards of other pets are passed over. The rest decide ownership, not which variant is shown.
  for (const auto& row : inv.getUserRewards(0)) {
    if (row.slot != petId_) continue;
    ++itemsForWobbet_;
    if (const std::string kind = kindOf(row.inventoryId); !kind.empty()) owned_.insert(kind);
  }
  // Any stored value other than "night" means day, so mode_ only ever holds one of the two words
  // that toggleMode() expects.
  mode_ = items_["daysetting"] == "night" ? "night" : "day";
}

WobbetRoomItem* WobbetRoomScene::makeItem(eng::Group& slot, const std::string& kind, float ax, float ay,
                                          const std::string& current) {
  // The folder has the kind's own name unless the table of kinds gives another.
  std::string folder = kind;
  for (const auto& k : roomKinds::items())
    if (kind == k.kind) folder = k.folder;
  // A given `current` wins over the stored choice. The layer takes ownership of the item, and the
  // returned pointer stays usable while the item is in a layer.
  auto* item = slot.insert(std::make_unique<WobbetRoomItem>(
      app(), folder, current.empty() ? items_[kind] : current, roomKinds::variantFiles(folder), ax, ay));
  room_[kind] = item;
  // Wall and window stay visible even when not owned, because the room can't do without them;
  // other pieces are hidden until rewarded.
  if (kind != "wall" && kind != "daysetting") item->isVisible = isFurnitureUnlocked(kind);
  // The wall keeps its own scale here since buildFurniture() stretches it to the screen.
  if (kind != "wall") wobbetRoom::scaleByDevice(*item, kind == "couch" ? 0.9f : 1);
  return item;
}

namespace {
// Edges and sizes come from the full screen but the middle from the view port, so centred pieces
// stay in the view port's middle when the screen is larger.
RoomFrame roomFrame() {
  const auto& sc = constants().viewDefs.screen;
  const auto& vp = constants().viewDefs.viewPort;
  return {static_cast<float>(sc.originX),
          static_cast<float>(sc.originY),
          static_cast<float>(sc.width),
          static_cast<float>(sc.height),
          static_cast<float>(vp.originX + vp.width / 2),
          static_cast<float>(vp.originY + vp.height / 2),
          static_cast<float>(vp.width)};
}
}  // namespace

// The order matters. Layers come before anything placed in them, furniture before the emitters
// that copy its position, and every piece that applyMode() touches before that call. The dialog
// comes before the controls, which hand it the gift pictures. built_ is set last, so it vouches
// for all of these.
void WobbetRoomScene::build() {
  const RoomFrame f = roomFrame();
  loadSounds();
  const Slots s = makeSlots();
  const Furniture room = buildFurniture(s, f);
  buildPet(*s.pet, f);
  buildFlyingTurvel(*s.turvel, f);
  buildNightOverlays(*s.shade, *s.veil, f);
  buildSleepingTurvel(*room.pod);
  buildEffects(*s.fx, room);
  buildTitleAndBack(*s.ui, f);
  // Passes false because the music starts only after the intro; this call just puts the pieces
  // into the stored mode.
  applyMode(false);
  buildDialog(*s.dialog, f);
  buildControls(f);
  jokePlayer_ = std::make_unique<JokesAudioPlayer>(app(), wobbet_);
  buildIntro(*s.intro);
  wander();
  built_ = true;
  loaded = true;
}

void WobbetRoomScene::loadSounds() {
  AudioHandler& ah = *app().audioHandler;
  const auto& tracks = constants().musicFiles.racing_tracks;
  // Both ends of the range are included, hence size - 1: four tracks give an index from 0 to 3.
  // The list must not be empty.
  dayTrack_ = ah.loadSound(
      "assets/audio/racing-tracks/" +
      tracks[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(tracks.size()) - 1))]);
  nightTrack_ = ah.loadSound("assets/audio/wobbet-room-night.mp3");
  // Loads exactly five giggles, which the index range in tickle() relies on.
  for (int n = 63; n <= 67; ++n)
    giggles_.push_back(ah.loadSound("assets/audio/giggles/SAP" + std::to_string(n) + ".mp3"));
}

WobbetRoomScene::Slots WobbetRoomScene::makeSlots() {
  // Layers from the bottom, so that every piece lands at its depth.
  Slots s;
  s.wall = slot("wall");
  dayLayer_ = slot("day");
  s.tv = slot("tv");
  s.rug = slot("rug");
  s.shade = slot("shade");
  // The night layer lies above the shade but under the veil. Window, curtain and lamp move here at
  // night, so they escape the heavy shade and get only the lighter veil, while the pod and all
  // later layers are covered by neither.
  nightLayer_ = slot("night");
  s.veil = slot("veil");
  s.lights = slot("partylight");
  s.pod = slot("turvelpod");
  s.shelf = slot("bookshelf");
  s.couch = slot("couch");
  s.chair = slot("wobbetchair");
  s.turvel = slot("turvel");
  s.pet = slot("pet");
  s.fx = slot("particles");
  s.ui = slot("ui");
  s.dialog = slot("dialog");
  controls_ = slot("controls");
  s.intro = slot("intro");
  return s;
}

// Places the window first because the curtain and the pod are positioned from it, and the chair
// before the party lights, which hang over it.
WobbetRoomScene::Furniture WobbetRoomScene::buildFurniture(const Slots& s, const RoomFrame& f) {
  const float sx = f.sx, sy = f.sy, sw = f.sw, sh = f.sh, cx = f.cx, cy = f.cy;
  WobbetRoomItem* wall = makeItem(*s.wall, "wall", 0, 0);
  wall->isUnlocked = isFurnitureUnlocked("wall");
  // An item without a size keeps its scale instead of dividing by zero. A wall 2000 wide on a
  // screen 1000 wide gets an xScale of 0.5; the two axes are stretched separately.
  if (wall->itemWidth() > 0 && wall->itemHeight() > 0) {
    wall->xScale = sw / wall->itemWidth();
    wall->yScale = sh / wall->itemHeight();
  }
  wall->setPosition(sx, sy);

  // The file is passed in because the stored value of this kind is the word "day" or "night", not
  // a picture name.
  WobbetRoomItem* window =
      makeItem(*dayLayer_, "daysetting", 0.5f, 1, mode_ == "night" ? "wall_window3.jpg" : "wall_window2.jpg");
  window->isUnlocked = isFurnitureUnlocked("daysetting");
  window->setPosition(cx, 0.95f * cy);
  window->toggleMode = [this] { toggleMode(); };

  WobbetRoomItem* curtain = makeItem(*dayLayer_, "curtain", 0, 0);
  float curtainX = window->x - window->itemWidth() / 2;
  if (sw > f.vpWidth) curtainX -= 0.1f * window->itemWidth();
  // The window is anchored at its bottom edge, so taking off its scaled height gives the top,
  // where the curtain starts.
  curtain->setPosition(curtainX, window->y - window->itemHeight() * window->yScale);

  makeItem(*dayLayer_, "lamp", 0.5f, 0)->setPosition(cx, sy);
  makeItem(*s.tv, "tv", 1, 0)->setPosition(sx + sw - 0.01f * sw, 0.1f * sh);
  makeItem(*s.rug, "rug", 0.5f, 0)->setPosition(cx, 1.2f * cy);

  WobbetRoomItem* pod = makeItem(*s.pod, "turvelpod", 0, 0);
  // The pod's left edge meets the window's right edge, and its bottom rests at 80% of the screen
  // height. With a screen 600 high and a scaled pod height of 200, the top is at sy + 480 - 200 =
  // sy + 280.
  pod->setPosition(window->x + window->itemWidth() * window->xScale / 2,
                   sy + 0.8f * sh - pod->itemHeight() * pod->yScale);
  WobbetRoomItem* shelf = makeItem(*s.shelf, "bookshelf", 1, 1);
  shelf->setPosition(sx + 0.99f * sw, sy + 0.92f * sh);
  makeItem(*s.couch, "couch", 0.5f, 0)->setPosition(cx, 0.95f * cy);
  WobbetRoomItem* chair = makeItem(*s.chair, "wobbetchair", 0, 1);
  chair->addSleepingWobbet(petId_);
  chair->setPosition(sx + 10, 0.9f * sh);
  WobbetRoomItem* lights = makeItem(*s.lights, "partylight", 0.5f, 0);
  lights->setPosition(chair->x + chair->itemWidth() / 2, sy - 0.05f * lights->itemHeight());
  return {pod, chair};
}

// The awake pet and its tickle area.
void WobbetRoomScene::buildPet(eng::Group& petSlot, const RoomFrame& f) {
  auto pet = RoomWobbet::create(petId_);
  pet->setScale(1.5f);
  // Read after setScale(), and before the pet moves into its layer; the tickle area below takes
  // its place and size from the pet, so it must follow.
  pet->setPosition(f.cx, f.sh - 0.9f * pet->height());
  pet->name = "wobbetRoom.wobbet";
  wobbet_ = petSlot.insert(std::move(pet));
  auto* tickleArea = petSlot.add<eng::Rect>(0.5f * wobbet_->width(), 0.75f * wobbet_->height());
  tickleArea->anchorX = 0.5f;
  tickleArea->anchorY = 0;
  tickleArea->setPosition(wobbet_->x, 0.9f * wobbet_->y);
  // The rectangle isn't drawn, so hit testing is switched on explicitly to let it still receive
  // touches.
  tickleArea->isVisible = false;
  tickleArea->isHitTestable = true;
  tickleArea->name = "wobbetRoom.tickleArea";
  tickleArea->addTouchListener([this](eng::TouchEvent& ev) {
    if (ev.phase == eng::TouchPhase::Began) tickle();
    return true;
  });
}

void WobbetRoomScene::buildFlyingTurvel(eng::Group& turvelSlot, const RoomFrame& f) {
  const auto idle = eng::SpriteSequence::run("idle", 1, 40, 900);
  const auto fly = eng::SpriteSequence::run("fly", 1, 40, 500);
  auto t = AnimatedSprite::create({fillTemplate(constants().docPath.turvelSprites.idle, turvelId_)},
                                  {{258, 258, 40}}, {idle, fly});
  t->setPosition(f.cx, f.cy);
  t->name = "wobbetRoom.turvel";
  // Ownership is kept apart from visibility, because night hides an owned Turvel and day has to
  // know whether to bring it back.
  turvelEnabled_ = isFurnitureUnlocked("turvel");
  t->isVisible = turvelEnabled_;
  turvel_ = turvelSlot.insert(std::move(t));
  turvel_->animPlay("idle");
}

// Night: the shade over the wall, television and rug; the veil over the
// window, curtain and lamp.
void WobbetRoomScene::buildNightOverlays(eng::Group& shadeSlot, eng::Group& veilSlot, const RoomFrame& f) {
  const std::string roomDir = constants().assetsDir.wobbet_room;
  if (auto shade = eng::Image::load(app().resourcePath(roomDir + "overlays/bg_overlay.png"))) {
    shade->anchorX = shade->anchorY = 0;
    shade->setPosition(f.sx, f.sy);
    shade->setWidth(f.sw);
    shade->setHeight(f.sh);
    shade->alpha = 0.85f;
    nightShade_ = shadeSlot.insert(std::move(shade));
  } else {
    // An empty group stands in when the picture can't be loaded, so nightShade_ is never null and
    // applyMode() can set it without a test.
    nightShade_ = shadeSlot.add<eng::Group>();
  }
  nightShade_->name = "wobbetRoom.nightShade";
  auto* veil = veilSlot.add<eng::Rect>(f.sw, f.sh);
  veil->anchorX = veil->anchorY = 0;
  veil->setPosition(f.sx, f.sy);
  veil->setFillColor(eng::Color::rgb(0, 0, 0));
  veil->alpha = 0.4f;
  // Starts hidden; applyMode(), called later in build(), sets the veil and the shade together from
  // the mode.
  veil->isVisible = false;
  veil->name = "wobbetRoom.nightVeil";
  nightVeil_ = veil;
}

// The sleeping Turvel lies in its pod, masked to the pod's opening.
void WobbetRoomScene::buildSleepingTurvel(WobbetRoomItem& pod) {
  const Constants& c = constants();
  auto s = AnimatedSprite::create({fillTemplate(c.docPath.turvelSprites.sleeping, turvelId_)},
                                  {{258, 258, 60}}, {eng::SpriteSequence::run("idle", 1, 60, 1200)});
  // Frames are 258 wide, so this makes the Turvel 1.8 times the pod's unscaled width: a pod 129
  // wide gives 1.8 * 129 / 258 = 0.9.
  s->setScale(1.8f * pod.itemWidth() / 258);
  s->setMask(app().resourcePath(c.assetsDir.wobbet_room + "turvel_pod_mask.png"));
  s->name = "wobbetRoom.sleepingTurvel";
  s->animPlay("idle");
  pod.addSleepingTurvel(std::move(s));
}

// Bubbles over the pod, zees over the chair.
void WobbetRoomScene::buildEffects(eng::Group& fxSlot, const Furniture& room) {
  const WobbetRoomItem &pod = *room.pod, &chair = *room.chair;
  ParticleEffect bubbles("bubbles.json");
  auto b = bubbles.createEmitter({{"maxParticles", 10}, {"speed", 30}, {"particleLifespan", 1.2}});
  b->setPosition(pod.x + 0.3f * pod.itemWidth(), pod.y + pod.itemHeight() / 2);
  b->name = "wobbetRoom.bubbles";
  bubbles_ = fxSlot.insert(std::move(b));
  // The zees reuse the bubble effect with another texture and at most three particles. Both
  // emitters have a position of their own, computed once, so moving the pod or chair later would
  // leave them behind.
  auto z = bubbles.createEmitter(
      {{"textureFileName", constants().assetsDir.particles + "z.png"}, {"maxParticles", 3}});
  z->setPosition(chair.x + 0.7f * chair.itemWidth() * chair.xScale,
                 chair.y - 0.9f * chair.itemHeight() * chair.yScale);
  z->name = "wobbetRoom.zees";
  zees_ = fxSlot.insert(std::move(z));
}

void WobbetRoomScene::buildTitleAndBack(eng::Group& uiSlot, const RoomFrame& f) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  eng::TextStyle ts;
  ts.font = e.resourcePath(c.fonts.BPReplayBold);
  ts.fontSize = 35;
  ts.align = eng::TextAlign::Center;
  auto* title = uiSlot.add<eng::Text>(displayName_, ts);
  title->anchorY = 1;
  title->setPosition(f.cx, f.sy + f.sh);
  title->name = "wobbetRoom.name";

  MenuButton::Options bo;
  // The token is taken when the button is made; a click that arrives after the scene has ended
  // does nothing.
  bo.clickCB = [this, alive = token()] {
    if (!alive.expired()) goBack();
  };
  bo.btnOptions.defaultFile = e.resourcePath(c.assetsDir.general + "back.png");
  if (auto back = MenuButton::create(bo)) {
    back->xScale = -1;  // points out of the room, on the right
    back->setPosition(f.sx + f.sw - 10, f.sy + 10);
    back->name = "wobbetRoom.back";
    uiSlot.insert(std::move(back));
  }
}

// The rewards dialog, with a flag for each piece of furniture owned.
void WobbetRoomScene::buildDialog(eng::Group& dialogSlot, const RoomFrame& f) {
  // The dialog has its own names for some kinds, such as "bookcase" for "bookshelf" and "night"
  // for "daysetting". The keys must stay the dialog's and the arguments the room's.
  std::map<std::string, bool> flags = {{"bookcase", isFurnitureUnlocked("bookshelf")},
                                       {"chair", isFurnitureUnlocked("wobbetchair")},
                                       {"couch", isFurnitureUnlocked("couch")},
                                       {"curtains", isFurnitureUnlocked("curtain")},
                                       {"turvel", isFurnitureUnlocked("turvel")},
                                       {"turvelpod", isFurnitureUnlocked("turvelpod")},
                                       {"lamp", isFurnitureUnlocked("lamp")},
                                       {"lights", isFurnitureUnlocked("partylight")},
                                       {"night", isFurnitureUnlocked("daysetting")},
                                       {"rug", isFurnitureUnlocked("rug")},
                                       {"tv", isFurnitureUnlocked("tv")},
                                       {"walls", isFurnitureUnlocked("wall")}};
  dialog_ = dialogSlot.insert(std::make_unique<WobbetRoomIconsDialog>(flags));
  dialog_->setPosition(f.cx, f.cy);
  dialog_->orgY = f.cy;
  dialog_->alpha = 0;
  // Closing by the button bypasses tapGift(), so its state is reset here. A hop may be under way:
  // both are cancelled, the flag that its end would have cleared is cleared by hand, and the
  // pictures return to their resting heights.
  dialog_->onClosedByButton = [this] {
    giftOpen_ = false;
    giftHopping_ = false;
    eng::engine().transitions().cancel(giftClosed_);
    eng::engine().transitions().cancel(giftOpened_);
    giftClosed_->y = giftClosedY_;
    giftOpened_->y = giftOpenedY_;
  };
}

// The gift and the joke icon, hidden until the intro ends.
void WobbetRoomScene::buildControls(const RoomFrame& f) {
  const float sx = f.sx, sy = f.sy, sw = f.sw, sh = f.sh;
  const std::string roomDir = constants().assetsDir.wobbet_room;
  // A missing picture becomes a plain 100 by 100 rectangle, so the pointers kept from here are
  // never null and the control can still be tapped. controls_ owns the result.
  auto picture = [&](const std::string& file) -> eng::DisplayObject* {
    if (auto img = eng::Image::load(app().resourcePath(roomDir + file)))
      return controls_->insert(std::move(img));
    return controls_->add<eng::Rect>(100, 100);
  };
  giftClosed_ = picture("gift_closed.png");
  giftOpened_ = picture("gift_opened.png");
  for (auto* g : {giftClosed_, giftOpened_}) g->setPosition(sx + 0.12f * sh, sy + 0.88f * sh);
  giftClosed_->name = "wobbetRoom.giftClosed";
  giftOpened_->name = "wobbetRoom.giftOpened";
  giftOpened_->isVisible = false;
  // Taken before any hop can start, as later y values may be those of a hop in progress.
  giftClosedY_ = giftClosed_->y;
  giftOpenedY_ = giftOpened_->y;
  dialog_->giftClosed = giftClosed_;
  dialog_->giftOpened = giftOpened_;
  for (auto* g : {giftClosed_, giftOpened_})
    g->addTouchListener([this](eng::TouchEvent& ev) {
      if (ev.phase == eng::TouchPhase::Began) tapGift();
      return true;
    });
  jokeIcon_ = picture("joke_icon.png");
  jokeIconDis_ = picture("joke_icon-dis.png");
  const float giftH = giftClosed_->height() * giftClosed_->yScale;
  for (auto* j : {jokeIcon_, jokeIconDis_}) {
    // Gives both joke icons the gift's height: with a gift 120 high and an icon 240 high the scale
    // is 0.5. A picture of zero height is left unscaled.
    if (j->height() > 0) j->setScale(giftH / j->height());
    j->anchorX = j->anchorY = 1;
    j->setPosition(sx + sw - 0.05f * sh, sy + sh - 0.05f * sh);
  }
  jokeIcon_->name = "wobbetRoom.jokeIcon";
  jokeIconDis_->name = "wobbetRoom.jokeIconDisabled";
  jokeIconDis_->isVisible = false;
  jokeIcon_->addTouchListener([this](eng::TouchEvent& ev) {
    if (ev.phase == eng::TouchPhase::Began) tapJoke();
    return true;
  });
  jokeIconDis_->addTouchListener([](eng::TouchEvent&) { return true; });
  controls_->isVisible = false;
}

void WobbetRoomScene::buildIntro(eng::Group& introSlot) {
  WobbetRoomSceneElems elems;
  // Every kind named here must have been made by buildFurniture(), since looking up an absent one
  // in the map would add a null pointer to the list.
  for (const char* k : {"curtain", "lamp", "tv", "rug", "turvelpod", "bookshelf", "couch", "wobbetchair"})
    elems.furniture.push_back(room_[k]);
  elems.furniture.push_back(turvel_);
  elems.furniture.push_back(room_["partylight"]);
  elems.itemsForWobbet = itemsForWobbet_;
  elems.wobbet = wobbet_;
  intro_ = std::make_unique<WobbetRoomIntroducer>(app(), petId_, elems, introSlot,
                                                  [this](eng::DisplayObject* piece) {
                                                    // The Turvel isn't in room_, so it is tested by
                                                    // itself, and it may appear only by day. Other
                                                    // pieces are matched by pointer, and one that isn't
                                                    // found is refused.
                                                    if (piece == turvel_)
                                                      return turvelEnabled_ && mode_ == "day";
                                                    for (const auto& [kind, item] : room_)
                                                      if (item == piece) return isFurnitureUnlocked(kind);
                                                    return false;
                                                  });
}

// Brings every piece in line with mode_, and may be called again for the same mode. It sets each
// state outright instead of flipping it, so nothing depends on what was shown before.
void WobbetRoomScene::applyMode(bool touchMusic) {
  const bool night = mode_ == "night";
  eng::Transitions& t = eng::engine().transitions();
  eng::Group* layer = night ? nightLayer_ : dayLayer_;
  // Moves the three pieces out of the other mode's layer, which places them above or below the
  // night shade.
  for (const char* k : {"daysetting", "curtain", "lamp"}) layer->insert(room_[k]);
  room_["daysetting"]->changeTo(night ? "wall_window3.jpg" : "wall_window2.jpg");
  for (const char* k : {"curtain", "wobbetchair", "couch", "turvelpod"}) room_[k]->showOverlay(night);
  room_["wobbetchair"]->showSleepingWobbet(night);
  room_["turvelpod"]->showSleepingTurvel(night);
  if (night) {
    bubbles_->start();
    zees_->start();
  } else {
    bubbles_->stop();
    zees_->stop();
  }
  nightShade_->isVisible = night;
  nightVeil_->isVisible = night;
  turvel_->isVisible = !night && turvelEnabled_;
  wobbet_->isVisible = !night;
  WobbetRoomItem* lights = room_["partylight"];
  // The old swing is cancelled and the lights set straight first; otherwise a second call at night
  // would leave two swings on them, and day could leave them tilted.
  if (swing_) t.cancel(swing_);
  swing_ = 0;
  lights->rotation = 0;
  if (night)
    swing_ =
        t.repeatForever(lights, {eng::TransitionParams().rotation(5).ms(700).ease(eng::easing::inOutQuad),
                                 eng::TransitionParams().rotation(-5).ms(700).ease(eng::easing::inOutQuad)});
  if (!touchMusic) return;
  // Restarting is what switches between the day and night tracks. Before the intro has ended
  // nothing has started, so only the look changes. The flag stays set after the music has faded
  // out, so a later switch makes it sound again.
  if (musicStarted_) {
    eng::engine().audio().stop(musicChannel);
    startMusic();
  }
  // A joke leaves the pet to the joke player.
  const bool joking = jokePlayer_ && jokePlayer_->playing();
  // Ends a giggle and returns the pet to idle, since at night it is hidden.
  if (gigglePlayed_ && !joking) {
    if (giggleChannel_) eng::engine().audio().stop(giggleChannel_);
    giggleChannel_ = 0;
    wobbet_->stopGiggling = false;
    wobbet_->animPlay("idle");
  }
}

void WobbetRoomScene::toggleMode() {
  mode_ = mode_ == "day" ? "night" : "day";
  applyMode(true);
}

void WobbetRoomScene::startMusic() {
  eng::Audio& a = eng::engine().audio();
  musicStarted_ = true;
  eng::PlayOptions po;
  po.channel = musicChannel;
  po.loops = 2;
  // A fade may have left the channel silent; a joke keeps it at half.
  a.setVolume(jokePlayer_ && jokePlayer_->playing() ? 0.5f : 1.f, musicChannel);
  a.play(mode_ == "night" ? nightTrack_ : dayTrack_, po);
}

// Loops by calling itself: idle for 1 to 3 s, fly for 1 s, then again. Hiding the Turvel at night
// doesn't stop the loop; only the scene's end does.
void WobbetRoomScene::wander() {
  if (ending_ || !turvel_) return;
  turvel_->animPlay("idle");
  const double wait = 1000.0 * app().rng().range(1, 3);
  after(
      wait, [this] {
        if (ending_) return;
        eng::Random& rnd = app().rng();
        const auto& sc = constants().viewDefs.screen;
        const double w = turvel_->width() * turvel_->xScale, h = turvel_->height() * turvel_->yScale;
        // Drops the fractions and orders the limits, since a large Turvel on a small screen can
        // push the lower one past the upper. Limits of 300.7 and 250.2 give a whole number from
        // 250 to 300.
        const auto pick = [&rnd](double lo, double hi) {
          const int64_t a = static_cast<int64_t>(lo), b = static_cast<int64_t>(hi);
          return static_cast<float>(rnd.range(std::min(a, b), std::max(a, b)));
        };
        const float x = pick(sc.originX + w / 4, sc.width - w);
        const float y = pick(sc.originY + h / 4, 0.9 * sc.height - h / 4);
        turvel_->animPlay("fly");
        eng::engine().transitions().to(turvel_, eng::TransitionParams()
                                                    .x(x)
                                                    .y(y)
                                                    .ms(1000)
                                                    .ease(eng::easing::outInQuad)
                                                    .then([this, alive = token()] {
                                                      if (!alive.expired()) wander();
                                                    }));
      });
}

void WobbetRoomScene::tickle() {
  // The icon is hidden while a joke is told, so its visibility also serves as the test that no
  // joke is running.
  if (!jokeIcon_->isVisible || !wobbet_->idling()) return;
  eng::Audio& a = eng::engine().audio();
  // Only one giggle channel is remembered, so the former sound is stopped before its number is
  // overwritten.
  if (gigglePlayed_) {
    if (giggleChannel_) a.stop(giggleChannel_);
    giggleChannel_ = 0;
    wobbet_->animPlay("idle");
  }
  wobbet_->giggle();
  wobbet_->stopGiggling = false;
  gigglePlayed_ = true;
  const eng::Sound& s = giggles_[static_cast<size_t>(app().rng().range(0, 4))];
  // A giggle that cannot play ends at once, so the pet finishes its pass.
  if (!a.isValid(s)) {
    wobbet_->stopGiggling = true;
    return;
  }
  eng::PlayOptions po;
  const eng::LifeToken alive = token();
  po.onComplete = [this, alive](bool completed) {
    if (alive.expired()) return;
    giggleChannel_ = 0;
    // Only a giggle that played to its end tells the pet to finish. When one is cut short by
    // applyMode() or by another tickle, that code sets the pet to idle itself.
    if (completed) wobbet_->stopGiggling = true;
  };
  giggleChannel_ = a.play(s, po);
  // Without a channel no sound started, so the pet is told to finish here instead of waiting for a
  // completion.
  if (!giggleChannel_) wobbet_->stopGiggling = true;
}

void WobbetRoomScene::tapGift() {
  if (giftHopping_) return;
  giftHopping_ = true;
  eng::Transitions& t = eng::engine().transitions();
  const eng::LifeToken alive = token();
  eng::DisplayObject* from = giftOpen_ ? giftOpened_ : giftClosed_;
  eng::DisplayObject* to = giftOpen_ ? giftClosed_ : giftOpened_;
  // Pictures and heights are chosen before giftOpen_ flips below, and the callback keeps copies of
  // them, so the hop ends on the pictures it began with.
  const float fromY = giftOpen_ ? giftOpenedY_ : giftClosedY_, toY = giftOpen_ ? giftClosedY_ : giftOpenedY_;
  // With both resting at 500, the old picture rises to 485 in 200 ms, then is hidden and put back
  // at 500. The new one waits at 485, starts down at 180 ms, becomes visible at 200 ms and lands
  // at 280 ms. Taps count again from 200 ms.
  t.to(from, eng::TransitionParams().y(fromY - 15).ms(200).ease(eng::easing::outQuad).then([=, this] {
    if (alive.expired()) return;
    from->y = fromY;
    from->isVisible = false;
    to->isVisible = true;
    giftHopping_ = false;
  }));
  to->y = toY - 15;
  t.to(to, eng::TransitionParams().y(toY).ms(100).after(180));
  giftOpen_ = !giftOpen_;
  if (giftOpen_)
    dialog_->show();
  else
    dialog_->hide();
}

void WobbetRoomScene::tapJoke() {
  // One joke at a time, and never over a giggle: the pet must be idle and the active icon showing.
  if (!jokeIcon_->isVisible || !wobbet_->idling()) return;
  eng::engine().audio().fade(musicChannel, 1000, 0.5f);
  jokeIcon_->isVisible = false;
  jokeIconDis_->isVisible = true;
  wobbet_->animPlay("speaking");
  const int joke = jokes_[jokePtr_];
  // Wraps round after the last: with nine jokes, index 8 is followed by 0.
  jokePtr_ = (jokePtr_ + 1) % jokes_.size();
  const eng::LifeToken alive = token();
  JokesAudioPlayer::Options o;
  o.onComplete = [this, alive] {
    if (!alive.expired()) jokeOver();
  };
  // A joke cut short gives the child the icon and the music back.
  o.onStopped = o.onComplete;
  jokePlayer_->play(joke, o);
}

void WobbetRoomScene::jokeOver() {
  eng::Audio& a = eng::engine().audio();
  // A running track is faded back up; when nothing plays, the volume is set directly so that the
  // channel isn't left at half.
  if (a.isPlaying(musicChannel))
    a.fade(musicChannel, 1000, 1);
  else
    a.setVolume(1, musicChannel);
  // Showing the icon again also reopens tickle() and tapJoke(), which both test it.
  jokeIcon_->isVisible = true;
  jokeIconDis_->isVisible = false;
}

void WobbetRoomScene::show(eng::Phase p) {
  if (p != eng::Phase::Did) return;
  // Set up before the built_ test, so the back key works even when the room couldn't be built.
  backKey_.leaveOnRelease(app(), [this] { goBack(); });
  if (!built_) return;
  after(introDelayMs, [this] {
    intro_->run([this, alive = token()] {
      if (alive.expired() || ending_) return;
      controls_->isVisible = true;
      startMusic();
      // Timed from the first start of the music, not from the track now playing. After a mode
      // switch at 40 s the new track plays for 10 s, then fades out between 50 and 55 s.
      after(musicFadeAfterMs, [this] { eng::engine().audio().fadeOut(musicChannel, musicFadeMs); });
    });
  });
}

void WobbetRoomScene::goBack() {
  // The button and the back key both end here, and a second call must not ask for another scene
  // change.
  if (leaving_) return;
  leaving_ = true;
  backKey_.stop();
  app().sceneManager->gotoScene("scenes.mainMenu", thisScene);
}

void WobbetRoomScene::destroy() {
  // Set first, so that a pending wander step or intro callback that still runs finds the scene
  // ending and does nothing.
  ending_ = true;
  backKey_.stop();
  // The app may be shutting down, its state store already gone.
  if (app().persistentData) app().persistentData->clear(state::wobbetRoom);
  eng::Engine& e = eng::engine();
  if (!built_) return;
  e.audio().stop(musicChannel);
  if (giggleChannel_) e.audio().stop(giggleChannel_);
  giggleChannel_ = 0;
  if (swing_) e.transitions().cancel(swing_);
  if (intro_) intro_->stop();
  // Done after the stop: a joke or a fade may have left the channel below full volume, and the
  // next sound on it would inherit that.
  e.audio().setVolume(1, musicChannel);
  if (jokePlayer_) jokePlayer_->destroy();
}

}  // namespace

std::unique_ptr<eng::Scene> makeWobbetRoomScene() { return std::make_unique<WobbetRoomScene>(); }
