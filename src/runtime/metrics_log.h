#pragma once
// The stream metrics: the CSV log of the overlay (lines buffered and written in batches) and the
// per-frame figures the debug graphs show.
#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

class MetricsLog {
 public:
  static constexpr int METRICS_BUFFER_SIZE = 120;
  static constexpr const char* HEADER = "Timestamp,DisplayFPS,PipeInterval,IsStutter,FPSDiff";

  // Creates logs/metrics_log_<unix seconds>.csv in `public_folder` (and the logs folder when
  // missing). A log that cannot be created keeps running without a file.
  bool start(const std::string& public_folder);
  void add(std::int64_t timestamp_us, double display_fps, double pipe_interval, bool stutter, double fps_diff);
  void flush();
  void stop();  // flushes and closes
  ~MetricsLog() { stop(); }

  bool active() const { return active_; }
  const std::string& path() const { return path_; }
  std::size_t buffered() const { return lines_.size(); }

 private:
  bool active_ = false;
  bool has_file_ = false;
  std::string path_;
  std::vector<std::string> lines_;
};

struct FrameMetrics {
  double display_fps = 0;  // 1000 / max(0.1, ms since the previous frame)
  double pipe_rate = 0;    // 1000 / max(0.1, interval); 0 while the interval is 0
  double fps_diff = 0;     // pipe rate - display rate; 0 when its magnitude exceeds 200
};
FrameMetrics frame_metrics(double frame_ms, double pipe_interval_ms);

// Points of a debug graph's polyline: one per history entry, x = i * width / max_samples,
// y = height - norm * height with norm clamped to 0..1 (a range at most 0.001 counts as 1).
struct GraphPoint {
  float x, y;
};
void graph_points(const std::vector<float>& history, int max_samples, float min_value, float max_value, float width,
                  float height, std::vector<GraphPoint>& out);

}  // namespace runtime
