#pragma once
// The one door through which every activity starts and every finished
// activity leaves: the access check, the free edition's interstitial rule,
// the record of the chosen activity in the run-time store, routing by course
// and template, the next challenge, the pet reward and the result screen.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classes/AdService.h"
#include "classes/AutopilotService.h"
#include "base/PersistentData.h"

struct DataLinks;
class Loader;
class OfflinePacks;

class ActivityService {
 public:
  // Scene changes go through the global scene changer.
  ActivityService(DataLinks& links, AutopilotService& autopilot, Loader* loader = nullptr,
                  OfflinePacks* packs = nullptr);

  // The ad service's settings in use (its interstitial rule); nothing set or
  // nothing given: the defaults.
  std::function<const AdServeConfig*()> adServeConfig;

  // false when the content cannot be reached; true otherwise.
  bool goToActivity(const ActivityPtr& descriptor, const std::string& sceneToRemove);
  // `extra` fields are copied into the challenge's descriptor first (names as
  // in `toRecord`). false also when there is nothing to start.
  bool goToNextChallenge(const std::string& sceneToRemove, const std::shared_ptr<PlainRecord>& extra = nullptr);
  bool checkCanAccessContent(const std::string& sceneToRemove);
  bool showChallengeResult(const std::string& sceneToRemove);
  void cancelBGDownloads();

  // The scene a descriptor is played in; nothing for a template letter or a
  // course without a scene.
  std::optional<std::string> sceneFor(const Activity& a);

  // A descriptor as a plain record of the run-time store (column names,
  // "gameOverride" and "Item"), and back; how `activityOptions` of
  // `interstitialAd` holds the activity parked behind an ad.
  static std::shared_ptr<PlainRecord> toRecord(const Activity& a);
  static ActivityPtr fromRecord(const PlainRecord& r);
  // Copies every field the record holds into the descriptor.
  static void applyFields(Activity& a, const PlainRecord& r);

 private:
  bool tracingExists(const std::string& categoryCode);
  void fillSelection(StateKey key, const Activity& a, bool withTemplate);

  DataLinks& links_;
  AutopilotService& autopilot_;
  Loader* loader_;
  OfflinePacks* packs_;
};
