#include "runtime/audio_streamer.h"

#include "platform/sys/clock.h"
#include "platform/sys/log.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace runtime {

using Status = platform::TcpClient::Status;

AudioStreamer::AudioStreamer(std::string host, int port)
    : host_(std::move(host)), port_(port), output_(MIX_RATE, BUFFER_SIZE_SECONDS) {
  platform::log("AudioStreamer: Attempting connection to " + host_ + ":" + std::to_string(port_));
  _connect();
}

void AudioStreamer::_connect() {
  ++attempts_;
  if (!client_.connect(host_, port_))
    platform::log("AudioStreamer: Failed to connect to host. Error Code: " + std::to_string(client_.error_code()));
}

void AudioStreamer::process() {
  client_.poll();
  _note_status();
  switch (client_.status()) {
    case Status::CONNECTED:
      _read();
      _play();
      break;
    case Status::NONE:
    case Status::ERROR: {
      // A server that starts (or restarts) later is picked up on its own.
      const std::int64_t now = platform::now_ms();
      if (now - last_attempt_ms_ > RECONNECT_DELAY_MS) {
        last_attempt_ms_ = now;
        client_ = platform::TcpClient();
        _connect();
      }
      break;
    }
    case Status::CONNECTING:
      break;
  }
}

void AudioStreamer::_note_status() {
  const Status s = client_.status();
  if (last_status_ == s) return;
  last_status_ = s;
  switch (s) {
    case Status::CONNECTED:
      platform::log("AudioStreamer: Connected!");
      // Each sample is small and late is useless: no coalescing on the way.
      client_.set_no_delay(true);
      break;
    case Status::ERROR:
      platform::log("AudioStreamer: Connection Error!");
      break;
    case Status::NONE:
      platform::log("AudioStreamer: Disconnected.");
      break;
    case Status::CONNECTING:
      break;
  }
}

void AudioStreamer::_drop_front(std::size_t n) {
  n = std::min(n, buffered_);
  if (n == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + n, buffered_ - n);
  buffered_ -= n;
}

void AudioStreamer::_read() {
  const int available = client_.available_bytes();
  if (available <= 0) return;
  // What is waiting counts as appended at once: when the total passes the cap, the oldest bytes
  // go, whether they are already buffered or still in the socket, and only the newest stay.
  std::size_t incoming = static_cast<std::size_t>(available);
  const std::size_t total = buffered_ + incoming;
  if (total > MAX_BUFFERED_BYTES) {
    const std::size_t drop = (total - TRIMMED_BUFFER_BYTES) & ~std::size_t{1};  // whole samples
    const std::size_t from_buffer = std::min(drop, buffered_);
    _drop_front(from_buffer);
    std::size_t skip = drop - from_buffer;
    bytes_dropped_ += from_buffer;
    while (skip > 0) {
      const int n = client_.read(discard_.data(), std::min(skip, discard_.size()));
      if (n <= 0) return;  // a failed read is left to the next frame's status
      skip -= static_cast<std::size_t>(n);
      incoming -= static_cast<std::size_t>(n);
      bytes_dropped_ += static_cast<std::size_t>(n);
    }
  }
  while (incoming > 0 && buffered_ < buffer_.size()) {
    const int n = client_.read(buffer_.data() + buffered_, std::min(incoming, buffer_.size() - buffered_));
    if (n <= 0) return;
    buffered_ += static_cast<std::size_t>(n);
    incoming -= static_cast<std::size_t>(n);
  }
}

void AudioStreamer::_play() {
  const std::size_t samples = buffered_ / BYTES_PER_SAMPLE;
  const int n = static_cast<int>(std::min<std::size_t>(samples, static_cast<std::size_t>(
                                                                    std::max(0, output_.frames_available()))));
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* b = buffer_.data() + static_cast<std::size_t>(i) * BYTES_PER_SAMPLE;
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    const float v = static_cast<float>(sample) / 32768.0f;
    frames_[static_cast<std::size_t>(i) * 2] = v;
    frames_[static_cast<std::size_t>(i) * 2 + 1] = v;
  }
  // Room only grows between the two calls, so the output takes all n.
  const int taken = output_.push_frames(frames_.data(), n);
  frames_pushed_ += static_cast<std::uint64_t>(taken);
  _drop_front(static_cast<std::size_t>(taken) * BYTES_PER_SAMPLE);
}

}  // namespace runtime
