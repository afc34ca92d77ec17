#pragma once
// Time: monotonic milliseconds for timers, monotonic microseconds for metrics, Unix seconds for
// stored times. The process-wide clock can be replaced by a manual one in tests.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t monotonic_us() const = 0;
  virtual std::int64_t unix_seconds() const = 0;
  std::int64_t monotonic_ms() const { return monotonic_us() / 1000; }
};

class SystemClock final : public Clock {
 public:
  std::int64_t monotonic_us() const override;
  std::int64_t unix_seconds() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start_ms = 1000, std::int64_t unix_s = 1700000000)
      : us_(start_ms * 1000), unix_(unix_s) {}
  std::int64_t monotonic_us() const override { return us_.load(); }
  std::int64_t unix_seconds() const override { return unix_.load(); }
  void advance_ms(std::int64_t ms) { us_ += ms * 1000; }
  void advance_us(std::int64_t us) { us_ += us; }
  void set_unix_seconds(std::int64_t s) { unix_ = s; }

 private:
  std::atomic<std::int64_t> us_;
  std::atomic<std::int64_t> unix_;
};

// The process-wide clock (a SystemClock unless replaced).
const Clock& clock();
// Replaces the process-wide clock; nullptr restores the system clock. The caller keeps ownership.
void set_clock(const Clock* c);

inline std::int64_t now_ms() { return clock().monotonic_ms(); }
inline std::int64_t now_us() { return clock().monotonic_us(); }
inline std::int64_t unix_now() { return clock().unix_seconds(); }

// Real sleeps (always real time, whatever the process clock).
void sleep_ms(int ms);

}  // namespace platform
