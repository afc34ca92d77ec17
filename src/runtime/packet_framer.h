#pragma once
// Finds video packets in the byte stream from the shim: aligns on the sync sequence, keeps
// alignment, and rescans after a lost sync. The receive buffer is preallocated and never grows:
// garbage without a sync sequence is dropped once more than two packets of it are held.
#include "runtime/shim_link.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace runtime {

class PacketFramer {
 public:
  PacketFramer();

  // Room for the next read, at most one packet long.
  std::uint8_t* write_ptr();
  std::size_t write_space() const;
  // The reader appended n bytes at write_ptr().
  void commit(std::size_t n);

  // Frames at most one packet. Returns a pointer to a whole packet (valid until the next call to
  // any method) or nullptr. `lost_sync` is set when alignment was lost in this call.
  const std::uint8_t* frame(bool& lost_sync);

  void reset();  // empties the buffer and forgets alignment
  bool synched() const { return synched_; }
  std::size_t size() const { return end_ - begin_; }
  std::size_t high_water() const { return high_water_; }

 private:
  void drop_front(std::size_t n) { begin_ += n; }
  void compact();
  std::vector<std::uint8_t> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool synched_ = false;
  std::size_t high_water_ = 0;
  // A packet handed out by frame() stays readable until the next call.
  std::size_t pending_drop_ = 0;
};

}  // namespace runtime
