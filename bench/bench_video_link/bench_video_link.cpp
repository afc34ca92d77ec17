// Throughput of the console link's reader against a plain read loop on the same kind of FIFO,
// and the per-packet cost of framing and the picture copy.
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/pipes.h"
#include "runtime/packet_framer.h"
#include "runtime/video_link.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace runtime;
using namespace runtime::link;

namespace {

constexpr int kPackets = 3000;

// Bytes outside the sync sequence and the picture stay zero. Each picture is filled with the low
// byte of its index, so neighbouring packets differ.
std::vector<std::uint8_t> packets(int count) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * TOTAL_PACKET_SIZE);
  for (int i = 0; i < count; ++i) {
    std::uint8_t* p = out.data() + static_cast<std::size_t>(i) * TOTAL_PACKET_SIZE;
    std::memcpy(p, SYNC_SEQ.data(), SYNC_LEN);
    std::memset(p + PICTURE_OFFSET, i & 0xff, DISPLAY_BYTES);
  }
  return out;
}

std::string make_dir() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/tindral-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  platform::fs::make_dirs(dir + "/tmp");
  platform::pipes::make_fifo(dir + "/tmp/pico8.vid", 0666);
  platform::pipes::make_fifo(dir + "/tmp/pico8.in", 0666);
  return dir;
}

// Writes `count` packets as fast as the pipe takes them.
void write_packets(int fd, int count) {
  // Built once and shared by later calls, so the writer doesn't regenerate packets for each batch.
  static const auto batch = packets(16);
  for (int sent = 0; sent < count; sent += 16) {
    // The last batch may be short: 3000 packets are 187 batches of 16 and one of 8.
    int n = std::min(16, count - sent);
    platform::pipes::write(fd, batch.data(), static_cast<std::size_t>(n) * TOTAL_PACKET_SIZE);
  }
}

// Plays the console's side of a real VideoLink: it holds the read end of the input FIFO and the
// write end of the video FIFO, and a thread pushes the packets while this one presents pictures
// like a frame loop.
double reader_rate() {
  const std::string dir = make_dir();
  VideoLink link(dir);
  link.start();
  link.allow_connection();
  int in_fd = platform::pipes::open_read(dir + "/tmp/pico8.in");
  int vid_fd = platform::pipes::open_write(dir + "/tmp/pico8.vid");
  while (!link.connected()) platform::sleep_ms(1);
  // The clock starts once the link is connected, so opening the FIFOs isn't counted.
  const auto t0 = platform::now_us();
  std::thread writer([&] { write_packets(vid_fd, kPackets); });
  VideoLink::Picture sink{};
  // Progress is measured in packets framed, not pictures presented, so a picture that never
  // reaches the callback doesn't hold up the count. The loop ends only when all kPackets are
  // framed.
  while (link.packets_framed() < kPackets) {
    link.present([&](const VideoLink::Picture& p) { sink[0] ^= p[0]; });
    platform::sleep_ms(1);
  }
  const double secs = static_cast<double>(platform::now_us() - t0) / 1e6;
  // The thread uses vid_fd by reference, so it must finish before the descriptor is closed.
  writer.join();
  benchmark::DoNotOptimize(sink);
  platform::pipes::close(vid_fd);
  platform::pipes::close(in_fd);
  platform::fs::remove_all(dir);
  return kPackets / secs;
}

double raw_rate() {
  const std::string dir = make_dir();
  const std::string vid = dir + "/tmp/pico8.vid";
  std::thread writer([&] {
    int fd = platform::pipes::open_write(vid);
    write_packets(fd, kPackets);
    platform::pipes::close(fd);
  });
  int fd = platform::pipes::open_read(vid);
  platform::pipes::set_buffer_size(fd, static_cast<int>(4 * TOTAL_PACKET_SIZE));
  std::vector<std::uint8_t> buf(TOTAL_PACKET_SIZE);
  std::size_t total = 0;
  const std::size_t want = static_cast<std::size_t>(kPackets) * TOTAL_PACKET_SIZE;
  const auto t0 = platform::now_us();
  // A read may return part of a packet, so the loop counts bytes. A result of zero or less adds
  // nothing and the read is tried again.
  while (total < want) {
    long n = platform::pipes::read_wait(fd, buf.data(), buf.size(), 100);
    if (n > 0) total += static_cast<std::size_t>(n);
  }
  const double secs = static_cast<double>(platform::now_us() - t0) / 1e6;
  writer.join();
  platform::pipes::close(fd);
  platform::fs::remove_all(dir);
  return kPackets / secs;
}

void BM_VideoLinkThroughput(benchmark::State& state) {
  double reader = 0, raw = 0;
  for (auto _ : state) {
    reader = reader_rate();
    raw = raw_rate();
  }
  // Each iteration overwrites both rates, so the counters describe the last of the three. A ratio
  // of 1 means that the link keeps up with the plain loop.
  state.counters["reader_packets_per_s"] = reader;
  state.counters["raw_packets_per_s"] = raw;
  state.counters["ratio"] = reader / raw;
}
BENCHMARK(BM_VideoLinkThroughput)->Iterations(3)->Unit(benchmark::kMillisecond);

// Framing plus the copy into a picture buffer, per packet, in memory.
void BM_FramingAndCopy(benchmark::State& state) {
  const auto stream = packets(8);
  PacketFramer framer;
  VideoLink::Picture picture{};
  std::size_t pos = 0;
  std::int64_t framed = 0;
  for (auto _ : state) {
    // One packet arrives in two reads, as through a default-sized pipe.
    for (int half = 0; half < 2; ++half) {
      // The halves add up to exactly one packet, which requires TOTAL_PACKET_SIZE to exceed 65536;
      // otherwise the unsigned subtraction would wrap.
      std::size_t n = half == 0 ? 65536 : TOTAL_PACKET_SIZE - 65536;
      std::memcpy(framer.write_ptr(), stream.data() + pos, n);
      framer.commit(n);
      // After eight packets the position is back at 0. Since every pair of reads covers one whole
      // packet, no copy runs past the end of the stream.
      pos = (pos + n) % stream.size();
      bool lost = false;
      if (const auto* p = framer.frame(lost)) {
        std::memcpy(picture.data(), p + PICTURE_OFFSET, DISPLAY_BYTES);
        ++framed;
      }
    }
  }
  benchmark::DoNotOptimize(picture);
  // For the time per packet below, 2,000,000 packets in one second give a rate of 0.002, whose
  // inverse is 500 ns.
  state.counters["packets"] = static_cast<double>(framed);
  // A rate of framed/1e9 per second, inverted: nanoseconds per packet.
  state.counters["ns_per_packet"] = benchmark::Counter(static_cast<double>(framed) / 1e9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(framed * static_cast<std::int64_t>(TOTAL_PACKET_SIZE));
}
BENCHMARK(BM_FramingAndCopy);

}  // namespace

BENCHMARK_MAIN();
