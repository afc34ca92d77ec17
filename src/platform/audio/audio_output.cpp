/*
 * Plays stereo float frames that the caller pushes into a ring buffer. One consumer empties the
 * ring: SDL's audio callback when a device opens, otherwise a thread that discards frames at the
 * pace a device would play them, so a caller that waits for free space keeps moving either way.
 * The two sides share the ring without a lock, which holds only with one pushing thread and one
 * consumer. Destruction ends the consumer before the ring goes.
 */
#include "platform/audio/audio_output.h"

#include "platform/sys/log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

namespace {

// Frames the device asks for per callback: small next to the 0.1 s ring, so the ring stays the
// latency that matters.
constexpr Uint16 DEVICE_CHUNK_FRAMES = 512;
// Tick of the silent consumer.
constexpr auto SILENT_TICK = std::chrono::milliseconds(10);

float clamp_sample(float v) {
  if (v > 1.0f) return 1.0f;
  if (v < -1.0f) return -1.0f;
  // NaN fails both comparisons above and arrives here; infinities have already been clamped to 1
  // or -1.
  if (v != v) return 0.0f;  // NaN
  return v;
}

// Single-producer single-consumer ring of stereo frames. Counters only grow; the fill level is
// their difference, so a full ring and an empty one never look alike.
class FrameRing {
 public:
  // Capacity counts frames and each frame takes two floats. It must be at least 1, since positions
  // are taken modulo the capacity; the AudioOutput constructor sees to that.
  explicit FrameRing(int capacity) : capacity_(capacity), samples_(static_cast<size_t>(capacity) * 2, 0.0f) {}

  int capacity() const { return capacity_; }

  // Meant for the producer: the consumer can only free more space meanwhile, so at least this many
  // frames will fit in the next push.
  int free_frames() const {
    std::uint64_t w = written_.load(std::memory_order_relaxed);
    std::uint64_t r = read_.load(std::memory_order_acquire);
    return capacity_ - static_cast<int>(w - r);
  }

  // Producer side.
  int push(const float* interleaved, int frames) {
    if (!interleaved || frames <= 0) return 0;
    std::uint64_t w = written_.load(std::memory_order_relaxed);
    // Pairs with the release store in pop(): the consumer has finished copying these slots before
    // they are overwritten.
    std::uint64_t r = read_.load(std::memory_order_acquire);
    // A push larger than the free space is cut short, and the caller learns from the return value
    // how much was taken.
    int n = std::min(frames, capacity_ - static_cast<int>(w - r));
    if (n <= 0) return 0;
    size_t start = static_cast<size_t>(w % static_cast<std::uint64_t>(capacity_)) * 2;
    size_t total = static_cast<size_t>(n) * 2;
    // With capacity 2205, w = 2200 and n = 10, start is 4400 of 4410 floats: the first 10 floats
    // fill the end and the other 10 go to the front.
    size_t first = std::min(total, samples_.size() - start);
    for (size_t i = 0; i < first; ++i) samples_[start + i] = clamp_sample(interleaved[i]);
    for (size_t i = first; i < total; ++i) samples_[i - first] = clamp_sample(interleaved[i]);
    // The release store comes after the samples are written, so a consumer that sees the new count
    // also sees the data.
    written_.store(w + static_cast<std::uint64_t>(n), std::memory_order_release);
    return n;
  }

  // Consumer side: copies up to `frames` frames into `out` (interleaved), returns how many.
  int pop(float* out, int frames) {
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    std::uint64_t w = written_.load(std::memory_order_acquire);
    int n = std::min(frames, static_cast<int>(w - r));
    if (n <= 0) return 0;
    size_t start = static_cast<size_t>(r % static_cast<std::uint64_t>(capacity_)) * 2;
    size_t total = static_cast<size_t>(n) * 2;
    size_t first = std::min(total, samples_.size() - start);
    std::memcpy(out, samples_.data() + start, first * sizeof(float));
    if (total > first) std::memcpy(out + first, samples_.data(), (total - first) * sizeof(float));
    read_.store(r + static_cast<std::uint64_t>(n), std::memory_order_release);
    return n;
  }

  // Consumer side: drops up to `frames` frames unplayed.
  void skip(int frames) {
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    std::uint64_t w = written_.load(std::memory_order_acquire);
    // Only the read counter moves; capped at the fill level, it cannot overtake the writer.
    int n = std::min(frames, static_cast<int>(w - r));
    if (n > 0) read_.store(r + static_cast<std::uint64_t>(n), std::memory_order_release);
  }

 private:
  const int capacity_;
  std::vector<float> samples_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
};

}  // namespace

struct AudioOutput::Impl {
  int rate;
  FrameRing ring;
  SDL_AudioDeviceID device = 0;
  bool audio_subsystem = false;
  // Set by the first successful push, so the silence before playback starts is not counted as
  // underruns.
  std::atomic<bool> pushed{false};
  std::atomic<long long> underruns{0};
  std::string driver;

  // Silent consumer, used when no device could be opened.
  std::thread silent;
  std::mutex silent_mutex;
  std::condition_variable silent_wake;
  bool silent_stop = false;

  Impl(int r, int capacity) : rate(r), ring(capacity) {}

  // Runs on SDL's audio thread and takes no lock, so the producer cannot make it wait. `len` is in
  // bytes at 8 per frame: 512 frames are 4096 bytes.
  static void SDLCALL callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(userdata);
    float* out = reinterpret_cast<float*>(stream);
    int frames = len / static_cast<int>(2 * sizeof(float));
    int got = self->ring.pop(out, frames);
    // An empty ring plays silence; the stream itself never stops.
    if (got < frames) {
      std::memset(out + static_cast<size_t>(got) * 2, 0, static_cast<size_t>(frames - got) * 2 * sizeof(float));
      // Counts callbacks that came up short, not missing frames.
      if (self->pushed.load(std::memory_order_relaxed)) self->underruns.fetch_add(1, std::memory_order_relaxed);
    }
  }

  bool open_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      platform::log(std::string("AudioOutput: no audio driver (") + SDL_GetError() + ")");
      return false;
    }
    audio_subsystem = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DEVICE_CHUNK_FRAMES;
    want.callback = &Impl::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, the callback always sees
    // float stereo at our rate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      platform::log(std::string("AudioOutput: cannot open an audio device (") + SDL_GetError() + ")");
      // Undone here and the flag cleared, so the destructor does not quit the subsystem a second
      // time.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_subsystem = false;
      return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    // SDL opens devices paused; the callback starts running from here.
    SDL_PauseAudioDevice(device, 0);
    platform::log("AudioOutput: playing through " + driver + " at " + std::to_string(rate) + " Hz, " +
                  std::to_string(ring.capacity()) + " frames buffered");
    return true;
  }

  void start_silent() {
    platform::log("AudioOutput: no audio device, the stream plays into silence");
    silent = std::thread([this] {
      using clock = std::chrono::steady_clock;
      const auto start = clock::now();
      // Frames due since the start, not per tick, so rounding does not add up: at 22050 Hz, 10 ms
      // is 220.5 frames, and the first two ticks drop 220 and then 221.
      std::int64_t accounted = 0;
      std::unique_lock lock(silent_mutex);
      // The lock is released while waiting. A timeout returns false and runs one tick; silent_stop
      // ends the loop at once.
      while (!silent_wake.wait_for(lock, SILENT_TICK, [this] { return silent_stop; })) {
        auto elapsed_us = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
        std::int64_t due_total = elapsed_us * rate / 1000000;
        // Frames due while the ring was empty were silence; they are not owed later.
        ring.skip(static_cast<int>(std::min<std::int64_t>(due_total - accounted, ring.capacity())));
        accounted = due_total;
      }
    });
  }

  // Both consumers use the ring, so they must have ended before the members are destroyed. A
  // std::thread still joinable at that point would also terminate the program.
  ~Impl() {
    if (device != 0) SDL_CloseAudioDevice(device);  // waits for a running callback
    if (audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (silent.joinable()) {
      {
        std::lock_guard lock(silent_mutex);
        // Set under the mutex, so the change cannot slip in between the thread's check and its
        // wait and leave the notification unheard.
        silent_stop = true;
      }
      silent_wake.notify_all();
      silent.join();
    }
  }
};

AudioOutput::AudioOutput(int mix_rate, double buffer_seconds) {
  // Zero or negative arguments fall back to the defaults, which give 22050 * 0.1 = 2205 frames. A
  // NaN duration does too, as it fails the comparison.
  int rate = mix_rate > 0 ? mix_rate : 22050;
  double seconds = buffer_seconds > 0 ? buffer_seconds : 0.1;
  int capacity = std::max(1, static_cast<int>(std::lround(rate * seconds)));
  impl_ = std::make_unique<Impl>(rate, capacity);
  if (!impl_->open_device()) impl_->start_silent();
}

AudioOutput::~AudioOutput() = default;

int AudioOutput::frames_available() const { return impl_->ring.free_frames(); }

int AudioOutput::push_frames(const float* interleaved, int frames) {
  const int taken = impl_->ring.push(interleaved, frames);
  // Relaxed is enough: the flag only gates the underrun count and guards no other data.
  if (taken > 0) impl_->pushed.store(true, std::memory_order_relaxed);
  return taken;
}

bool AudioOutput::push_frame(float left, float right) {
  const float frame[2] = {left, right};
  // False means the ring was full and the frame was not queued.
  return push_frames(frame, 1) == 1;
}

long long AudioOutput::underruns() const { return impl_->underruns.load(std::memory_order_relaxed); }

int AudioOutput::buffer_frames() const { return impl_->ring.capacity(); }

int AudioOutput::mix_rate() const { return impl_->rate; }

bool AudioOutput::has_device() const { return impl_->device != 0; }

const std::string& AudioOutput::driver() const { return impl_->driver; }

}  // namespace platform::audio
