// The video stream framer on arbitrary streams in arbitrary read sizes: never reads or writes
// outside its buffer, never holds more than its bound, hands out only whole synced packets.
// A short input describes a long stream (sync sequences, runs of filler, single bytes), so whole
// packets, partial ones and lost sync all occur; or it is a stream as the link carries it.
#include "runtime/packet_framer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static runtime::PacketFramer framer;
  static std::vector<std::uint8_t> stream;
  using runtime::link::SYNC_SEQ;
  using runtime::link::TOTAL_PACKET_SIZE;
  framer.reset();
  if (size < 2) return 0;
  stream.clear();
  // An odd first byte takes the rest as the stream itself (the seeds are streams recorded from
  // the demo console through the shim); an even one as a description of a long stream.
  if (data[0] & 1) {
    stream.assign(data + 1, data + std::min(size, 3 * TOTAL_PACKET_SIZE));
  } else {
    for (std::size_t i = 1; i + 1 < size && stream.size() < 3 * TOTAL_PACKET_SIZE; i += 2) {
      const std::uint8_t op = data[i], arg = data[i + 1];
      switch (op % 3) {
        case 0: stream.insert(stream.end(), SYNC_SEQ.begin(), SYNC_SEQ.end()); break;
        case 1: stream.insert(stream.end(), static_cast<std::size_t>(arg) * 300, arg); break;
        default: stream.push_back(arg); break;
      }
    }
  }
  // The first byte chooses the read size, so packets split across reads in every way.
  const std::size_t chunk = 1 + (data[0] >> 1) * 517;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    if (framer.write_space() == 0) std::abort();
    const std::size_t n = std::min({chunk, framer.write_space(), stream.size() - pos});
    std::memcpy(framer.write_ptr(), stream.data() + pos, n);
    framer.commit(n);
    pos += n;
    bool lost = false;
    if (const auto* p = framer.frame(lost)) {
      if (!runtime::link::starts_with_sync(p, TOTAL_PACKET_SIZE)) std::abort();
    }
    if (framer.size() > 4 * TOTAL_PACKET_SIZE) std::abort();
  }
  return 0;
}
