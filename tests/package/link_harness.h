#pragma once
// The app's end of the console link, written with plain POSIX calls so that the far side (the
// package's scripts, proot, the shim and the demo console) is tested on its own. Also: child
// processes in their own session, and an unpacked package in a temporary data directory.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace linktest {

constexpr size_t PACKET_BYTES = 65552;
constexpr int SCREEN = 128;

using Rgba = std::array<uint8_t, 4>;

struct Packet {
  std::vector<uint8_t> bytes;  // one whole packet
  uint8_t navstate() const { return bytes[11]; }
  uint8_t master_state() const { return bytes[12]; }
  uint8_t volume_half() const { return bytes[13]; }
  unsigned echo() const { return bytes[14] | (bytes[15] << 8); }
  Rgba pixel(int x, int y) const;
  // The demo console's probe strip: pixel i of the bottom row, as R, G, B.
  std::array<uint8_t, 3> probe(int i) const;
  unsigned frame() const { return probe(4)[1] | (probe(4)[2] << 8); }
};

std::array<uint8_t, 8> key_record(uint8_t scancode, bool pressed, bool repeat, uint16_t mods, uint16_t seq);
std::array<uint8_t, 8> char_record(uint8_t code, uint16_t seq);
std::array<uint8_t, 8> mouse_record(uint8_t x, uint8_t y, uint8_t buttons);

// The app's side of tmp/pico8.in and tmp/pico8.vid, opened in the app's order.
class AppLink {
 public:
  explicit AppLink(std::string pipe_dir) : dir_(std::move(pipe_dir)) {}
  ~AppLink();
  AppLink(const AppLink&) = delete;
  AppLink& operator=(const AppLink&) = delete;

  // Opens the input pipe for writing (waits for the shim's reader), then the video pipe.
  bool open(int timeout_ms);
  bool open_input(int timeout_ms);
  bool open_video();
  void close();

  bool send(const std::array<uint8_t, 8>& record);
  // The records in one write, as a process other than the app might write them.
  bool send_together(const std::vector<std::array<uint8_t, 8>>& records);
  // The next whole packet (resynchronising on the sync bytes), or nothing within timeout_ms.
  std::optional<Packet> next(int timeout_ms);
  // Packets until one satisfies `ok`; that packet, or nothing within timeout_ms.
  std::optional<Packet> wait_for(const std::function<bool(const Packet&)>& ok, int timeout_ms);
  // Packets read within `ms` milliseconds.
  int count_packets(int ms);

 private:
  std::string dir_;
  int in_fd_ = -1;
  int vid_fd_ = -1;
  std::vector<uint8_t> buffer_;
};

bool make_fifo(const std::string& path);

// Runs argv[0] (searched in PATH) as leader of a new session, in `cwd`, with the current
// environment changed by `env` ("NAME=VALUE" sets, "-NAME" removes); output into the files.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_file, const std::string& err_file);
// The exit status (128 + signal when killed), or nothing within timeout_ms.
std::optional<int> wait_exit(pid_t pid, int timeout_ms);
// Pids of live (not zombie) processes in process group `pgid`.
std::vector<pid_t> live_group_members(pid_t pgid);
void kill_group(pid_t pgid);
// The first live process of group `pgid` whose command line (words joined by spaces) begins
// with `prefix`, or -1.
pid_t find_in_group(pid_t pgid, const std::string& prefix);

std::string shell_quote(const std::string& s);
std::string read_file(const std::string& path);
bool is_executable_file(const std::string& path);
bool is_symlink(const std::string& path);

// A data directory with the bootstrap package unpacked the way the app unpacks it.
struct UnpackedPackage {
  std::string data_dir;
  std::string package_dir;
  std::string tar_output;  // what tar said
  bool ok = false;
};
UnpackedPackage unpack_package(const std::string& data_dir);
// Copies a console zip (default: the demo console's) to <data dir>/pico8.zip and runs
// unzip-pico.sh; its exit status.
int install_demo_console(const UnpackedPackage& package, const std::string& zip = TINDRAL_DEMO_ZIP);
// tmp/pico8.vid, tmp/pico8.in and tmp/xdgopen as the launcher makes them (mode 600 in a 700 tmp).
bool make_link_pipes(const std::string& package_dir);

}  // namespace linktest
