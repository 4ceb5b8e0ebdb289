/*
 * Keeps the round of challenges for the child now playing and rebuilds it when it is empty or the
 * connection has changed. nextChallenges works out the size and the exclusions, then hands over to
 * an online or offline generator, which picks games, media and a closing reward through the
 * selection methods here. Finished challenges leave from the front, and a finished pet reward puts
 * its item into the inventory. The chosen item belongs to one child, so checkItemOwner has to run
 * before the item is used.
 */
#include "classes/AutopilotService.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/constants.h"
#include "classes/InventoryService.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Random.h"
#include "engine/WallClock.h"
#include "lib/sqliteDB.h"

namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Indexed by the clock's weekday number and compared with Category titles, so both the order and
// the spelling matter.
const char* const weekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

AutopilotService::AutopilotService(DataLinks& links, Loader* loader, eng::Random& random, eng::WallClock& clock)
    : links_(links), loader_(loader), random_(random), clock_(clock) {}

AutopilotService::~AutopilotService() {
  // Clears the link only while it still points here, so another service registered since then
  // keeps its place.
  if (links_.learningPath == this) links_.learningPath = nullptr;
}

int64_t AutopilotService::currentChild() const {
  return links_.userDataService ? links_.userDataService->currentUser().userId : 0;
}

// Start of the clock's current day, written as a UTC date and time for comparison with
// CreatedDate.
std::string AutopilotService::todayStartUtc() const { return db::utcDateTime(clock_.todayStartMs()); }

int64_t AutopilotService::countTodayChallengeResults() {
  auto row = links_.userDataService->db().queryOne(
      "SELECT COUNT(*) AS n FROM GameResult WHERE UserId = ? AND GameOverride IN (?, ?, ?) AND CreatedDate > ?",
      {currentChild(), constants().gameOverride.Quest, constants().gameOverride.Autopilot,
       constants().gameOverride.Custom, todayStartUtc()});
  return row ? row->integerOr("n", 0) : 0;
}

int64_t AutopilotService::countAllChallengeResults() {
  // The same three kinds of game as in today's count, but over all days; nextChallenges compares
  // the number with 12.
  auto row = links_.userDataService->db().queryOne(
      "SELECT COUNT(*) AS n FROM GameResult WHERE UserId = ? AND GameOverride IN (?, ?, ?)",
      {currentChild(), constants().gameOverride.Quest, constants().gameOverride.Autopilot,
       constants().gameOverride.Custom});
  return row ? row->integerOr("n", 0) : 0;
}

// Reads today's results of course en_rew afresh. Whether their number is odd or even decides the
// next kind of reward.
void AutopilotService::refreshTodayRewards() {
  todayRewards_.clear();
  for (const auto& r : links_.userDataService->query(
           "SELECT * FROM GameResult WHERE UserId = ? AND Course = ? AND CreatedDate > ? ORDER BY rowid",
           {currentChild(), "en_rew", todayStartUtc()}))
    todayRewards_.push_back(GameResultRecord::fromRow(r));
}

void AutopilotService::checkItemOwner() {
  if (!wobbetItem_ || wobbetItemChild_ == currentChild()) return;
  // Chosen for another child: choose again for the child now playing, and
  // give a pet reward already in the list the new item.
  wobbetItem_.reset();
  if (links_.inventoryService) wobbetItem_ = links_.inventoryService->wobbetReward(isConnectedToInternet_);
  wobbetItemChild_ = currentChild();
  // The activities are shared, so those who already hold one see the new item as well. It may be
  // empty if no item could be chosen.
  for (auto& a : challenges_)
    if (a->category.type == "Wobbet Reward") a->item = wobbetItem_;
}

const ActivityList& AutopilotService::nextChallenges(const std::vector<std::string>& exclude,
                                                     const std::vector<std::string>& preferredSubjects) {
  checkItemOwner();
  const bool online = links_.online();
  if (!challenges_.empty() && online == isConnectedToInternet_) return challenges_;

  const int count = constants().challenges.count;
  // Has to be worked out before the list is cleared. A change of connection keeps the number of
  // challenges left; otherwise the round is filled up from today's results. With a count of 4, 6
  // results leave 2 places and 8 results start a full round of 4.
  const int size = !challenges_.empty() ? static_cast<int>(challenges_.size())
                                        : count - static_cast<int>(countTodayChallengeResults() % count);
  challenges_.clear();
  isConnectedToInternet_ = online;
  totalGames_ = countAllChallengeResults();

  std::vector<std::string> excl;
  auto add = [&](const std::string& code) {
    if (!contains(excl, code)) excl.push_back(code);
  };
  for (const auto& c : exclude) add(c);
  // Keeps the daily songs out of the ordinary draws; nextSongOfTheDay does not look at the
  // exclusions and can still place one.
  for (const auto& c : constants().challenges.songsOfTheDay) add(c);
  // The latest played categories of every child on the device.
  for (const char* course : {"en_read", "en_math"})
    for (const auto& r : links_.userDataService->query(
             "SELECT Category FROM StatisticCategory WHERE Course = ? ORDER BY CreatedDate DESC LIMIT 3", {course}))
      if (auto code = r.text("Category")) add(*code);

  if (online) {
    if (totalGames_ < 12) firstChallengesOnline(size);
    // Also reached by a new player when the first-challenge list had too few categories left.
    if (challenges_.empty()) nextChallengesPaidOnline(size, excl, preferredSubjects);
  } else {
    nextChallengesPaidOffline(size, excl);
  }
  std::string codes;
  for (const auto& a : challenges_) codes += (codes.empty() ? "" : ", ") + a->category.categoryCode;
  std::printf("[AutopilotService] %s round of %zu for child %lld: %s\n", online ? "online" : "offline",
              challenges_.size(), static_cast<long long>(currentChild()), codes.c_str());
  // Comes last because the prefetch walks the finished list.
  if (online) downloadOnlineChallenges();
  return challenges_;
}

ActivityPtr AutopilotService::nextChallenge() {
  const auto& list = nextChallenges();
  return list.empty() ? nullptr : list.front();
}

ActivityPtr AutopilotService::takeFinishedChallenge(const std::optional<std::string>& code) {
  checkItemOwner();
  if (challenges_.empty()) return nullptr;
  ActivityPtr removed;
  // The code is compared only when a single challenge is left; a mismatch then removes nothing.
  // With more in the list, the front one goes whatever code was given.
  if (challenges_.size() == 1 && code) {
    if (challenges_.front()->category.categoryCode != *code) return nullptr;
    removed = challenges_.front();
    challenges_.clear();
  } else {
    removed = challenges_.front();
    challenges_.erase(challenges_.begin());
  }
  if (removed->category.type == "Wobbet Reward" && wobbetItem_) {
    if (links_.inventoryService)
      links_.inventoryService->addUserInventory(wobbetItem_->inventorySlot.value_or(""), wobbetItem_->inventoryId);
    // Given out once; the empty item makes nextReward choose another.
    wobbetItem_.reset();
  }
  return removed;
}

ActivityList AutopilotService::skipChallenge() {
  if (challenges_.empty()) return {};
  // Copied before the list is cleared, as the activity may go with it. The empty list forces a
  // rebuild, sized from today's results and without this code.
  const std::string code = challenges_.front()->category.categoryCode;
  challenges_.clear();
  return nextChallenges({code}, {"Literacy", "Numeracy"});
}

// With a count of 4 and 2 challenges left, no reward today gives 4 - 2 = 2 and index 3; one reward
// gives 8 - 2 = 6 and index 7. The list is fetched first because a rebuild may also refresh
// todayRewards_.
int AutopilotService::getPendingChallengeIndex() {
  const auto& list = nextChallenges();
  const int count = constants().challenges.count;
  const int due = (1 + static_cast<int>(todayRewards_.size() % 2)) * count - static_cast<int>(list.size());
  return 1 + std::max(0, due);
}

bool AutopilotService::isNextChallengeDaySong() {
  if (challenges_.empty()) return false;
  return contains(constants().challenges.songsOfTheDay, challenges_.front()->category.categoryCode);
}

// Only type "Reward" counts; a pet reward has the type "Wobbet Reward" and gives false.
bool AutopilotService::isNextChallengeRewardGame() {
  return !challenges_.empty() && challenges_.front()->category.type == "Reward";
}

std::optional<Inventory> AutopilotService::nextWobbetItem() {
  checkItemOwner();
  return wobbetItem_;
}

std::vector<Category> AutopilotService::candidates(const std::vector<std::string>& subjects,
                                                   const std::vector<std::string>& exclude) {
  std::vector<Category> list = links_.questionService->getCategories(subjects);
  if (!isConnectedToInternet_) {
    std::erase_if(list, [&](const Category& c) {
      // Offline, a category stays if it is prepackaged or has a manifest entry. Without the
      // manifest service only the prepackaged ones are left.
      if (c.prepackaged.value_or(0) == 1) return false;
      return !(links_.manifestService &&
               links_.manifestService->get(c.categoryCode, ManifestService::Types::category));
    });
  }
  if (!exclude.empty()) std::erase_if(list, [&](const Category& c) { return contains(exclude, c.categoryCode); });
  return list;
}

std::optional<Category> AutopilotService::nextGame(const std::vector<std::string>& subjects,
                                                   const std::vector<std::string>& exclude) {
  const std::vector<Category> cands = candidates(subjects, exclude);
  if (cands.empty()) return std::nullopt;
  std::map<std::string, int64_t> mastery;  // played candidates → MasteryLevel
  std::set<std::string> codes;
  for (const auto& c : cands) codes.insert(c.categoryCode);
  for (const auto& s : links_.userDataService->getStatisticCategories())
    if (codes.count(s.category)) mastery[s.category] = s.masteryLevel;

  std::optional<Category> choice;
  int64_t total = 0;
  // The first unplayed candidate is the starting choice, with weight 6 against the replay groups
  // below.
  for (const auto& c : cands)
    if (!mastery.count(c.categoryCode)) {
      choice = c;
      total = 6;
      break;
    }
  // Each group that has members may replace the choice in proportion to its weight. With an
  // unplayed game and groups 40 and 100, the chances are 2 in 8 and then 1 in 9, which ends as 6,
  // 2 and 1 out of 9. With no unplayed game, the first such group is always taken.
  for (auto [level, weight] : {std::pair<int64_t, int64_t>{40, 2}, {70, 2}, {100, 1}}) {
    std::vector<const Category*> group;
    for (const auto& c : cands) {
      auto it = mastery.find(c.categoryCode);
      // Played games at other levels join no group, so the result can be empty although there are
      // candidates.
      if (it != mastery.end() && it->second == level && c.type != "Video") group.push_back(&c);
    }
    if (group.empty()) continue;
    if (random_.range(1, total + weight) > total)
      choice = *group[static_cast<size_t>(random_.range(0, static_cast<int64_t>(group.size()) - 1))];
    total += weight;
  }
  return choice;
}

std::optional<Category> AutopilotService::nextMedia(const std::vector<std::string>& subjects,
                                                    const std::vector<std::string>& exclude) {
  const std::vector<Category> cands = candidates(subjects, exclude);
  if (cands.empty()) return std::nullopt;
  std::set<std::string> played;
  for (const auto& s : links_.userDataService->getStatisticCategories()) played.insert(s.category);
  // The first unplayed one in the order of getCategories; once all have been played, the search
  // finds nothing.
  for (const auto& c : cands)
    if (!played.count(c.categoryCode)) return c;
  return std::nullopt;
}

ActivityPtr AutopilotService::nextReward() {
  checkItemOwner();
  if (!wobbetItem_ && links_.inventoryService) {
    wobbetItem_ = links_.inventoryService->wobbetReward(isConnectedToInternet_);
    wobbetItemChild_ = currentChild();
  }
  refreshTodayRewards();
  // Rewards alternate through the day: after 0 or 2 of them comes a reward game, after 1 a pet
  // reward. Without an item or a pet category, the reward game steps in.
  if (todayRewards_.size() % 2 == 1 && wobbetItem_) {
    if (auto pet = nextGame({"Wobbet Reward"})) {
      ActivityPtr a = place(*pet);
      a->item = wobbetItem_;
      return a;
    }
  }
  if (auto game = nextGame({"Reward Games"})) return place(*game);
  return nullptr;
}

std::optional<Category> AutopilotService::nextSongOfTheDay() {
  if (!isConnectedToInternet_) return std::nullopt;
  const std::string day = weekdayNames[clock_.weekday(clock_.nowMs())];
  // The day's song is the category whose title is the weekday's name.
  auto row = links_.questionService->db().queryOne("SELECT * FROM Category WHERE Title = ? LIMIT 1", {day});
  if (!row) return std::nullopt;
  Category song = Category::fromRow(*row);
  auto played = links_.userDataService->db().queryOne(
      "SELECT GameId FROM GameResult WHERE UserId = ? AND Category = ? AND CreatedDate > ? LIMIT 1",
      {currentChild(), song.categoryCode, todayStartUtc()});
  // One play a day by this child is enough; the place then goes to an ordinary draw.
  if (played) return std::nullopt;
  return song;
}

// Makes a new activity with its own copy of the category; nextReward adds the item for a pet.
ActivityPtr AutopilotService::place(const Category& c) {
  auto a = std::make_shared<Activity>();
  a->category = c;
  return a;
}
