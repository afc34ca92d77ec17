#pragma once
// The shim's end of the link, played by the test: opens the input pipe for reading and the video
// pipe for writing, writes packets and reads the records the app sent.
#include "runtime/shim_link.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::uint8_t> make_packet(std::uint8_t navstate, std::uint16_t echo, std::uint32_t rgba,
                                      std::uint8_t master = 0, std::uint8_t volume_half = 0);

class ShimEnd {
 public:
  explicit ShimEnd(std::string package_dir);
  ~ShimEnd();
  // Makes tmp/ and the two FIFOs (mode 666).
  static void make_pipes(const std::string& package_dir);

  // Opens input (read) then video (write), as the shim does; false on timeout.
  bool open(int timeout_ms = 5000);
  void close();
  bool write_bytes(const std::vector<std::uint8_t>& bytes);
  bool write_packet(std::uint8_t navstate, std::uint16_t echo, std::uint32_t rgba);
  // Reads one record, waiting up to timeout_ms.
  std::optional<runtime::link::Record> read_record(int timeout_ms = 2000);
  // Reads every record that arrives within quiet_ms of silence.
  std::vector<runtime::link::Record> drain_records(int quiet_ms = 150);
  // True once the app closed its end of the input pipe.
  bool input_closed_by_app(int timeout_ms = 2000);

 private:
  std::string vid_, in_;
  int vid_fd_ = -1, in_fd_ = -1;
  std::vector<std::uint8_t> partial_;
};

}  // namespace testsupport
