#pragma once
// The challenge progress board: twelve blips for the day's two rounds of six
// challenges, each round ending in its reward at places 6 and 12. The live
// board shows how far the child is; the demonstration board of the main-menu
// tour lights its blips one after another.
#include <array>
#include <memory>
#include <string>

#include "base/AppContext.h"
#include "engine/Display.h"
#include "engine/Timers.h"

class ChallengeProgressIndicator : public eng::Group {
 public:
  static constexpr int places = 12;
  // Where each place's blip stands, in the board picture's own units.
  static eng::Vec2 placePoint(int place);
  static bool isRewardPlace(int place) { return place == places / 2 || place == places; }

  // The live board for the next challenge's place (`pendingIndex`, 1-based, from
  // getPendingChallengeIndex) and whether a pet reward item is pending
  // (nextWobbetItem gives one). Both are read once by the caller; the board
  // does not follow later changes.
  static std::unique_ptr<ChallengeProgressIndicator> create(int pendingIndex, bool petItemPending);
  // The live board of the current child's challenge list (getPendingChallengeIndex
  // and nextWobbetItem of the autopilot service, read now).
  static std::unique_ptr<ChallengeProgressIndicator> create(AppContext& app);
  // The demonstration board (reads nothing).
  static std::unique_ptr<ChallengeProgressIndicator> tutorialView();

  // Demonstration board: place i lights up i x 300 ms after the call.
  void animate();
  // Stops every turning burst (callers end it before they go).
  void endAnimate();

  // What a place shows, for tests and the tour.
  struct Place {
    eng::Image* blip = nullptr;   // the coloured (or, on the live board, grey) picture
    eng::Image* grey = nullptr;   // demonstration board: the grey picture over a hidden blip
    eng::Image* burst = nullptr;  // the turning burst under the blip, when the place has one
  };
  const Place& place(int i) const { return places_.at(i - 1); }
  bool isTutorial() const { return tutorial_; }

  ChallengeProgressIndicator() = default;

 private:
  static std::string picture(const std::string& file);
  // The board picture with the layers for bursts and blips, before any place is drawn.
  static std::unique_ptr<ChallengeProgressIndicator> emptyBoard(const std::string& name);
  eng::Image* addPicture(eng::Group& layer, const std::string& file, int place);
  void addRewardGamePicture(int place);
  eng::Image* addBurst(int place);
  void turn(eng::Image* burst);

  std::array<Place, places> places_{};
  eng::Group* bursts_ = nullptr;  // the layer under the blips
  eng::Group* blips_ = nullptr;
  bool tutorial_ = false;
  bool turning_ = true;
};
