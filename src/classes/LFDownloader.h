#pragma once
// The large-file downloader: one file fetched by a background worker in
// ranged chunks (several at once) written to chunk files that survive a cut,
// then joined in order into the target. The event thread learns the outcome by polling the job's flags.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lifetime.h"

namespace eng {
class Engine;
class Worker;
class Http;
}  // namespace eng
struct AppContext;

class LFDownloader {
 public:
  static constexpr int64_t chunkSize = 131072;
  // Ranges asked for at once: one round trip per range would bound a 20 ms
  // link to a few MB/s; each takes a connection unless the server speaks HTTP/2.
  static constexpr int rangesInFlight = 8;
  static constexpr double pollMs = 5000;

  // The flags one job shares with its worker; a new job never touches them.
  struct JobFlags {
    std::atomic<int> doneFlag{0};    // the worker ended (assembled or failed)
    std::atomic<int> cancelFlag{0};  // the main side asks it to stop
  };
  using DoneFn = std::function<void(bool ok, int64_t bytes)>;

  // `http` is asked whether the device is on mobile data (its poll then
  // reports at once).
  LFDownloader(eng::Engine& engine, eng::Http& http, AppContext& links);
  ~LFDownloader();
  LFDownloader(const LFDownloader&) = delete;
  LFDownloader& operator=(const LFDownloader&) = delete;

  // `localPath` is relative to the documents folder. onDone runs once, with
  // (true, size) or (false, 0).
  void download(const std::string& localPath, const std::string& url, int64_t manifestType, DoneFn onDone);
  // Stops every job not yet ended before its next chunk; their polls end with
  // (false, 0) and never report a later job's outcome.
  void cancel();

  // Tests: the chunk file names of a prefix.
  static std::string chunkName(const std::string& prefix, int64_t i) { return prefix + std::to_string(i); }

 private:
  struct Job;
  void startPoll(const std::shared_ptr<Job>& job);
  void finishPoll(const std::shared_ptr<Job>& job);
  static void work(const std::shared_ptr<Job>& job, const std::atomic<bool>& stop);
  std::string newPrefix();

  eng::Engine& engine_;
  eng::Http& http_;
  AppContext& links_;
  std::unique_ptr<eng::Worker> worker_;
  std::vector<std::shared_ptr<Job>> jobs_;  // not yet reported
  uint64_t polls_ = 0;                      // names each job's poll timer
  eng::Lifetime life_;
};
