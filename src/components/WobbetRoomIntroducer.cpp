/*
 * Introduces a pet's room with three spoken clips, played one after the other while the pet talks.
 * During the third a bell rings and the hidden furniture pops in piece by piece with a burst of
 * stars. Control moves through clip, timer and transition callbacks, which check done_ or popping_
 * before going on. The normal end is finish, which settles the furniture and calls back; stop,
 * also used by the destructor, breaks off without calling back.
 */
#include "components/WobbetRoomIntroducer.h"

#include "base/constants.h"
#include "classes/AudioHandler.h"
#include "components/ParticleEffect.h"
#include "components/RoomWobbet.h"
#include "components/WobbetRoomItem.h"
#include "engine/Engine.h"

namespace {
constexpr double pauseMs = 500, bellMs = 400, popMs = 200, fadeMs = 1000;

// Replaces the first match only, and returns the text unchanged when there is none: "WOBBET12"
// becomes "ROOM12".
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  if (auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}
}  // namespace

// With 5 items only WOBBET29 still gets the introduction; with 4 or fewer any pet does.
bool WobbetRoomIntroducer::runsFor(const std::string& petId, int itemsForWobbet) {
  return itemsForWobbet <= (petId == "WOBBET29" ? 5 : 4);
}

WobbetRoomIntroducer::WobbetRoomIntroducer(AppContext& app, const std::string& petId,
                                           const WobbetRoomSceneElems& elems, eng::Group& effects,
                                           std::function<bool(eng::DisplayObject*)> restVisible)
    : app_(app), wobbet_(elems.wobbet), restVisible_(std::move(restVisible)) {
  runs = runsFor(petId, elems.itemsForWobbet);
  clips = {replaced(petId, "WOBBET", "ROOM"), "SAP54", "SAP62"};
  // Only pieces hidden at this moment take part. Emitters are added in the same order below, so
  // emitters[i] belongs to furniture[i].
  for (eng::DisplayObject* piece : elems.furniture)
    if (piece && !piece->isVisible) furniture.push_back(piece);
  if (!runs) return;
  ParticleEffect stars("star.json");
  for (eng::DisplayObject* piece : furniture) {
    auto em = stars.createEmitter({{"duration", 0.2}});
    float x = piece->x, y = piece->y;
    if (auto* item = dynamic_cast<WobbetRoomItem*>(piece)) {
      // Moves the stars from the anchor to the item's middle: with anchor 0, width 80 and scale 1,
      // x grows by 40; with anchor 0.5 it stays.
      x += (0.5f - item->anchorXOf()) * item->itemWidth() * item->xScale;
      y += (0.5f - item->anchorYOf()) * item->itemHeight() * item->yScale;
    }
    em->setPosition(x, y);
    em->name = "wobbetRoom.introStars";
    emitters.push_back(effects.insert(std::move(em)));
  }
}

WobbetRoomIntroducer::~WobbetRoomIntroducer() { stop(); }

void WobbetRoomIntroducer::run(std::function<void()> callback) {
  if (!runs) {
    if (callback) callback();
    return;
  }
  callback_ = std::move(callback);
  step(0);
}

void WobbetRoomIntroducer::step(size_t k) {
  eng::Engine& e = eng::engine();
  const eng::LifeToken alive = life_.token();
  const std::string docs = e.documentsPath("");
  eng::Sound clip =
      app_.audioHandler->loadSound(fillTemplate(constants().docPath.speechAudio, clips[k]), docs);
  if (wobbet_) wobbet_->talk();
  // Shared by the normal end of a clip and by clips that cannot play. The check of done_ is
  // repeated after the pause, since the introduction can be stopped during it.
  auto ended = [this, alive, k] {
    if (alive.expired() || done_) return;
    channel_ = 0;
    if (wobbet_) wobbet_->idle();
    after(pauseMs, [this, k] {
      if (done_) return;
      if (k + 1 < clips.size()) return step(k + 1);
      finish();
    });
  };
  // The bell and the furniture run alongside the last clip, not after it, so finish may come while
  // pieces are still popping in.
  if (k == 2) {
    after(bellMs, [this] {
      if (done_) return;
      eng::engine().audio().play(app_.audioHandler->loadSound("assets/audio/magic-bell-sfx.mp3"));
      popping_ = true;
      popIn(0);
    });
  }
  // A clip that is missing or cannot play counts as ended at once, so the
  // room always reaches its controls and music.
  if (!e.audio().isValid(clip)) {
    after(0, ended);
    return;
  }
  eng::PlayOptions po;
  po.onComplete = [ended](bool completed) {
    // A clip that is cut off does not lead on to the next step.
    if (completed) ended();
  };
  channel_ = e.audio().play(clip, po);
  if (!channel_) after(0, ended);
}

// Pieces come strictly in turn, as the next starts from the end of the last one's transition: five
// take about 5 * 200 = 1000 ms. Clearing popping_ breaks the chain.
void WobbetRoomIntroducer::popIn(size_t i) {
  if (!popping_ || i >= furniture.size()) return;
  eng::DisplayObject* piece = furniture[i];
  const float restY = piece->y;
  piece->alpha = 0.001f;
  piece->isVisible = true;
  piece->y = restY - 20;
  const eng::LifeToken alive = life_.token();
  // The id is kept so that finish and stop can cancel these transitions without touching others on
  // the same pieces.
  own_.push_back(eng::engine().transitions().to(
      piece, eng::TransitionParams().y(restY).alpha(1).ms(popMs).then([this, alive, i] {
        if (alive.expired() || !popping_) return;
        if (i < emitters.size()) emitters[i]->start();
        popIn(i + 1);
      })));
}

void WobbetRoomIntroducer::finish() {
  done_ = true;
  popping_ = false;
  eng::Transitions& t = eng::engine().transitions();
  // Only the intro's own: the flying Turvel keeps its wander.
  for (eng::TransitionId id : own_) t.cancel(id);
  own_.clear();
  for (eng::DisplayObject* piece : furniture) {
    // Pieces that belong in the room at rest come to full alpha in 200 ms. Others that were shown
    // fade out over 1000 ms, and those never shown stay hidden.
    const bool stays = restVisible_ && restVisible_(piece);
    if (!piece->isVisible && !stays) {
      piece->alpha = 1;  // never popped in
      continue;
    }
    piece->isVisible = true;
    if (stays) {
      t.to(piece, eng::TransitionParams().alpha(1).ms(popMs));
      continue;
    }
    const eng::LifeToken pieceAlive = piece->token(), alive = life_.token();
    // These fades are not in own_, so they outlive stop and even this object; hence one token for
    // the piece and one for the introducer. The alpha returns to 1 so that the piece is opaque
    // when shown later, and restVisible_ is asked again because its answer may have changed during
    // the fade.
    t.to(piece, eng::TransitionParams().alpha(0.001f).ms(fadeMs).then([piece, pieceAlive, alive, this] {
      if (pieceAlive.expired()) return;
      piece->alpha = 1;
      piece->isVisible = !alive.expired() && restVisible_ && restVisible_(piece);
    }));
  }
  // Moved out first so that it runs once; no member is touched after the call.
  auto cb = std::move(callback_);
  callback_ = nullptr;
  if (cb) cb();
}

void WobbetRoomIntroducer::stop() {
  // Set before the channel is stopped, so a late end of the clip or a timer finds the introduction
  // over. Repeated calls do no harm, as the ids, the channel and the callback are cleared.
  done_ = true;
  popping_ = false;
  eng::Engine& e = eng::engine();
  cancelTimers();
  for (eng::TransitionId id : own_) e.transitions().cancel(id);
  own_.clear();
  if (channel_) e.audio().stop(channel_);
  channel_ = 0;
  callback_ = nullptr;
}
