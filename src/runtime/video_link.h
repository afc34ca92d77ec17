#pragma once
// The app's side of the console link: a reader thread that opens the input and video pipes,
// writes queued input records, frames video packets into a triple buffer, tracks the shim's
// acknowledgements and replays records after a stall; and the UI thread's half (records made
// during a frame, presenting the newest picture). The hub node owns one and drives it each frame.
#include "runtime/shim_link.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

class VideoLink {
 public:
  static constexpr int ACK_PENDING_THRESHOLD = 3;
  static constexpr int ACK_STAGNATION_FRAMES = 10;
  static constexpr int START_DELAY_MS = 200;
  static constexpr int HELD_WAIT_MS = 50;
  static constexpr int FAILED_OPEN_WAIT_MS = 500;
  static constexpr int EMPTY_READ_WAIT_MS = 1;  // only while the writer is gone
  // Longest wait on the video pipe; a packet or a wake-up (records, a reset) ends it at once.
  static constexpr int READ_WAIT_MS = 100;

  using Picture = std::array<std::uint8_t, link::DISPLAY_BYTES>;

  // `package_dir` holds tmp/pico8.vid and tmp/pico8.in.
  explicit VideoLink(std::string package_dir);
  ~VideoLink();  // stops the reader at its next turn; never joins it
  VideoLink(const VideoLink&) = delete;
  VideoLink& operator=(const VideoLink&) = delete;

  // Starts the reader thread (once). It waits START_DELAY_MS before its first turn.
  void start();
  // Reader asks for the loading indicator; called on the UI thread (through the UI queue), only
  // when the wanted state changes.
  void set_loading_handler(std::function<void(bool visible)> handler);

  // --- launcher side (UI thread) ---
  void hold_connection();
  void allow_connection();
  void block_reconnect();
  bool is_pipe_reset_complete() const;
  bool has_pico_started() const;

  // --- records made on the UI thread during a frame ---
  void send_key(int scancode, bool pressed, bool repeat, int modifiers);
  void send_input(int code);
  void send_mouse(int x, int y, int mask);
  const std::vector<link::Record>& frame_records() const { return main_thread_input_buffer_; }
  // Moves the frame's records to the reader in one batch (end of the frame step).
  void flush_frame_records();

  // --- presenting (UI thread) ---
  // When a newer complete picture exists, calls `upload` with it and returns true. The buffer
  // is not refilled while `upload` runs.
  bool present(const std::function<void(const Picture&)>& upload);

  // --- values for the overlays ---
  std::uint8_t navstate() const;
  int raw_master_state() const;
  int raw_volume() const;
  int take_fps_frame_count();
  float metrics_pipe_interval() const;
  void set_metrics_enabled(bool on);

  // --- for tests ---
  std::size_t pending_ack_count() const;
  std::size_t input_queue_size() const;
  std::size_t receive_buffer_high_water() const;
  std::uint16_t last_echo() const;
  int packets_framed() const;
  bool connected() const;

  // The process-wide key/character sequence counter: never reset, 0 skipped.
  static std::uint16_t _next_seq();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::vector<link::Record> main_thread_input_buffer_;
  int read_index_ = -1;
  std::uint64_t presented_seq_ = 0;  // the picture count when the UI thread last presented
  bool started_ = false;
};

}  // namespace runtime
