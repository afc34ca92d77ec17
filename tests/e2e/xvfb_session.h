#pragma once
// An X server of the test's own (Xvfb on a free display), screenshots of it with xwd, and keys
// and clicks with xdotool: the end-to-end tests drive the real app the way a person would.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
  std::uint32_t at(int x, int y) const;  // 0xRRGGBB
  // Share of pixels (0..1) in the rectangle that are not `background` (within a tolerance).
  double coverage(int x, int y, int w, int h, std::uint32_t background, int tolerance = 24) const;
  // Number of distinct colours in the rectangle (bounded by `cap`).
  int distinct_colours(int x, int y, int w, int h, int cap = 64) const;
};

class XvfbSession {
 public:
  explicit XvfbSession(int width = 1280, int height = 720);
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  std::optional<Screenshot> screenshot() const;
  // xdotool with the display set; returns its exit status.
  int xdotool(const std::string& args) const;

 private:
  int pid_ = -1;
  std::string display_;
  std::string dir_;
};

// Parses an XWD dump (32-bit ZPixmap, as xwd writes for a 24-bit root window).
std::optional<Screenshot> parse_xwd(const std::vector<std::uint8_t>& data);

}  // namespace e2e
