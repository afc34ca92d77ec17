/*
 * Plays the far end of the two FIFOs for tests: it writes picture packets into one and reads
 * fixed-size input records from the other. make_pipes has to run before open, and open before any
 * transfer. Bytes read but not yet returned wait in partial_, which read_record and
 * input_closed_by_app share.
 */
#include "test_shim_end.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/pipes.h"

#include <cstring>
#include <poll.h>

namespace testsupport {

using namespace runtime::link;

std::vector<std::uint8_t> make_packet(std::uint8_t navstate, std::uint16_t echo, std::uint32_t rgba,
                                      std::uint8_t master, std::uint8_t volume_half) {
  std::vector<std::uint8_t> p(TOTAL_PACKET_SIZE);
  std::memcpy(p.data(), SYNC_SEQ.data(), SYNC_LEN);
  p[11] = navstate;
  p[12] = master;
  p[13] = volume_half;
  p[14] = static_cast<std::uint8_t>(echo & 0xff);
  p[15] = static_cast<std::uint8_t>(echo >> 8);
  // The colour is written from its top byte down, so 0x11223344 becomes 11 22 33 44 in each pixel.
  // The picture area must be a multiple of four bytes, or the last step would write past the end.
  for (std::size_t i = PICTURE_OFFSET; i < TOTAL_PACKET_SIZE; i += 4) {
    p[i] = static_cast<std::uint8_t>(rgba >> 24);
    p[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    p[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    p[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  return p;
}

ShimEnd::ShimEnd(std::string package_dir)
    : vid_(package_dir + "/" + std::string(PIPE_VID)), in_(package_dir + "/" + std::string(PIPE_IN)) {}

ShimEnd::~ShimEnd() { close(); }

void ShimEnd::make_pipes(const std::string& package_dir) {
  platform::fs::make_dirs(package_dir + "/tmp");
  platform::pipes::make_fifo(package_dir + "/" + std::string(PIPE_VID), 0600);
  platform::pipes::make_fifo(package_dir + "/" + std::string(PIPE_IN), 0600);
}

// Each pipe gets the full timeout, so the call may take about twice timeout_ms. If only the second
// one fails, in_fd_ stays open until close() or the destructor.
bool ShimEnd::open(int timeout_ms) {
  in_fd_ = platform::pipes::open_read_timeout(in_, timeout_ms);
  if (in_fd_ < 0) return false;
  vid_fd_ = platform::pipes::open_write_timeout(vid_, timeout_ms);
  return vid_fd_ >= 0;
}

void ShimEnd::close() {
  platform::pipes::close(vid_fd_);
  platform::pipes::close(in_fd_);
  // With -1 stored, a later close() from the destructor cannot hit a descriptor number reused
  // elsewhere. Clearing partial_ keeps half a record from being joined to bytes of the next
  // connection.
  vid_fd_ = in_fd_ = -1;
  partial_.clear();
}

bool ShimEnd::write_bytes(const std::vector<std::uint8_t>& bytes) {
  return platform::pipes::write(vid_fd_, bytes.data(), bytes.size());
}

bool ShimEnd::write_packet(std::uint8_t navstate, std::uint16_t echo, std::uint32_t rgba) {
  return write_bytes(make_packet(navstate, echo, rgba));
}

std::optional<Record> ShimEnd::read_record(int timeout_ms) {
  const auto deadline = platform::now_ms() + timeout_ms;
  // A FIFO has no record borders, so bytes are gathered until one record is complete. A record
  // already buffered is returned even with a timeout of 0.
  while (partial_.size() < RECORD_SIZE) {
    int left = static_cast<int>(deadline - platform::now_ms());
    if (left <= 0) return std::nullopt;
    std::uint8_t buf[64];
    long n = platform::pipes::read_wait(in_fd_, buf, sizeof buf, left > 20 ? 20 : left);
    if (n > 0) partial_.insert(partial_.end(), buf, buf + n);
    else if (n == 0) platform::sleep_ms(1);
    else return std::nullopt;
  }
  Record r;
  std::memcpy(r.data(), partial_.data(), RECORD_SIZE);
  // Only one record is taken out. With 8-byte records, 20 buffered bytes give two records and
  // leave 4 for the next call.
  partial_.erase(partial_.begin(), partial_.begin() + RECORD_SIZE);
  return r;
}

// The quiet time starts anew for each record, so this ends only after a gap of quiet_ms or a read
// error, not after a fixed total time.
std::vector<Record> ShimEnd::drain_records(int quiet_ms) {
  std::vector<Record> out;
  while (auto r = read_record(quiet_ms)) out.push_back(*r);
  return out;
}

bool ShimEnd::input_closed_by_app(int timeout_ms) {
  // A FIFO whose writer closed polls as hang-up once its data is read.
  const auto deadline = platform::now_ms() + timeout_ms;
  while (platform::now_ms() < deadline) {
    struct pollfd p {in_fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[64];
    long n = platform::pipes::read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      // Input that arrives while waiting for the hang-up is saved, so read_record can still return
      // it.
      partial_.insert(partial_.end(), buf, buf + n);
      continue;
    }
    // Tested only after a read brought no data, because poll can report hang-up while bytes are
    // still waiting.
    if (p.revents & POLLHUP) return true;
  }
  return false;
}

}  // namespace testsupport
