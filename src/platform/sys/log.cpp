/*
 * Copies each logged line to standard error and into the buffer of each live capture. A capture
 * adds a raw pointer to its buffer on construction and removes it on destruction. One mutex guards
 * that list and the buffers, so captures can be read while other threads log.
 */
#include "platform/sys/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

struct LogCapture::Lines {
  std::vector<std::string> lines;
};

namespace {
std::mutex g_mutex;
// Built on first use, so a capture created during static initialization still finds a constructed
// list. Callers hold g_mutex.
std::vector<LogCapture::Lines*>& captures() {
  static std::vector<LogCapture::Lines*> list;
  return list;
}
}  // namespace

void log(std::string_view line) {
  std::lock_guard lock(g_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  for (auto* c : captures()) c->lines.emplace_back(line);
}

LogCapture::LogCapture() : lines_(std::make_shared<Lines>()) {
  std::lock_guard lock(g_mutex);
  captures().push_back(lines_.get());
}

LogCapture::~LogCapture() {
  std::lock_guard lock(g_mutex);
  auto& list = captures();
  list.erase(std::remove(list.begin(), list.end(), lines_.get()), list.end());
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(g_mutex);
  return lines_->lines;
}

// Takes no lock itself: count locks g_mutex, which is not recursive.
bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(std::count_if(lines_->lines.begin(), lines_->lines.end(),
                                        [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

void LogCapture::clear() {
  std::lock_guard lock(g_mutex);
  lines_->lines.clear();
}

}  // namespace platform
