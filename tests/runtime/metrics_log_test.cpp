/*
 * Checks the metrics log against real files in temporary folders, and the arithmetic behind the
 * frame figures and the graph points. The log tests fill the buffer up to and past its limit and
 * read the file back to see when rows reach it. The figure and graph tests compare plain calls
 * with worked values.
 */
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "runtime/metrics_log.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace runtime;

TEST(MetricsLog, BuffersAndWritesInBatches) {
  platform::ManualClock clock(1000, 1700000123);
  platform::set_clock(&clock);
  const std::string pub = testsupport::make_temp_dir("pub");
  MetricsLog log;
  ASSERT_TRUE(log.start(pub));
  EXPECT_EQ(log.path(), pub + "/logs/metrics_log_1700000123.csv");
  // One row short of a full buffer, so the file still holds just the header; the next add
  // completes the batch and empties the buffer.
  for (int i = 0; i < MetricsLog::METRICS_BUFFER_SIZE - 1; ++i) log.add(1000 + i, 60, 16.67, i % 2, -0.5);
  EXPECT_EQ(testsupport::read_file(log.path()), std::string(MetricsLog::HEADER) + "\n") << "119 lines wait";
  log.add(5000, 59.999, 16.666, false, 1.005);
  EXPECT_EQ(log.buffered(), 0u);
  auto text = testsupport::read_file(log.path());
  EXPECT_NE(text.find("\n1000,60.00,16.67,0,-0.50\n1001,60.00,16.67,1,-0.50\n"), std::string::npos);
  // 1.005 is written as 1.00 because the nearest double lies just below it.
  EXPECT_NE(text.find("\n5000,60.00,16.67,0,1.00\n"), std::string::npos);
  log.add(6000, 1, 2, true, 3);
  log.stop();
  EXPECT_NE(testsupport::read_file(log.path()).find("6000,1.00,2.00,1,3.00\n"), std::string::npos) << "stop flushes";
  platform::set_clock(nullptr);
}

TEST(MetricsLog, UncreatableFileKeepsRunning) {
  const std::string pub = testsupport::make_temp_dir("pub");
  testsupport::write_file(pub + "/logs", "a file where the folder should be");
  MetricsLog log;
  EXPECT_FALSE(log.start(pub));
  EXPECT_TRUE(log.active());
  // 300 rows are more than two buffers of 120, so the buffer has to be emptied even with no file
  // to take the rows.
  for (int i = 0; i < 300; ++i) log.add(i, 1, 1, false, 0);
  EXPECT_LT(log.buffered(), static_cast<std::size_t>(MetricsLog::METRICS_BUFFER_SIZE));
}

TEST(MetricsLog, FrameFigures) {
  // Rates are 1000 divided by the milliseconds, and the difference is pipe minus display: 20 and
  // 10 ms give 50 and 100, so 50.
  struct Case {
    double frame_ms, interval, fps, pipe, diff;
  } cases[] = {
      {16.0, 16.0, 62.5, 62.5, 0},
      {0.0, 0.0, 10000, 0, 0},          // both capped; the difference is too large to show
      {10.0, 0.0, 100, 0, -100},        // no pipe picture yet
      {20.0, 10.0, 50, 100, 50},
      {1000.0, 2.0, 1, 500, 0},          // |499| > 200
  };
  for (const auto& c : cases) {
    auto m = frame_metrics(c.frame_ms, c.interval);
    EXPECT_DOUBLE_EQ(m.display_fps, c.fps) << c.frame_ms;
    EXPECT_DOUBLE_EQ(m.pipe_rate, c.pipe) << c.interval;
    EXPECT_DOUBLE_EQ(m.fps_diff, c.diff) << c.frame_ms << " " << c.interval;
  }
}

TEST(DebugGraph, PointsClampToTheEdges) {
  std::vector<GraphPoint> pts;
  // Points lie 256 / 128 = 2 apart, so index 3 is at x 6; 16.5 is half of 33 and lands at half the
  // height.
  graph_points({40, -5, 16.5, 0}, 128, 0, 33, 256, 100, pts);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_FLOAT_EQ(pts[0].y, 0) << "above the range draws on the top edge";
  EXPECT_FLOAT_EQ(pts[1].y, 100) << "below it on the bottom edge";
  EXPECT_FLOAT_EQ(pts[2].y, 50);
  EXPECT_FLOAT_EQ(pts[1].x, 2);
  EXPECT_FLOAT_EQ(pts[3].x, 6);
  graph_points({5}, 128, 5, 5, 256, 100, pts);  // empty range counts as 1
  EXPECT_FLOAT_EQ(pts[0].y, 100);
}
