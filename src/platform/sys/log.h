#pragma once
// The diagnostic log: plain lines on standard error, no levels. Thread-safe.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

void log(std::string_view line);

// Collects every line logged while it lives (besides printing it), for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;  // some line holds the fragment
  int count(std::string_view fragment) const;      // lines that hold it
  void clear();

 public:
  struct Lines;  // shared with the logger

 private:
  std::shared_ptr<Lines> lines_;
};

}  // namespace platform
