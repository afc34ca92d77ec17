#include "platform/sys/thread.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST(UiQueue, DrainsInOrderAndDefersCallsPostedWhileDraining) {
  std::vector<int> order;
  platform::post_to_ui([&] { order.push_back(1); });
  platform::post_to_ui([&] {
    order.push_back(2);
    platform::post_to_ui([&] { order.push_back(4); });  // waits for the next drain
  });
  platform::post_to_ui([&] { order.push_back(3); });
  EXPECT_EQ(platform::drain_ui_queue(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(platform::ui_queue_size(), 1);
  EXPECT_EQ(platform::drain_ui_queue(), 1);
  EXPECT_EQ(order.back(), 4);
}

TEST(UiQueue, PostsFromManyThreadsKeepPerThreadOrder) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  std::vector<int> last(kThreads, -1);
  bool in_order = true;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &last, &in_order] {
      for (int i = 0; i < kEach; ++i)
        platform::post_to_ui([t, i, &last, &in_order] {
          if (last[t] + 1 != i) in_order = false;
          last[t] = i;
        });
    });
  for (auto& th : threads) th.join();
  platform::drain_ui_queue();
  EXPECT_TRUE(in_order);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kEach - 1);
}

TEST(WorkerPool, RunsEveryTaskOffTheCallingThreadAndReportsIdle) {
  platform::WorkerPool pool(3);
  std::atomic<int> done{0};
  std::mutex m;
  std::vector<std::thread::id> ids;
  for (int i = 0; i < 100; ++i)
    pool.submit([&] {
      {
        std::lock_guard lock(m);
        ids.push_back(std::this_thread::get_id());
      }
      ++done;
    });
  pool.wait_idle();
  EXPECT_EQ(done.load(), 100);
  for (auto id : ids) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(WorkerPool, ThrowingTaskDoesNotKillTheWorker) {
  platform::WorkerPool pool(1);
  std::atomic<bool> ran{false};
  pool.submit([] { throw std::runtime_error("boom"); });
  pool.submit([&] { ran = true; });
  pool.wait_idle();
  EXPECT_TRUE(ran);
}

TEST(DetachedThread, SharedStateOutlivesTheStarter) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  platform::start_detached_thread("test-thread", [flag] { flag->store(true); });
  for (int i = 0; i < 200 && !flag->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(flag->load());
}
