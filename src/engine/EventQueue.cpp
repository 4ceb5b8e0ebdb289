/*
 * Hands callbacks from posting threads to whichever thread calls runPosted, in posting order.
 */
#include "engine/EventQueue.h"

#include <chrono>
#include <thread>

namespace eng {

void EventQueue::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.push_back(std::move(fn));
  hasPosted_.store(true);
  // Runs under the lock, so setWake returns only once a wake in progress has finished.
  if (wake_) wake_();
}

void EventQueue::runPosted(const Call& call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (posted_.empty()) return;
    // Callbacks run unlocked and may post more, which waits for the next call.
    batch_.swap(posted_);
    hasPosted_.store(false);
  }
  for (auto& fn : batch_) {
    if (!fn) continue;
    if (call)
      call(fn);
    else
      fn();
  }
  batch_.clear();
}

void EventQueue::setWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

bool EventQueue::drain(int timeoutMs) {
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    runPosted();
    // Work is read first, so a completion posted just before its work ended is still seen.
    if (workInFlight() <= 0 && !hasPosted()) return true;
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace eng
