/*
 * Runs a private X server as a child process and reads its screen back as pixels. The constructor
 * starts Xvfb and waits for the display number it writes to a file; screenshot() and xdotool()
 * then run shell commands against that display, and the destructor ends the server's process
 * group. A dump made by xwd goes through parse_xwd() into a Screenshot, whose methods measure
 * rectangles of it. Check ok() after construction, because a start that failed shows only as an
 * empty display name.
 */
#include "xvfb_session.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <set>

namespace e2e {

namespace proc = platform::process;

std::uint32_t Screenshot::at(int x, int y) const {
  // Outside the picture reads as black, so a rectangle that overhangs an edge counts its outside
  // part as black pixels in coverage() and distinct_colours().
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  // Rows have no padding: in a picture 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

double Screenshot::coverage(int x, int y, int w, int h, std::uint32_t bg, int tol) const {
  int hit = 0, total = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      const std::uint32_t c = at(i, j);
      const int dr = std::abs(int((c >> 16) & 255) - int((bg >> 16) & 255));
      const int dg = std::abs(int((c >> 8) & 255) - int((bg >> 8) & 255));
      const int db = std::abs(int(c & 255) - int(bg & 255));
      // One channel past the tolerance is enough. Against black with tolerance 24, 0x181818
      // differs by exactly 24 and does not count, while 0x190000 does.
      hit += (dr > tol || dg > tol || db > tol);
      ++total;
    }
  // An empty rectangle gives 0 instead of dividing by zero.
  return total ? double(hit) / total : 0;
}

int Screenshot::distinct_colours(int x, int y, int w, int h, int cap) const {
  std::set<std::uint32_t> seen;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      seen.insert(at(i, j));
      // Counting stops at the cap, so a result equal to cap means "at least this many".
      if (static_cast<int>(seen.size()) >= cap) return cap;
    }
  return static_cast<int>(seen.size());
}

std::optional<Screenshot> parse_xwd(const std::vector<std::uint8_t>& d) {
  auto u32 = [&](std::size_t off) -> std::uint32_t {
    return (std::uint32_t(d[off]) << 24) | (std::uint32_t(d[off + 1]) << 16) | (std::uint32_t(d[off + 2]) << 8) | d[off + 3];
  };
  if (d.size() < 100) return std::nullopt;
  const std::uint32_t header_size = u32(0), format = u32(8), width = u32(16), height = u32(20);
  const std::uint32_t byte_order = u32(28), bpp = u32(44), bytes_per_line = u32(48), ncolors = u32(76);
  if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;
  // Pixels follow the header and the colour table of 12-byte entries: a 108-byte header with 256
  // colours puts the first pixel at 108 + 3072 = 3180.
  const std::size_t start = header_size + static_cast<std::size_t>(ncolors) * 12;
  if (d.size() < start + static_cast<std::size_t>(bytes_per_line) * height) return std::nullopt;
  Screenshot s;
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  s.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &d[start + static_cast<std::size_t>(y) * bytes_per_line + x * 4];
      // With byte order 0 the bytes 33 22 11 00 (hex) become 0x00112233, so red is 0x11 whichever
      // order the server used.
      std::uint32_t v = byte_order == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24))
                                        : ((std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
      std::uint8_t* o = &s.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      o[0] = (v >> 16) & 255;
      o[1] = (v >> 8) & 255;
      o[2] = v & 255;
    }
  return s;
}

XvfbSession::XvfbSession(int width, int height) {
  dir_ = testsupport::make_temp_dir("xvfb");
  const std::string fdfile = dir_ + "/display";
  proc::BackgroundOptions opt;
  // The server leads a process group of its own, so the destructor can signal that group without
  // reaching the test.
  opt.new_session = true;
  opt.err_file = dir_ + "/xvfb.log";
  // The exec replaces the shell, so pid_ is Xvfb itself. The shell opens descriptor 3 on the file,
  // and Xvfb picks a free display and writes its number there. With -noreset the server keeps its
  // state when the last client disconnects.
  auto pid = proc::start_background("exec Xvfb -displayfd 3 -screen 0 " + std::to_string(width) + "x" +
                                        std::to_string(height) + "x24 -nolisten tcp -noreset 3>" +
                                        proc::shell_quote(fdfile),
                                    opt);
  if (!pid) return;
  pid_ = *pid;
  // Waits 500 times 10 ms, about 5 seconds, and gives up sooner if the server has exited.
  for (int i = 0; i < 500; ++i) {
    auto text = platform::fs::read_text(fdfile);
    // The newline marks a complete number; without this check a read in mid-write could take "1"
    // from "12".
    if (text && !text->empty() && text->back() == '\n') {
      display_ = ":" + text->substr(0, text->size() - 1);
      return;
    }
    if (!proc::is_running(pid_)) return;
    platform::sleep_ms(10);
  }
}

XvfbSession::~XvfbSession() {
  if (pid_ > 0) {
    proc::signal_group(pid_, proc::sig_term());
    // A server that outlives the polite signal by 3 seconds is killed, and the second wait covers
    // that case.
    if (!proc::wait_for(pid_, 3000)) proc::signal_group(pid_, proc::sig_kill());
    proc::wait_for(pid_, 3000);
  }
}

std::optional<Screenshot> XvfbSession::screenshot() const {
  const std::string file = dir_ + "/shot.xwd";
  auto r = proc::run("xwd -root -silent -display " + proc::shell_quote(display_) + " > " + proc::shell_quote(file));
  if (r.exit_code != 0) return std::nullopt;
  auto bytes = platform::fs::read_bytes(file);
  if (!bytes) return std::nullopt;
  return parse_xwd(*bytes);
}

int XvfbSession::xdotool(const std::string& args) const {
  return proc::run("DISPLAY=" + proc::shell_quote(display_) + " xdotool " + args).exit_code;
}

}  // namespace e2e
