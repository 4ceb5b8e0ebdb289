/*
 * Downloads a whole offline pack as a queue of tasks run one after another. downloadEverything
 * lists what the manifest does not show as completed, then startNext starts a task and taskEnded
 * records it and asks for the next. Progress lives in three places: the Run, the download log in
 * the persistent data, and the pack's manifest row, whose Status decides whether a later start
 * resumes it. A failed task or mobile data pauses the run. The handle stored under
 * offlineDownloader marks a run as active, and current_ tells the newest run from older ones whose
 * callbacks may still arrive.
 */
#include "classes/OfflinePacks.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/InventoryService.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "base/stateKeys.h"
#include "components/StorluxFiles.h"  // layer-exception: whole books come through the reader's book files
#include "engine/Http.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"

using Types = ManifestService::Types;
using Status = ManifestService::Status;

struct OfflinePacks::Run {
  struct Task {
    std::string text;
    std::function<void(Loader::DoneFn)> start;
  };
  // next is the index of the task to start next, and bytes is the pack's running total, counting
  // content that was on the device before the run.
  std::string packId;
  std::vector<Task> tasks;
  size_t next = 0;
  int64_t bytes = 0;
  bool stopped = false;  // paused: nothing more starts, nothing more is written
  // pumping is true while startNext loops; again asks that loop for another round.
  bool pumping = false, again = false;
  std::shared_ptr<PlainRecord> handle;
};

namespace {

// A course without an entry in courseToName shows its code, and a missing course shows as empty
// text.
std::string courseName(const Category& c) {
  const std::string course = c.course.value_or("");
  auto it = constants().courseToName.find(course);
  return it != constants().courseToName.end() ? it->second : course;
}

}  // namespace

OfflinePacks::OfflinePacks(AppContext& links, Loader& loader, eng::Http& http, LFDownloader* lfDownloader)
    : links_(links), loader_(loader), http_(http), lf_(lfDownloader) {}

OfflinePacks::~OfflinePacks() = default;

// Judged by the shared state and not by current_, which still points to a run after it has ended.
bool OfflinePacks::isRunning() const {
  RunState& pd = *links_.persistentData;
  return pd.contains(state::offlineDownloader) && !utils::isEmpty(pd.get(state::offlineDownloader));
}

void OfflinePacks::downloadEverything(const std::string& packId) {
  if (isRunning()) return;
  if (packId != ManifestService::ConstIds::basic && packId != ManifestService::ConstIds::everything) {
    std::printf("[OfflinePacks] no pack \"%s\"\n", packId.c_str());
    return;
  }
  RunState& pd = *links_.persistentData;
  ManifestService& manifest = *links_.manifestService;
  QuestionService& questions = *links_.questionService;
  const bool everything = packId == ManifestService::ConstIds::everything;

  pd.clear(state::downloadLog);
  PersistentData& log = pd.sub(state::downloadLog);
  log.set("downloading", "");
  log.set("completed", StoreValue::List{});
  log.set("totalTasks", 0);
  log.set("completedTasks", 0);
  // Bytes are not given, so an existing row keeps its count until the first task ends.
  manifest.add(packId, Types::everythingDL, std::nullopt, Status::downloading);

  auto run = std::make_shared<Run>();
  run->packId = packId;

  // What is on the device already.
  std::vector<std::pair<int64_t, std::string>> done;
  std::vector<int64_t> doneTypes = {Types::category, Types::wobbet, Types::turvel, Types::book};
  if (everything) doneTypes.push_back(Types::video);
  for (int64_t type : doneTypes)
    for (const auto& row : manifest.getAllOfType(type)) {
      // A row without a Status counts as completed; a partly fetched item becomes a task again.
      if (row.status.value_or(Status::completed) != Status::completed) continue;
      // Book rows are compared by category code, which here means the id with "book" in front: id
      // 7 is looked up as "book7".
      done.emplace_back(type, type == Types::book ? "book" + row.id : row.id);
      run->bytes += row.bytes.value_or(0);
    }
  // The log counts the whole pack, what is on the device included, so a
  // restart neither sets the count back nor changes its total.
  int64_t already = 0;
  // Also counts each hit in already, so an item must be asked about just once or the totals come
  // out too high.
  auto isDone = [&](int64_t type, const std::string& id) {
    const bool d = std::find(done.begin(), done.end(), std::make_pair(type, id)) != done.end();
    already += d;
    return d;
  };

  // The tasks capture this pointer, so the Loader has to outlive them.
  Loader* loader = &loader_;
  for (const auto& pet : constants().wobbetList) {
    if (isDone(Types::wobbet, pet)) continue;
    std::string name = pet;
    if (links_.inventoryService)
      if (auto row = links_.inventoryService->getInventoryById(pet); row && row->displayName) name = *row->displayName;
    run->tasks.push_back({"sprite sheets for " + name, [loader, pet](Loader::DoneFn cb) {
                            loader->downloadFiles(pet, Loader::AssetType::wobbetSprite, std::move(cb));
                          }});
  }
  for (const auto& pet : constants().wobbetList) {
    // Each pet id yields the id of its Turvel set: "WOBBET3" becomes "TURVEL3".
    const std::string turvel = wob::replaceAll(pet, "WOBBET", "TURVEL");
    if (isDone(Types::turvel, turvel)) continue;
    run->tasks.push_back({"sprite sheets for Turvel", [loader, turvel](Loader::DoneFn cb) {
                            loader->downloadFiles(turvel, Loader::AssetType::turvelSprite, std::move(cb));
                          }});
  }
  for (const auto& c : questions.getAllCategoriesForDownload()) {
    if (isDone(Types::category, c.categoryCode)) continue;
    const std::string code = c.categoryCode;
    run->tasks.push_back({"contents for " + courseName(c) + " : " + c.title.value_or(""),
                          [loader, code](Loader::DoneFn cb) {
                            // The false is checkOnly and the true is noCriticalError; a failure is
                            // answered by pausing the pack in taskEnded.
                            loader->downloadRequiredFilesForCategory(code, std::move(cb), false, true);
                          }});
  }
  for (const auto& c : questions.getAllBooksForDownload()) {
    if (isDone(Types::book, c.categoryCode)) continue;
    const std::string code = c.categoryCode;
    run->tasks.push_back({"contents for " + courseName(c) + " : " + c.title.value_or(""),
                          [loader, http = &http_, code](Loader::DoneFn cb) {
                            StorluxFiles::downloadFullBook(*loader, http, code, std::move(cb), false, true);
                          }});
  }
  if (everything)
    for (const auto& c : questions.getAllVideosForDownload()) {
      auto file = utils::getFilenameFromUrl(c.video);
      // A video whose URL yields no file name is left out of both the tasks and the count.
      if (!file || isDone(Types::video, *file)) continue;
      const std::string name = *file;
      run->tasks.push_back({"video : " + c.title.value_or(""), [loader, name](Loader::DoneFn cb) {
                              loader->downloadVideo(name, std::move(cb));
                            }});
    }

  // With 6 tasks to run and 4 items present, the log starts at 4 of 10.
  log.set("totalTasks", static_cast<double>(run->tasks.size() + already));
  log.set("completedTasks", static_cast<double>(already));
  run->handle = PlainRecord::make();
  // The run owns the handle and the handle owns this callback, so a shared pointer here would form
  // a cycle and keep the run alive for good.
  std::weak_ptr<Run> weak = run;
  run->handle->on("pause", std::function<void(bool)>([this, weak, token = life_.token()](bool interrupted) {
    if (token.expired()) return;
    if (auto r = weak.lock()) pauseRun(r, interrupted);
  }));
  // The handle and current_ must both be set before startNext: a task can fail inside that call,
  // and pauseRun does nothing unless it finds this handle in the state.
  pd.set(state::offlineDownloader, run->handle);
  current_ = run;
  startNext(run);
}

void OfflinePacks::startNext(const std::shared_ptr<Run>& run) {
  // Tasks whose files are present call back at once: a loop, not recursion.
  if (run->pumping) {
    run->again = true;
    return;
  }
  run->pumping = true;
  do {
    // Cleared before the task starts, so only a callback made inside task.start can set it. A task
    // that ends later finds pumping false and enters a loop of its own.
    run->again = false;
    if (run->stopped || current_ != run) break;
    RunState& pd = *links_.persistentData;
    // Also true at once for an empty task list, so a pack already on the device is completed
    // without any download.
    if (run->next >= run->tasks.size()) {
      PersistentData& log = pd.sub(state::downloadLog);
      log.set("downloading", "");
      links_.manifestService->add(run->packId, Types::everythingDL, run->bytes, Status::completed);
      // Removes the handle only if it is this run's own.
      if (pd.contains(state::offlineDownloader) && pd.get(state::offlineDownloader).record() == run->handle)
        pd.clear(state::offlineDownloader);
      // Keeps a later pause from replacing the completed status.
      run->stopped = true;
      break;
    }
    const Run::Task& task = run->tasks[run->next++];
    pd.sub(state::downloadLog).set("downloading", task.text);
    std::weak_ptr<Run> weak = run;
    // Copied because the callback may come after the run, and the task with it, is gone.
    const std::string text = task.text;
    task.start([this, weak, text, token = life_.token()](bool ok, int64_t bytes) {
      // The token is checked before this is used, since a download can outlast the object.
      if (token.expired()) return;
      if (auto r = weak.lock()) taskEnded(r, text, ok, bytes);
    });
  } while (run->again);
  run->pumping = false;
}

void OfflinePacks::taskEnded(const std::shared_ptr<Run>& run, const std::string& text, bool ok, int64_t bytes) {
  // A run that a newer run has replaced writes nothing at all.
  if (current_ != run) return;
  PersistentData& log = links_.persistentData->sub(state::downloadLog);
  if (ok) {
    // Appends in place when the log holds a list, otherwise starts a new one with this task.
    if (StoreValue::List* list = log.list("completed"))
      list->push_back(text);
    else
      log.set("completed", StoreValue::List{text});
    log.set("completedTasks", log.number("completedTasks") + 1);
  }
  if (run->stopped) return;  // paused while this task ran: logged, starts nothing
  run->bytes += bytes;
  if (ok) {
    // No status is given, so the row stays as downloading while its Bytes grow: 150 and a task of
    // 30 give 180.
    links_.manifestService->add(run->packId, Types::everythingDL, run->bytes);
    if (http_.isOnMobileData()) {
      std::printf("[OfflinePacks] on mobile data: pack %s paused\n", run->packId.c_str());
      // Marked interrupted and not paused, so that resumeAnyPendingAssetPackDownloads picks the
      // pack up again.
      pauseRun(run, true);
    }
  } else {
    std::printf("[OfflinePacks] pack %s: \"%s\" failed; paused\n", run->packId.c_str(), text.c_str());
    pauseRun(run, true);
  }
  // After a pause this call finds stopped set and starts nothing.
  startNext(run);
}

void OfflinePacks::pauseRun(const std::shared_ptr<Run>& run, bool interrupted) {
  RunState& pd = *links_.persistentData;
  // Only the first pause of the active run takes effect, so its status is not overwritten by a
  // second one.
  if (run->stopped || !pd.contains(state::offlineDownloader) || pd.get(state::offlineDownloader).record() != run->handle)
    return;
  pd.clear(state::offlineDownloader);
  // Set before the cancel, so that when the cancelled file reports failure, taskEnded returns
  // early and does not pause again.
  run->stopped = true;
  if (lf_) lf_->cancel();
  links_.manifestService->add(run->packId, Types::everythingDL, run->bytes,
                              interrupted ? Status::interrupted : Status::paused);
}

void OfflinePacks::pause(bool interrupted) {
  if (current_) pauseRun(current_, interrupted);
}

void OfflinePacks::cancelOfflineDownload(const std::string& packId) {
  // The lookup comes first because add would insert a row for an unknown pack.
  if (links_.manifestService->get(packId, Types::everythingDL))
    links_.manifestService->add(packId, Types::everythingDL, std::nullopt, Status::cancelled);
}

void OfflinePacks::interruptOfflineDownload() {
  RunState& pd = *links_.persistentData;
  if (!isRunning()) return;
  // Calls the handler that downloadEverything put on the handle; true marks the run as
  // interrupted.
  if (auto handle = pd.get(state::offlineDownloader).record()) handle->call("pause", true);
}

void OfflinePacks::resumeAnyPendingAssetPackDownloads() {
  if (isRunning() || !links_.manifestService) return;
  for (const auto& row : links_.manifestService->getAllOfType(Types::everythingDL)) {
    const int64_t s = row.status.value_or(Status::completed);
    // A row still marked downloading with no run active was cut off before it could be paused.
    // Paused and cancelled packs are left alone.
    if (s == Status::downloading || s == Status::interrupted) {
      downloadEverything(row.id);
      // Only one run can be active, so the first matching row is taken and others wait.
      return;
    }
  }
}
