/*
 * Runs submitted jobs in order on one thread, which the first submit starts. mutex_ guards the
 * queue, while beginWork and endWork are paired for each accepted job, whether it runs or is
 * dropped by the destructor.
 */
#include "engine/Worker.h"

#include "engine/EventQueue.h"

namespace eng {

Worker::Worker(EventQueue& events) : events_(events) {}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Dropped jobs will not reach the endWork in loop, so their count is given back here.
    for (size_t i = 0; i < queue_.size(); ++i) events_.endWork();
    pending_ -= static_cast<int>(queue_.size());
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Worker::submit(Job job, std::function<void()> onDone, LifeToken owner) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    queue_.push_back({std::move(job), std::move(onDone), std::move(owner)});
    ++pending_;
    // Real work in flight: a headless clock must not run ahead of it.
    events_.beginWork();
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_one();
}

void Worker::loop() {
  for (;;) {
    Entry e;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      e = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      e.job(stop_);
    } catch (...) {
      // A job reports its failure through its own flags; nothing escapes.
    }
    if (e.onDone && !stop_) {
      // Posted before endWork, so the completion is already queued when the job stops counting as
      // work.
      events_.post([fn = std::move(e.onDone), owner = std::move(e.owner)] {
        if (ownerAlive(owner)) fn();
      });
    }
    --pending_;
    events_.endWork();
  }
}

}  // namespace eng
