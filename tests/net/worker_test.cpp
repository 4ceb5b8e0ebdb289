/*
 * Checks that a Worker runs its jobs on another thread in the order they were submitted, hands
 * their completions to the EventQueue, and on destruction raises the stop flag and waits for the
 * running job.
 */
#include "engine/Worker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/EventQueue.h"

namespace {

TEST(Worker, JobsRunInOrderAndCompleteOnTheEventThread) {
  eng::EventQueue events;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> ran;  // written by the worker, read after the completions
  std::vector<int> completed;
  {
    eng::Worker worker(events);
    for (int i = 0; i < 3; ++i)
      worker.submit([&, i](const std::atomic<bool>&) { ran.push_back(i); },
                    [&, i] {
                      EXPECT_EQ(std::this_thread::get_id(), mainThread);
                      completed.push_back(i);
                    });
    EXPECT_TRUE(completed.empty());  // nothing completes before the event thread runs what was posted
    // Completions run inside drain, on the calling thread, which is why their thread id must be
    // the test's own.
    ASSERT_TRUE(events.drain(5000));
    EXPECT_EQ(events.workInFlight(), 0);
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(completed, (std::vector<int>{0, 1, 2}));
}

TEST(Worker, DestructionStopsTheRunningJob) {
  eng::EventQueue events;
  // Declared outside the block because the job still writes it while the worker is being
  // destroyed.
  std::atomic<bool> sawStop{false};
  // The test waits for this before leaving the block; otherwise the worker could be destroyed
  // before the job had begun, and sawStop would stay false.
  std::atomic<bool> started{false};
  {
    eng::Worker worker(events);
    worker.submit([&](const std::atomic<bool>& stop) {
      started = true;
      while (!stop) std::this_thread::yield();
      sawStop = true;
    });
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(events.workInFlight(), 0);
}

}  // namespace
