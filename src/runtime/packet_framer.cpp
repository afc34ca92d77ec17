/*
 * Turns appended bytes into whole packets inside one fixed buffer: they enter at end_ through
 * write_ptr() and commit(), and leave at begin_ once frame() has handed them out. A returned
 * packet is only noted in pending_drop_; the next frame() or write_ptr() moves begin_ past it.
 * Call write_ptr() before write_space(), because its compacting is what frees room at the tail.
 */
#include "runtime/packet_framer.h"

#include <algorithm>
#include <cstring>

namespace runtime {

using link::SYNC_LEN;
using link::SYNC_SEQ;
using link::TOTAL_PACKET_SIZE;

// Before a read: less than three packets held after framing, plus one packet read, plus the bytes
// a lost sync keeps for the rescan.
static constexpr std::size_t kCapacity = 4 * TOTAL_PACKET_SIZE;

PacketFramer::PacketFramer() : buf_(kCapacity) {}

void PacketFramer::compact() {
  if (pending_drop_) {
    begin_ += pending_drop_;
    pending_drop_ = 0;
  }
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (buf_.size() - end_ < TOTAL_PACKET_SIZE && begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
}

std::uint8_t* PacketFramer::write_ptr() {
  compact();
  return buf_.data() + end_;
}

std::size_t PacketFramer::write_space() const {
  return std::min(TOTAL_PACKET_SIZE, buf_.size() - end_);
}

void PacketFramer::commit(std::size_t n) {
  end_ = std::min(end_ + n, buf_.size());
  high_water_ = std::max(high_water_, end_ - begin_ - pending_drop_);
}

void PacketFramer::reset() {
  begin_ = end_ = pending_drop_ = 0;
  synched_ = false;
}

const std::uint8_t* PacketFramer::frame(bool& lost_sync) {
  lost_sync = false;
  if (pending_drop_) {
    begin_ += pending_drop_;
    pending_drop_ = 0;
  }
  const std::uint8_t* data = buf_.data() + begin_;
  const std::size_t held = end_ - begin_;

  if (synched_) {
    if (held < TOTAL_PACKET_SIZE) return nullptr;
    if (link::starts_with_sync(data, held)) {
      pending_drop_ = TOTAL_PACKET_SIZE;
      return data;
    }
    lost_sync = true;
    synched_ = false;  // nothing dropped: the next call rescans the same bytes
    return nullptr;
  }

  // Plain left-to-right scan: first byte, then the rest.
  std::size_t p = 0;
  bool found = false;
  while (p + SYNC_LEN <= held) {
    // The count covers start positions only, so a hit leaves room for all SYNC_LEN bytes and the
    // memcmp stays inside the held data.
    const void* hit = std::memchr(data + p, SYNC_SEQ[0], held - SYNC_LEN + 1 - p);
    if (!hit) break;
    p = static_cast<const std::uint8_t*>(hit) - data;
    if (std::memcmp(data + p + 1, SYNC_SEQ.data() + 1, SYNC_LEN - 1) == 0) {
      found = true;
      break;
    }
    ++p;
  }
  if (found) {
    if (held - p >= TOTAL_PACKET_SIZE) {
      synched_ = true;
      pending_drop_ = p + TOTAL_PACKET_SIZE;
      return data + p;
    }
    // The sync sequence is here but its packet is incomplete: it moves to the front, and the next
    // call finds it at p = 0.
    drop_front(p);
    return nullptr;
  }
  // More than one packet's length stays held, so a sync sequence cut off at the end survives for
  // the next scan.
  if (held > 2 * TOTAL_PACKET_SIZE) drop_front(TOTAL_PACKET_SIZE);
  return nullptr;
}

}  // namespace runtime
