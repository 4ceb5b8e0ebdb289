#pragma once
// The pet room's intro on the first visits: the pet speaks three clips, and
// during the last the pieces still to be earned pop into the room with a bell
// and a burst of stars, then fade away again.
#include <functional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"
#include "engine/Transitions.h"

namespace eng {
class DisplayObject;
class Emitter;
class Group;
}  // namespace eng
class RoomWobbet;

// What the room hands its intro.
struct WobbetRoomSceneElems {
  std::vector<eng::DisplayObject*> furniture;  // the ten hideable pieces
  int itemsForWobbet = 0;                      // owned rows of this pet, its own included
  RoomWobbet* wobbet = nullptr;
};

class WobbetRoomIntroducer : public eng::TimerOwner {
 public:
  // `restVisible` tells, at the intro's end, whether a revealed piece shows
  // in the room as it is then (owned, and for the flying Turvel by day).
  WobbetRoomIntroducer(AppContext& app, const std::string& petId, const WobbetRoomSceneElems& elems,
                       eng::Group& effects, std::function<bool(eng::DisplayObject*)> restVisible);
  ~WobbetRoomIntroducer();

  // Whether a room with that many owned rows of the pet opens with the intro.
  static bool runsFor(const std::string& petId, int itemsForWobbet);

  void run(std::function<void()> callback);
  void stop();
  eng::LifeToken token() const override { return life_.token(); }

  bool runs = false;
  std::vector<eng::DisplayObject*> furniture;  // the pieces to reveal
  std::vector<eng::Emitter*> emitters;
  std::vector<std::string> clips;  // speech codes, in order

 private:
  void step(size_t k);
  void popIn(size_t i);
  void finish();
  AppContext& app_;
  RoomWobbet* wobbet_;
  std::function<bool(eng::DisplayObject*)> restVisible_;
  std::function<void()> callback_;
  int channel_ = 0;
  std::vector<eng::TransitionId> own_;
  bool popping_ = false;
  bool done_ = false;
  eng::Lifetime life_;
};
