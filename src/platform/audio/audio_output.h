#pragma once
// The generated-audio stream: pushed stereo float frames played at a fixed rate through a buffer of
// fixed length. The UI thread pushes, the device (or, without one, a silent clock-driven consumer)
// pulls; neither side allocates or locks after start.
#include <memory>
#include <string>

namespace platform::audio {

class AudioOutput {
 public:
  // Opens and starts the stream at once. Without a usable audio device the stream still runs:
  // frames are consumed in real time and dropped, so frames_available keeps advancing.
  explicit AudioOutput(int mix_rate = 22050, double buffer_seconds = 0.1);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Stereo frames the buffer can take now (0..buffer_frames()).
  int frames_available() const;
  // Copies up to `frames` interleaved (left, right) frames, values clamped to -1..1; returns how many
  // were taken (never more than frames_available). A null pointer or frames <= 0 takes nothing.
  int push_frames(const float* interleaved, int frames);
  // One frame; false when the buffer is full.
  bool push_frame(float left, float right);

  // Device callbacks that found the buffer short of what they asked for (and played silence for
  // the rest), counted from the first push on: before it, silence is expected. The silent
  // consumer counts none.
  long long underruns() const;

  int buffer_frames() const;
  int mix_rate() const;
  // True when an SDL audio device plays the stream; false for the silent consumer.
  bool has_device() const;
  // The SDL audio driver in use ("pulseaudio", "disk", ...), empty for the silent consumer.
  const std::string& driver() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
