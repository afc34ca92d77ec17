/*
 * Buffers metric lines and appends them to a CSV file in batches, and computes the figures and
 * curve points that the graphs show. A log runs from start to stop: add collects lines, flush
 * writes them out when the buffer is full, and stop writes the rest. The two free functions keep
 * no state and do not need a running log.
 */
#include "runtime/metrics_log.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace runtime {

bool MetricsLog::start(const std::string& public_folder) {
  // Ends a running log first, so its buffered lines go to the old file before path_ changes.
  stop();
  active_ = true;
  lines_.clear();
  lines_.reserve(METRICS_BUFFER_SIZE);
  const std::string folder = public_folder + "/logs";
  char name[64];
  std::snprintf(name, sizeof name, "metrics_log_%lld.csv", static_cast<long long>(platform::unix_now()));
  path_ = folder + "/" + name;
  // The header creates the file; flush later only appends to it.
  has_file_ = platform::fs::make_dirs(folder) && platform::fs::write_text(path_, std::string(HEADER) + "\n");
  if (!has_file_) platform::log("Metrics: cannot create " + path_ + ", graphs run without a log");
  return has_file_;
}

void MetricsLog::add(std::int64_t timestamp_us, double display_fps, double pipe_interval, bool stutter, double fps_diff) {
  if (!active_) return;
  char line[128];
  std::snprintf(line, sizeof line, "%lld,%.2f,%.2f,%d,%.2f", static_cast<long long>(timestamp_us), display_fps,
                pipe_interval, stutter ? 1 : 0, fps_diff);
  lines_.emplace_back(line);
  if (static_cast<int>(lines_.size()) >= METRICS_BUFFER_SIZE) flush();
}

void MetricsLog::flush() {
  if (lines_.empty()) return;
  // Without a file the lines are still cleared below, so the buffer does not grow while the graphs
  // run.
  if (has_file_) {
    std::string block;
    for (const auto& l : lines_) block += l + "\n";
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (f) {
      std::fwrite(block.data(), 1, block.size(), f);
      std::fflush(f);
      std::fclose(f);
    }
  }
  lines_.clear();
}

void MetricsLog::stop() {
  // Makes a repeated stop harmless, which the destructor relies on after an explicit one.
  if (!active_) return;
  flush();
  active_ = false;
}

FrameMetrics frame_metrics(double frame_ms, double pipe_interval_ms) {
  FrameMetrics m;
  // The floor of 0.1 ms avoids dividing by zero and caps the rate at 10000.
  m.display_fps = 1000.0 / std::max(0.1, frame_ms);
  m.pipe_rate = pipe_interval_ms == 0 ? 0.0 : 1000.0 / std::max(0.1, pipe_interval_ms);
  m.fps_diff = m.pipe_rate - m.display_fps;
  // A difference this large is treated as an outlier: an interval of 1 ms against a 60 Hz display
  // gives about 940 and is shown as 0.
  if (std::fabs(m.fps_diff) > 200) m.fps_diff = 0;
  return m;
}

void graph_points(const std::vector<float>& history, int max_samples, float min_value, float max_value, float width,
                  float height, std::vector<GraphPoint>& out) {
  out.clear();
  const float step = width / static_cast<float>(std::max(1, max_samples));
  float range = max_value - min_value;
  if (range <= 0.001f) range = 1.0f;
  for (std::size_t i = 0; i < history.size(); ++i) {
    // Values outside the range stick to the edge. Since y grows downwards, 4 in a range of 0 to 16
    // gives 0.25, which is y = 75 at a height of 100.
    const float norm = std::clamp((history[i] - min_value) / range, 0.0f, 1.0f);
    out.push_back({static_cast<float>(i) * step, height - norm * height});
  }
}

}  // namespace runtime
