#pragma once
// The learning path: the round of challenges for the current child (a reward
// last, two rounds make the day's twelve steps), the weighted choice of a game
// by mastery, the generators that fill a new round and the background
// prefetch of its content. The list lives in memory only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AppContext.h"
#include "classes/records.h"

namespace eng {
class Random;
class WallClock;
}  // namespace eng
class Loader;

// An activity descriptor: a Category row with what the app adds to it. A
// descriptor taken from the challenge list is the list's own record, so the
// list is a list of shared records.
struct Activity {
  Category category;
  std::optional<int64_t> gameOverride;
  std::optional<Inventory> item;  // a pet reward's item
};
using ActivityPtr = std::shared_ptr<Activity>;
using ActivityList = std::vector<ActivityPtr>;

class AutopilotService : public LearningPathHooks {
 public:
  // The 21 codes offered to a new child, in order.
  static const std::vector<std::string>& firstChallengeCodes();
  struct SubjectChance {
    std::string subject, type;
    int chance;
  };
  // The online generator's base chances, in draw order (they sum to 96).
  static const std::vector<SubjectChance>& subjectChances();
  // A build's own copy of the table under the child's learning settings:
  // Frequency 0 takes a row out, 1 leaves a quarter (rounded up), 2 the base.
  static std::vector<SubjectChance> chancesWith(const std::vector<LearningSetting>& settings);
  // The row a draw r (1 to the total) lands on: rows in order, adding up
  // their chances, the first whose sum reaches r; rows at 0 are never taken.
  static size_t rowForDraw(const std::vector<SubjectChance>& chances, int64_t r);
  // A build gives up after this many draws that fill no place, whatever is left.
  static constexpr int maxDrawsPerBuild = 2000;

  // `loader` may be nothing (no prefetch); the random source and the wall
  // clock are the engine's in the app and the test's own in tests.
  AutopilotService(AppContext& links, Loader* loader, eng::Random& random, eng::WallClock& clock);
  ~AutopilotService() override;
  AutopilotService(const AutopilotService&) = delete;
  AutopilotService& operator=(const AutopilotService&) = delete;

  // The list, built when it is empty or connectivity changed since the last build.
  const ActivityList& nextChallenges(const std::vector<std::string>& exclude = {},
                                     const std::vector<std::string>& preferredSubjects = {});
  ActivityPtr nextChallenge();
  // Removes the challenge a counted play finished (see the rules in the
  // source) and gives it; nothing when the list was empty or nothing matched.
  ActivityPtr takeFinishedChallenge(const std::optional<std::string>& categoryCode);
  // The data layer's calls.
  void finishChallenge(const std::string& categoryCode) override { takeFinishedChallenge(categoryCode); }
  void resetChallenges() override { challenges_.clear(); }
  // Removes the first challenge and builds a new list without it; empty when the list was empty.
  ActivityList skipChallenge();
  int getPendingChallengeIndex();
  bool isNextChallengeDaySong();
  bool isNextChallengeRewardGame();
  // The pending pet reward item of the current child.
  std::optional<Inventory> nextWobbetItem();

  std::optional<Category> nextGame(const std::vector<std::string>& subjects, const std::vector<std::string>& exclude = {});
  std::optional<Category> nextMedia(const std::vector<std::string>& subjects, const std::vector<std::string>& exclude = {});
  ActivityPtr nextReward();
  std::optional<Category> nextSongOfTheDay();

  // Generators (each leaves a list that is not empty as it is).
  void firstChallengesOnline(int size);
  void nextChallengesPaidOnline(int size, std::vector<std::string>& exclude,
                                const std::vector<std::string>& preferredSubjects);
  void nextChallengesPaidOffline(int size, std::vector<std::string>& exclude);
  std::vector<std::string> getPlayedCategories();
  // The background prefetch of the list's content; its handle is
  // `challengeDownloader` of the run-time store while it runs.
  void downloadOnlineChallenges();

  // State, for the screens and tests.
  const ActivityList& challenges() const { return challenges_; }
  bool isConnectedToInternet() const { return isConnectedToInternet_; }
  int64_t totalGames() const { return totalGames_; }
  size_t todayRewardCount() const { return todayRewards_.size(); }

 private:
  int64_t currentChild() const;
  std::string todayStartUtc() const;
  int64_t countTodayChallengeResults();
  int64_t countAllChallengeResults();
  void refreshTodayRewards();
  // A pending item chosen for another child is dropped and chosen again.
  void checkItemOwner();
  std::vector<Category> candidates(const std::vector<std::string>& subjects, const std::vector<std::string>& exclude);
  ActivityPtr place(const Category& c);

  AppContext& links_;
  Loader* loader_;
  eng::Random& random_;
  eng::WallClock& clock_;
  ActivityList challenges_;
  bool isConnectedToInternet_ = false;
  std::optional<Inventory> wobbetItem_;
  int64_t wobbetItemChild_ = 0;
  std::vector<GameResultRecord> todayRewards_;
  int64_t totalGames_ = 0;
};
