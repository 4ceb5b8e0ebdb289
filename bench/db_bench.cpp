// Storing a play and reading a category's questions, against a user database
// that holds 10,000 results of four children and a content database of 5,000
// questions. A store is measured with 100 and with 10,000 stored plays of the
// child in the category: its CPU time (the thread's, with the kernel's share)
// and wall time with the database on tmpfs, so that what the app does is
// measured and not the disk; then its wall time on the disk of TMPDIR, where
// the flush of each commit (which keeps every play) is most of it. Prints
// "name: value unit" lines; `--quick` stores fewer plays over fewer results.
#include <linux/magic.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/demo/contentDb.h"
#include "appRun.h"
#include "benchStats.h"
#include "base/AppContext.h"
#include "classes/GameAnswerService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/uuid.h"

namespace fs = std::filesystem;

namespace {

// Counts the calling thread only, so work handed to another thread would not show. The value means
// something only as a difference between two calls on the same thread.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The instructions this thread runs in user space, where the kernel lets us count them.
class InstructionCounter {
 public:
  // The counter is opened disabled and counts nothing until start(). Where the kernel refuses it,
  // fd_ stays negative, and start() and stop() then do nothing.
  InstructionCounter() {
    perf_event_attr a{};
    a.type = PERF_TYPE_HARDWARE;
    a.size = sizeof a;
    a.config = PERF_COUNT_HW_INSTRUCTIONS;
    a.disabled = 1;
    a.exclude_kernel = 1;
    a.exclude_hv = 1;
    // Pid 0 with cpu -1 follows the calling thread on whichever CPU it runs, so the object has to
    // be made on the thread whose work is measured.
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void start() {
    if (fd_ < 0) return;
    // The count is set back to zero before it is enabled, so each start/stop pair stands alone.
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  // Answers 0 both without a counter and on a short read; ask ok() before reporting the figure.
  double stop() {
    if (fd_ < 0) return 0;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long n = 0;
    return read(fd_, &n, sizeof n) == sizeof n ? static_cast<double>(n) : 0;
  }

 private:
  int fd_ = -1;
};

// Also false when statfs fails, for example because the folder does not exist.
bool onTmpfs(const fs::path& p) {
  struct statfs s {};
  return statfs(p.c_str(), &s) == 0 && s.f_type == TMPFS_MAGIC;
}

// The file system a folder lies on, by name where we know it.
std::string fileSystem(const fs::path& p) {
  struct statfs s {};
  if (statfs(p.c_str(), &s) != 0) return "unknown";
  switch (static_cast<unsigned long>(s.f_type)) {
    case TMPFS_MAGIC:
      return "tmpfs";
    case EXT4_SUPER_MAGIC:
      return "ext4";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    case XFS_SUPER_MAGIC:
      return "xfs";
    case OVERLAYFS_SUPER_MAGIC:
      return "overlay";
    case 0x65735546:
      return "fuse";
    case NFS_SUPER_MAGIC:
      return "nfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(s.f_type));
      return hex;
    }
  }
}

// The three lists run in step: index i in each belongs to the same successful store.
struct Stores {
  std::vector<double> cpuMs, wallMs, instructions;
};

// The app's services over a documents folder in `root`.
class Bench {
 public:
  // ok_ is set only by the last database step, so every early return leaves ok() false. The
  // services already hold links_ from their construction, but its pointers are filled in only
  // here, which has to happen before connectDB and any other use of them.
  Bench(const fs::path& root, int otherResults) : root_(root) {
    fs::create_directories(root / "docs");
    fs::create_directories(root / "res");
    eng::EngineConfig cfg;
    cfg.documentsDir = (root / "docs").string();
    cfg.resourceDir = (root / "res").string();
    cfg.wallClock = std::make_unique<eng::FakeWallClock>();
    engine_ = std::make_unique<eng::Engine>(std::move(cfg));
    // The clock now belongs to the engine; this borrowed pointer is used to move the time on. The
    // cast holds because the config was given a FakeWallClock just above.
    clock_ = static_cast<eng::FakeWallClock*>(&engine_->wallClock());
    // 5,000 questions: 625 categories of 8.
    demo::ContentOptions content;
    content.extraCategories = 615;
    if (!demo::writeContentDatabase(engine_->documentsPath("static.db"), content)) return;
    links_.persistentData = &store_;
    links_.usePlatformOf(*engine_);
    links_.questionService = &questions_;
    links_.userDataService = &users_;
    links_.gameResultService = &results_;
    links_.inventoryService = &inventory_;
    links_.learningSettingService = &settings_;
    links_.manifestService = &manifest_;
    if (!questions_.connectDB() || !users_.connectDB()) return;
    for (const auto& c : questions_.getAllCategoriesForDownload()) codes_.push_back(c.categoryCode);
    question_ = questions_.getQuestions(codes_.front());
    for (int i = 0; i < 4; ++i) children_.push_back(*users_.createUser("child" + std::to_string(i), "pig"));
    // The other children's results, over 40 categories and many days.
    ok_ = users_.db().transaction([&] {
      // i % 3 + 1 picks children 1 to 3 and never child 0, whose plays are the ones measured. The
      // category changes every four results: i = 5 goes to child 3 in category index 1. One
      // transaction spares a commit per row.
      for (int i = 0; i < otherResults; ++i)
        if (!addResult(children_[i % 3 + 1], codes_[(i / 4) % 40])) return false;
      return true;
    });
    // A play is stored without naming its child or category, so both are set up here. The course
    // and category must match those growTo() fills, or the stores would be measured against a
    // different number of plays.
    users_.setUser(children_[0]);
    store_.sub(state::selectedGame)
        .set("course", "en_read")
        .set("category", category())
        .set("template", "R1")
        .set("gameOverride", 2);
  }
  ~Bench() {
    // Both databases lie inside root_, so they are closed before the folder is removed. The error
    // code keeps a failed removal from throwing out of the destructor.
    questions_.db().close();
    users_.db().close();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // store() takes an index modulo the number of questions, so an empty list must be ruled out
  // here.
  bool ok() const { return ok_ && question_ && !question_->empty(); }
  // Index 7 is among the 40 categories the other children's results are spread over, so with
  // enough of them the measured category holds their rows too.
  const std::string& category() const { return codes_[7]; }

  // The child's plays in the category grow to `plays`, stored as earlier versions
  // left them; its statistics are then walked once.
  bool growTo(int plays) {
    // Only the missing plays are added: with 400 there and 10,000 asked for, the loop adds 9,600.
    // Nothing is ever removed, so calls must go from small to large.
    const int64_t have =
        results_.updateStatistic(children_[0], "en_read", category()).value_or(StatisticRecord{}).totalGames;
    const bool added = users_.db().transaction([&] {
      for (int64_t i = have; i < plays; ++i)
        if (!addResult(children_[0], category())) return false;
      return true;
    });
    return added && results_.updateStatistic(children_[0], "en_read", category());
  }

  // `n` stores of a play of 12 answers, as a game makes them.
  bool store(int n, Stores& out, InstructionCounter& counter) {
    for (int run = 0; run < n; ++run) {
      GameAnswerService play(links_);
      // Answers 0, 5 and 10 are wrong, which makes 9 right and 3 wrong. The questions repeat when
      // the category has fewer than 12.
      for (int a = 0; a < 12; ++a)
        play.addAnswer(&(*question_)[a % question_->size()], a % 5 != 0, 900 + a * 10);
      clock_->advance(60000);
      // Building the play and moving the clock stay outside the measurement. The wall clock is
      // started last and read first, so its figure holds storeResult() and little else.
      counter.start();
      const double cpu0 = threadCpuMs();
      const auto t0 = bench::Clock::now();
      auto stats = play.storeResult(40 + run % 30);
      const double wall = bench::msSince(t0);
      const double cpu = threadCpuMs() - cpu0;
      const double instructions = counter.stop();
      if (!stats) return false;
      out.cpuMs.push_back(cpu);
      out.wallMs.push_back(wall);
      out.instructions.push_back(instructions);
    }
    return true;
  }

  // Each run takes the next category, wrapping at the end, so that one category is not read over
  // and over. -1 marks a failed or empty read, which no elapsed time can equal.
  double getQuestionsMs(int run) {
    const auto t0 = bench::Clock::now();
    auto qs = questions_.getQuestions(codes_[static_cast<size_t>(run) % codes_.size()]);
    return qs && !qs->empty() ? bench::msSince(t0) : -1;
  }

  int64_t results() { return users_.query("SELECT count(*) AS n FROM GameResult")[0].integerOr("n", 0); }
  int64_t questionCount() {
    return questions_.query("SELECT count(*) AS n FROM Question")[0].integerOr("n", 0);
  }

 private:
  // Writes the GameResult row directly, with no answers and no statistics. Each row is 37 seconds
  // later than the one before, and its figures follow the running count: i = 10 gives 6 right, 2
  // wrong, 8 in total, a score of 6 and 50 seconds of play.
  bool addResult(int64_t child, const std::string& category) {
    clock_->advance(37000);
    const int i = static_cast<int>(++added_);
    return users_.exec(
        "INSERT INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, IncorrectAnswers, "
        "TotalAnswers, "
        "Score, PlayingTime, GameOverride, Position, CreatedDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        {utils::uuid4(links_.rng()), child, "en_read", category, int64_t{5 + i % 9}, int64_t{i % 4},
         int64_t{5 + i % 9 + i % 4}, int64_t{5 + i % 9}, int64_t{40 + i % 50}, int64_t{2}, int64_t{1},
         db::utcDateTime(clock_->nowMs())});
  }

  fs::path root_;
  std::unique_ptr<eng::Engine> engine_;
  eng::FakeWallClock* clock_ = nullptr;
  RunState store_;
  // Declared before the services because they are constructed with it; members are destroyed in
  // reverse order, so it also outlives them.
  AppContext links_;
  QuestionService questions_{links_};
  UserDataService users_{links_};
  GameResultService results_{links_};
  InventoryService inventory_{links_};
  LearningSettingService settings_{links_};
  ManifestService manifest_{links_};
  std::vector<std::string> codes_;
  std::optional<std::vector<Question>> question_;
  std::vector<int64_t> children_;
  int64_t added_ = 0;
  bool ok_ = false;
};

// The process id keeps runs at the same time apart. Within one run the name can repeat, so one
// Bench must be gone before the next is made in the same place.
fs::path folder(const fs::path& under) { return under / ("wobbet-db-bench-" + std::to_string(::getpid())); }

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quickRun(argc, argv);
  const int stores = quick ? 20 : 300;
  const int few = 100, many = quick ? 1000 : 10000;
  const int others = quick ? 1000 : 10000;
  // Opened on the main thread, which also makes the stores.
  InstructionCounter counter;

  const fs::path shm = "/dev/shm";
  const bool tmpfs = onTmpfs(shm);
  const fs::path cpuDir = tmpfs ? shm : fs::temp_directory_path();
  std::printf("store_cpu_folder: %s on %s%s\n", cpuDir.c_str(), fileSystem(cpuDir).c_str(),
              tmpfs ? "" : " (no tmpfs at /dev/shm: these figures include the disk)");
  {
    Bench b(folder(cpuDir), others);
    if (!b.ok()) return 1;
    bench::figure("questions_in_content", static_cast<double>(b.questionCount()), "count", 0);
    std::vector<double> questionsMs;
    for (int run = 0; run < 300; ++run) {
      const double ms = b.getQuestionsMs(run);
      if (ms < 0) return 1;
      questionsMs.push_back(ms);
    }
    // The smaller count comes first because growTo() can only add plays.
    for (int plays : {few, many}) {
      if (!b.growTo(plays)) return 1;
      Stores s;
      if (!b.store(stores, s, counter)) return 1;
      const std::string name = "store_result_" + std::to_string(plays) + "_plays";
      // A quick run stops at 1,000 plays, so it prints neither the goal nor the earlier CPU
      // figure.
      const bool target = plays == 10000;
      bench::figure(name + "_cpu_median", bench::stats(s.cpuMs).median, "ms", 3,
                    target ? "13.5 ms at 2,600 plays" : "", target ? "at most 1 ms" : "");
      // With 300 stores this is index 297 of the sorted times, the third slowest; with the 20 of a
      // quick run it is the slowest.
      bench::figure(name + "_cpu_p99", bench::stats(s.cpuMs).p99, "ms", 3);
      bench::figure(name + "_wall_median", bench::stats(s.wallMs).median, "ms", 3);
      if (counter.ok())
        bench::figure(name + "_instructions_median", bench::stats(s.instructions).median, "count", 0,
                      plays == few ? "" : "2.76 M at 2,600 plays");
    }
    if (!counter.ok())
      std::printf("instructions: not counted (the kernel allows no performance counters here)\n");
    bench::figure("results_in_user_db", static_cast<double>(b.results()), "count", 0);
    const bench::Stats q = bench::stats(questionsMs);
    bench::figure("get_questions_median", q.median, "ms", 3);
    bench::figure("get_questions_p99", q.p99, "ms", 3);
  }
  {
    // The disk: each commit waits for its flush.
    std::printf("store_disk_folder: %s on %s\n", fs::temp_directory_path().c_str(),
                fileSystem(fs::temp_directory_path()).c_str());
    // No other children's results here: the empty loop still succeeds, so ok() holds. The first
    // Bench has already closed and removed its folder at the end of its block.
    Bench b(folder(fs::temp_directory_path()), 0);
    if (!b.ok() || !b.growTo(few)) return 1;
    Stores s;
    if (!b.store(quick ? 5 : 50, s, counter)) return 1;
    bench::figure("store_result_on_disk_wall_median", bench::stats(s.wallMs).median, "ms", 3);
  }
  return 0;
}
