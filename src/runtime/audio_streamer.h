#pragma once
// The "stream" sound backend's client: the console's sound arrives as headerless PCM (mono s16le
// at 22050 Hz) over a TCP connection to the environment's sound server and is played through the
// platform's audio output. Everything runs on the UI thread, once per displayed frame, with
// buffers of fixed size: nothing is allocated after construction.
#include "platform/audio/audio_output.h"
#include "platform/net/tcp_client.h"
#include "runtime/shim_link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace runtime {

class AudioStreamer {
 public:
  static constexpr int MIX_RATE = link::MIX_RATE;
  static constexpr double BUFFER_SIZE_SECONDS = 0.1;
  static constexpr int BYTES_PER_SAMPLE = 2;
  static constexpr int RECONNECT_DELAY_MS = 50;
  // More than 0.15 s waiting is cut back to the newest 0.1 s: the delay to the speaker stays
  // bounded whatever the output or the frame rate did.
  static constexpr std::size_t MAX_BUFFERED_BYTES = 6615;
  static constexpr std::size_t TRIMMED_BUFFER_BYTES = 4410;

  // Starts the output and the first connection. The address is the stream's own unless a test
  // serves it elsewhere.
  explicit AudioStreamer(std::string host = std::string(link::TCP_HOST), int port = link::TCP_PORT);
  AudioStreamer(const AudioStreamer&) = delete;
  AudioStreamer& operator=(const AudioStreamer&) = delete;

  // One displayed frame: connection status, reconnect, read, play.
  void process();

  platform::TcpClient::Status status() const { return client_.status(); }
  platform::audio::AudioOutput& output() { return output_; }
  // Bytes received and not yet played.
  std::size_t buffered_bytes() const { return buffered_; }
  // Counters since construction, for the metrics and the benchmark.
  std::uint64_t frames_pushed() const { return frames_pushed_; }
  std::uint64_t bytes_dropped() const { return bytes_dropped_; }
  int connection_attempts() const { return attempts_; }

 private:
  void _connect();
  void _note_status();
  void _read();
  void _play();
  void _drop_front(std::size_t n);

  const std::string host_;
  const int port_;
  platform::audio::AudioOutput output_;
  platform::TcpClient client_;
  std::optional<platform::TcpClient::Status> last_status_;
  std::int64_t last_attempt_ms_ = 0;
  int attempts_ = 0;

  std::array<std::uint8_t, MAX_BUFFERED_BYTES> buffer_{};
  std::size_t buffered_ = 0;
  // Incoming bytes that the cap throws away are read into here.
  std::array<std::uint8_t, 4096> discard_{};
  // One frame's conversion: at most every whole sample buffered.
  std::array<float, 2 * (MAX_BUFFERED_BYTES / BYTES_PER_SAMPLE + 1)> frames_{};

  std::uint64_t frames_pushed_ = 0;
  std::uint64_t bytes_dropped_ = 0;
};

}  // namespace runtime
