#pragma once
// Work handed back to the event thread from other threads, and the count of
// work still running elsewhere. The engine owns one and runs what was posted
// at the start of each frame; code that only unpacks or queries on a thread
// of its own (the data services and their tests) can be handed one without
// an engine.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class EventQueue {
 public:
  using Call = std::function<void(const std::function<void()>& fn)>;

  // Thread safe: `fn` runs on the event thread at the next `runPosted`.
  void post(std::function<void()> fn);
  bool hasPosted() const { return hasPosted_.load(); }
  // Runs what was posted so far, in the order it was posted; each through
  // `call` when given (the engine reports what throws), else directly.
  void runPosted(const Call& call = {});

  // Thread safe: real work in flight (requests, unpacking, a worker's job).
  void beginWork() { inFlight_.fetch_add(1); }
  void endWork() { inFlight_.fetch_sub(1); }
  int workInFlight() const { return inFlight_.load(); }

  // Called after each post, so a loop asleep on input wakes (nothing: none).
  // Taken under the queue's lock: once cleared, no post reaches it.
  void setWake(std::function<void()> wake);

  // For tools and tests without a frame loop: runs what is posted until no
  // work is in flight and nothing is left to run, or `timeoutMs` of real time
  // has passed (false then).
  bool drain(int timeoutMs);

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_, batch_;  // the batch keeps its capacity between runs
  std::function<void()> wake_;
  std::atomic<int> inFlight_{0};
  std::atomic<bool> hasPosted_{false};
};

}  // namespace eng
