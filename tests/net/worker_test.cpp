#include "engine/Worker.h"

#include <gtest/gtest.h>

#include "support/HeadlessApp.h"

namespace {

TEST(Worker, JobsRunInOrderAndCompleteOnTheEventThread) {
  testsupport::HeadlessApp app;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> ran;  // written by the worker, read after the completions
  std::vector<int> completed;
  {
    eng::Worker worker(app.engine());
    for (int i = 0; i < 3; ++i)
      worker.submit([&, i](const std::atomic<bool>&) { ran.push_back(i); },
                    [&, i] {
                      EXPECT_EQ(std::this_thread::get_id(), mainThread);
                      completed.push_back(i);
                    });
    ASSERT_TRUE(app.runUntil([&] { return completed.size() == 3; }));
    EXPECT_EQ(app.engine().workInFlight(), 0);
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(completed, (std::vector<int>{0, 1, 2}));
}

TEST(Worker, DestructionStopsTheRunningJob) {
  testsupport::HeadlessApp app;
  std::atomic<bool> sawStop{false};
  std::atomic<bool> started{false};
  {
    eng::Worker worker(app.engine());
    worker.submit([&](const std::atomic<bool>& stop) {
      started = true;
      while (!stop) std::this_thread::yield();
      sawStop = true;
    });
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(app.engine().workInFlight(), 0);
}

}  // namespace
