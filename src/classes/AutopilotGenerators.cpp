// The three generators of a new challenge list and the prefetch of its
// content (part of AutopilotService).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/constants.h"
#include "classes/AutopilotService.h"
#include "classes/LearningSettingService.h"
#include "classes/Loader.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/StorluxFiles.h"  // layer-exception: whole books come through the reader's book files
#include "engine/Random.h"
#include "lib/utils.h"

// The order counts: firstChallengesOnline walks the codes from the front and takes the first ones
// that qualify.
const std::vector<std::string>& AutopilotService::firstChallengeCodes() {
  static const std::vector<std::string> codes = {"10984", "12031", "12887", "VEGG750", "12010", "10069", "B04",
                                                 "12832", "B12",   "book1810", "CC101", "CC1896", "10077", "12847",
                                                 "12917", "CC187", "10106",  "12919", "10066", "10067", "12851"};
  return codes;
}

// The chances are relative weights, not percentages; as they stand they add up to 96. Draws run up
// to the sum left after the settings are applied.
const std::vector<AutopilotService::SubjectChance>& AutopilotService::subjectChances() {
  static const std::vector<SubjectChance> table = {
      {"Literacy", "Activity", 30}, {"Numeracy", "Activity", 30}, {"Puzzles", "Activity", 10},
      {"Story Time", "Book", 8},    {"Music", "Video", 5},        {"Lessons", "Video", 5},
      {"Our World", "Book", 4},     {"Quill & Poppo", "Video", 4},
  };
  return table;
}

// Starts from the base table and changes only rows whose subject and type both match a setting; a
// row without a setting keeps its base chance.
std::vector<AutopilotService::SubjectChance> AutopilotService::chancesWith(
    const std::vector<LearningSetting>& settings) {
  std::vector<SubjectChance> chances = subjectChances();
  for (const auto& s : settings)
    for (auto& row : chances)
      if (row.subject == s.subject && row.type == s.type) {
        // Frequency 1 means a quarter, rounded up, so that a small chance does not drop to zero:
        // 30 becomes 8, 10 becomes 3 and 4 becomes 1.
        const int base = row.chance;
        if (s.frequency == 0)
          row.chance = 0;
        else if (s.frequency == 1)
          row.chance = (base + 3) / 4;
        else
          row.chance = base;
      }
  return chances;
}

// Walks the running sum until it reaches r, which should lie between 1 and the total. With chances
// 30, 0 and 10, draws 1 to 30 give row 0 and 31 to 40 give row 2.
size_t AutopilotService::rowForDraw(const std::vector<SubjectChance>& chances, int64_t r) {
  int64_t sum = 0;
  for (size_t i = 0; i < chances.size(); ++i) {
    sum += chances[i].chance;
    if (chances[i].chance > 0 && sum >= r) return i;
  }
  return 0;
}

// A category played twice appears twice, which does no harm because the caller only tests whether
// a code is present.
std::vector<std::string> AutopilotService::getPlayedCategories() {
  std::vector<std::string> out;
  for (const auto& r : links_.userDataService->query("SELECT Category FROM GameResult WHERE UserId = ? ORDER BY rowid",
                                                     {currentChild()}))
    if (auto c = r.text("Category")) out.push_back(*c);
  return out;
}

// Fills the list completely or leaves it alone. When it stays empty, nextChallenges goes on to the
// weighted online generator.
void AutopilotService::firstChallengesOnline(int size) {
  if (!challenges_.empty() || size < 1) return;
  const auto settings = links_.learningSettingService ? links_.learningSettingService->getAll()
                                                      : std::vector<LearningSetting>{};
  const auto played = getPlayedCategories();
  std::vector<Category> left;
  for (const auto& code : firstChallengeCodes()) {
    auto cat = links_.questionService->getCategory(code);
    if (!cat) continue;
    // A category needs a matching setting with a frequency above 0. Without the settings service
    // the list of settings is empty and no category gets through.
    const bool on = std::any_of(settings.begin(), settings.end(), [&](const LearningSetting& s) {
      return s.type == cat->type.value_or("") && s.subject == cat->subject.value_or("") && s.frequency > 0;
    });
    if (!on) continue;
    if (std::find(played.begin(), played.end(), code) != played.end()) continue;
    left.push_back(*cat);
  }
  if (static_cast<int>(left.size()) < size) return;
  // The last place is kept for the reward: size 4 takes three categories and then adds the reward.
  for (int i = 0; i < size - 1; ++i) challenges_.push_back(place(left[static_cast<size_t>(i)]));
  if (auto reward = nextReward()) challenges_.push_back(reward);
}

void AutopilotService::nextChallengesPaidOnline(int size, std::vector<std::string>& exclude,
                                                const std::vector<std::string>& preferredSubjects) {
  if (!challenges_.empty()) return;
  // The number of the place to fill next. The drawing loop stops before the last one, which
  // belongs to the reward.
  int at = 1;
  // Also adds the code to the caller's exclusions, so that later draws of this round cannot pick
  // it again.
  auto take = [&](const Category& c) {
    challenges_.push_back(place(c));
    exclude.push_back(c.categoryCode);
    ++at;
  };
  if (!preferredSubjects.empty())
    if (auto game = nextGame(preferredSubjects, exclude)) take(*game);
  if (auto song = nextSongOfTheDay()) take(*song);

  const std::vector<SubjectChance> chances = chancesWith(
      links_.learningSettingService ? links_.learningSettingService->getAll() : std::vector<LearningSetting>{});
  int total = 0;
  for (const auto& row : chances) total += row.chance;
  // With every subject switched off there is no range to draw from, and the list ends here without
  // a reward.
  if (total <= 0) return;

  // A row that found nothing once finds nothing again in this build (the
  // exclusions only grow), so once every row with a chance has failed no
  // place can be filled: the list ends there.
  std::vector<bool> failed(chances.size(), false);
  int draws = 0;
  while (at < size) {
    const bool anyLeft = [&] {
      for (size_t i = 0; i < chances.size(); ++i)
        if (chances[i].chance > 0 && !failed[i]) return true;
      return false;
    }();
    // The limit on draws is needed beside the check: failed rows keep their share of the range, so
    // many draws may land on them while one rare row is still open.
    if (!anyLeft || ++draws > maxDrawsPerBuild) {
      std::printf("[AutopilotService] no more challenges to draw; the round has %zu\n", challenges_.size());
      break;
    }
    const size_t pick = rowForDraw(chances, random_.range(1, total));
    if (failed[pick]) continue;
    const auto& row = chances[pick];
    // Activities are chosen by mastery and may be repeated; books and videos come from nextMedia,
    // which returns only unplayed ones.
    auto found = row.type == "Activity" ? nextGame({row.subject}, exclude) : nextMedia({row.subject}, exclude);
    if (found)
      take(*found);
    else
      failed[pick] = true;
  }
  if (auto reward = nextReward()) challenges_.push_back(reward);
}

void AutopilotService::nextChallengesPaidOffline(int size, std::vector<std::string>& exclude) {
  if (!challenges_.empty()) return;
  static const char* const subjects[] = {"Literacy", "Numeracy", "Puzzles"};
  int at = 1;
  int failures = 0, draws = 0;
  // As online: a subject that found nothing keeps finding nothing, with the
  // exclusions (which only grow) and without them (a fixed set).
  bool failedWith[3] = {false, false, false}, failedWithout[3] = {false, false, false};
  while (at < size) {
    if ((failedWith[0] && failedWith[1] && failedWith[2] && failedWithout[0] && failedWithout[1] &&
         failedWithout[2]) ||
        ++draws > maxDrawsPerBuild) {
      std::printf("[AutopilotService] no game can be played offline; the round has %zu\n", challenges_.size());
      break;
    }
    const int64_t r = random_.range(1, 100);
    // Shares of 42, 42 and 16 in 100: draw 42 is still Literacy, 43 to 84 is Numeracy and 85 to
    // 100 is Puzzles.
    const int s = r <= 42 ? 0 : r <= 84 ? 1 : 2;
    std::optional<Category> found;
    // A subject known to fail skips the search but still counts as a failure below, which moves
    // the loop on towards the fallback.
    if (!failedWith[s]) found = nextGame({subjects[s]}, exclude);
    if (found) {
      challenges_.push_back(place(*found));
      exclude.push_back(found->categoryCode);
      ++at;
      continue;
    }
    failedWith[s] = true;
    ++failures;
    // From the 21st failure on, a second draw in near equal thirds searches without exclusions, so
    // games played lately or already in the round may return rather than leave places empty.
    if (failures > 20) {
      const int64_t f = random_.range(1, 100);
      const int fs = f <= 33 ? 0 : f <= 66 ? 1 : 2;
      std::optional<Category> fallback;
      if (!failedWithout[fs]) fallback = nextGame({subjects[fs]});
      if (fallback) {
        // The code is not added to the exclusions, so one game can fill several places.
        challenges_.push_back(place(*fallback));
        ++at;
      } else {
        failedWithout[fs] = true;
      }
    }
  }
  if (auto reward = nextReward()) challenges_.push_back(reward);
}

void AutopilotService::downloadOnlineChallenges() {
  RunState& pd = *links_.persistentData;
  if (!loader_ || !isConnectedToInternet_) return;
  checkItemOwner();  // the pet sheets fetched are those of the current child's item
  // A prefetch whose handle is still stored is left to run, and no second one starts beside it.
  if (pd.contains(state::challengeDownloader) && !utils::isEmpty(pd.get(state::challengeDownloader))) return;

  // The tasks run later and capture this pointer and the code by value, not the service or its
  // list, which may have changed by then.
  Loader* loader = loader_;
  std::vector<utils::async::Task> tasks;
  for (size_t i = 0; i < challenges_.size(); ++i) {
    const Category& c = challenges_[i]->category;
    const std::string code = c.categoryCode;
    const std::string course = c.course.value_or("");
    // Other courses get no download task here. Each task calls next whatever the outcome, so one
    // failed download does not hold up those after it.
    if (course == "en_read" || course == "en_math")
      tasks.push_back([loader, code](utils::async::Continuation next) {
        loader->downloadRequiredFilesForCategory(code, [next](bool, int64_t) { next(); }, false, true);
      });
    else if (course == "en_book")
      tasks.push_back([loader, http = links_.http, code](utils::async::Continuation next) {
        StorluxFiles::downloadFullBook(*loader, http, code, [next](bool, int64_t) { next(); }, false, true);
      });
    // Done with the first challenge only, so the pet's sheet is queued once, right after that
    // challenge's own files.
    if (i == 0 && wobbetItem_ && wobbetItem_->inventorySlot && !wobbetItem_->inventorySlot->empty()) {
      const std::string pet = *wobbetItem_->inventorySlot;
      tasks.push_back([loader, pet](utils::async::Continuation next) {
        loader->downloadFiles(pet, Loader::AssetType::wobbetSprite, [next](bool, int64_t) { next(); });
      });
    }
  }
  if (tasks.empty()) return;

  // The handle goes in before the series starts: files already present end
  // the whole series inside the call. Each run clears the key only while it
  // still holds its own handle, so a run cancelled during its last download
  // cannot clear the handle of the run that started after it.
  struct Run {
    std::shared_ptr<utils::async::SeriesHandle> series;
    bool cancelled = false;
  };
  auto run = std::make_shared<Run>();
  auto handle = PlainRecord::make();
  // Weak because the handle owns the cancel callback, which holds clearOwn; a shared pointer here
  // would be a cycle and keep the handle alive for ever.
  std::weak_ptr<PlainRecord> weakHandle = handle;
  RunState* store = &pd;
  auto clearOwn = [store, weakHandle] {
    auto own = weakHandle.lock();
    if (own && store->contains(state::challengeDownloader) && store->get(state::challengeDownloader).record() == own) {
      store->clear(state::challengeDownloader);
      std::printf("[AutopilotService] prefetch ended\n");
    }
  };
  // The flag is set first because cancel may come while series() is still running and run->series
  // is empty; the wrapped tasks then see the flag and stop.
  handle->on("cancel", std::function<void()>([run, clearOwn] {
    run->cancelled = true;
    clearOwn();
    if (run->series) run->series->cancel();
  }));
  pd.set(state::challengeDownloader, handle);
  std::printf("[AutopilotService] prefetch of %zu downloads started\n", tasks.size());
  for (auto& t : tasks)
    t = [run, inner = std::move(t)](utils::async::Continuation next) {
      // Without a call to next the series does not reach its end callback; the cancel handler has
      // already cleared the key.
      if (run->cancelled) return;  // the series stops here
      inner(std::move(next));
    };
  run->series = utils::async::series(std::move(tasks), clearOwn);
}
