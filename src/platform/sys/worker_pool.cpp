/*
 * Runs submitted tasks on a fixed set of threads that share one queue, one mutex and a count of
 * busy workers.
 */
#include "platform/sys/worker_pool.h"

#include "platform/sys/log.h"

#include <exception>

namespace platform {

WorkerPool::WorkerPool(unsigned threads) {
  // With no worker, queued tasks would never run and wait_idle would block forever.
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Checked after the wait, so a stopping pool still empties its queue before the workers
      // leave.
      if (tasks_.empty()) return;  // stopping and nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
      // Counted under the lock that removed the task, so wait_idle cannot see an empty queue while
      // the task is uncounted.
      ++busy_;
    }
    // An exception leaving a thread's function would end the process, and busy_ would not be
    // lowered.
    try {
      task();
    } catch (const std::exception& e) {
      log(std::string("WorkerPool: task failed: ") + e.what());
    } catch (...) {
      log("WorkerPool: task failed");
    }
    {
      std::lock_guard lock(mutex_);
      --busy_;
      if (tasks_.empty() && busy_ == 0) idle_.notify_all();
    }
  }
}

WorkerPool& WorkerPool::shared() {
  // Never destroyed: tasks may still be running while static objects go away at exit.
  static WorkerPool* pool = new WorkerPool(2);
  return *pool;
}

}  // namespace platform
