#pragma once
// One background thread that runs jobs one after another (a second job waits
// until the first has ended). Jobs see a stop request; each job's completion
// is posted to the event thread. App code never sees the thread itself.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/Lifetime.h"

namespace eng {

class EventQueue;

class Worker {
 public:
  using Job = std::function<void(const std::atomic<bool>& stopRequested)>;

  explicit Worker(EventQueue& events);
  ~Worker();  // asks the running job to stop and waits for it; queued jobs are dropped
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `job` on the worker thread after earlier jobs, then posts `onDone`
  // (when given, and while its owner lives) to the event thread.
  void submit(Job job, std::function<void()> onDone = {}, LifeToken owner = {});
  // Jobs queued or running.
  int pending() const { return pending_.load(); }

 private:
  struct Entry {
    Job job;
    std::function<void()> onDone;
    LifeToken owner;
  };
  void loop();

  EventQueue& events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::atomic<bool> stop_{false};
  std::atomic<int> pending_{0};
  std::thread thread_;
};

}  // namespace eng
