/*
 * Pushes streams of packets and garbage through PacketFramer in reads of various sizes and checks
 * which packets come out. The helper feed plays the reader: it copies into the framer's write
 * space, commits, and frames once per read, telling packets apart by a byte that make_packet fills
 * from its first argument. Lost sync is reported through frame's flag and summed, so a case can
 * tell a stream that began unaligned from one that lost its place.
 */
#include "runtime/packet_framer.h"
#include "test_shim_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace runtime;
using namespace runtime::link;

namespace {
// Feeds `stream` to the framer in reads of at most `chunk` bytes, framing once per read, and
// returns the navstate byte of each packet found.
std::vector<int> feed(PacketFramer& f, const std::vector<std::uint8_t>& stream, std::size_t chunk, int* lost = nullptr) {
  std::vector<int> got;
  std::size_t pos = 0;
  int lost_count = 0;
  while (pos < stream.size()) {
    // Also capped by the room the framer has left, since the copy goes straight into its buffer.
    // The loop relies on framing to free room again; with none it would stop advancing.
    std::size_t n = std::min({chunk, f.write_space(), stream.size() - pos});
    std::memcpy(f.write_ptr(), stream.data() + pos, n);
    f.commit(n);
    pos += n;
    bool l = false;
    if (const auto* p = f.frame(l)) got.push_back(p[11]);
    lost_count += l;
  }
  // The stream ended: a few more framing passes on what is held (reads returning more data would
  // trigger them in the reader).
  for (int i = 0; i < 4; ++i) {
    bool l = false;
    if (const auto* p = f.frame(l)) got.push_back(p[11]);
    lost_count += l;
  }
  if (lost) *lost = lost_count;
  return got;
}

std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::uint8_t> garbage(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> g(n);
  for (auto& b : g) b = static_cast<std::uint8_t>(rng() % 250);  // never 'P' sync by luck? checked below
  // A sync pattern inside the garbage would spoil the expected packets, so each offset is checked,
  // up to the last where a whole pattern fits.
  for (std::size_t i = 0; i + SYNC_LEN <= n; ++i) EXPECT_FALSE(starts_with_sync(g.data() + i, n - i));
  return g;
}
}  // namespace

TEST(PacketFramer, AlignsAndKeepsSync) {
  auto p1 = testsupport::make_packet(1, 0, 0xff0000ff);
  auto p2 = testsupport::make_packet(2, 0, 0x00ff00ff);
  auto p3 = testsupport::make_packet(3, 0, 0x0000ffff);
  std::vector<std::uint8_t> tail(p1.begin() + 40000, p1.end());  // a stream that starts mid-packet
  // Starting mid-packet or in garbage expects 0 losses, because sync was never held; garbage after
  // p1 expects 1.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t chunk;
    std::vector<int> expected;
    int lost;
  } cases[] = {
      {"whole packets, whole reads", cat({p1, p2, p3}), TOTAL_PACKET_SIZE, {1, 2, 3}, 0},
      {"small reads", cat({p1, p2, p3}), 4096, {1, 2, 3}, 0},
      {"odd reads", cat({p1, p2, p3}), 777, {1, 2, 3}, 0},
      {"starts mid-packet", cat({tail, p2, p3}), TOTAL_PACKET_SIZE, {2, 3}, 0},
      {"leading garbage", cat({garbage(1000, 1), p2, p3}), 5000, {2, 3}, 0},
      {"lost sync then good packet", cat({p1, garbage(TOTAL_PACKET_SIZE, 2), p3}), TOTAL_PACKET_SIZE, {1, 3}, 1},
  };
  for (auto& c : cases) {
    PacketFramer f;
    int lost = 0;
    EXPECT_EQ(feed(f, c.stream, c.chunk, &lost), c.expected) << c.name;
    EXPECT_EQ(lost, c.lost) << c.name;
  }
}

TEST(PacketFramer, GarbageNeverGrowsTheBufferPastThreePackets) {
  PacketFramer f;
  auto stream = cat({garbage(20 * TOTAL_PACKET_SIZE + 123, 3), testsupport::make_packet(9, 0, 0xffffffff)});
  auto got = feed(f, stream, TOTAL_PACKET_SIZE);
  EXPECT_EQ(got, std::vector<int>{9});
  // The stream is more than 21 packets long, so garbage has to be discarded as it arrives, not
  // kept until a sync turns up.
  EXPECT_LE(f.high_water(), 3 * TOTAL_PACKET_SIZE);
}

TEST(PacketFramer, PacketIsHandedOutWhole) {
  PacketFramer f;
  auto p = testsupport::make_packet(5, 0x0203, 0x11223344);
  std::memcpy(f.write_ptr(), p.data(), TOTAL_PACKET_SIZE);
  f.commit(TOTAL_PACKET_SIZE);
  bool lost = false;
  const auto* got = f.frame(lost);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(0, std::memcmp(got, p.data(), TOTAL_PACKET_SIZE));
  // The first call consumed the packet whole, so nothing is left to frame or to hold.
  EXPECT_EQ(f.frame(lost), nullptr);
  EXPECT_EQ(f.size(), 0u);
}
