/*
 * SetUp opens a fresh window for each test, and frame() runs one begin, draw, end and read-back
 * cycle into pixels_, from which px() picks single pixels. px() therefore needs an earlier frame()
 * in the same test. Where no window can be created the test is skipped, not failed.
 */
#pragma once
// A hidden window on SDL's offscreen driver (EGL, no X server) whose GL ES renderer the tests draw
// with and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/renderer.h"
#include "platform/window/window.h"

namespace gltest {

inline void use_build_assets() { setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1); }

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

class GlFixture : public ::testing::Test {
 protected:
  explicit GlFixture(int width = 64, int height = 64) : W(width), H(height) {}
  const int W;
  const int H;

  void SetUp() override {
    use_build_assets();
    // Set ahead of create(), because SDL picks its video driver when the video subsystem starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::window::WindowConfig c;
    c.width = W;
    c.height = H;
    c.hidden = true;
    c.vsync = false;
    window_ = platform::window::AppWindow::create(c);
    if (!window_) GTEST_SKIP() << "no GL ES context can be made on this machine (offscreen driver)";
    r_ = &window_->renderer();
    r_->set_clear_color(platform::Color::black());
  }
  void TearDown() override { window_.reset(); }

  // Draws one frame and reads it back.
  void frame(const std::function<void(platform::gfx::Renderer&)>& draw) {
    r_->begin_frame(W, H);
    draw(*r_);
    r_->end_frame();
    int w = 0, h = 0;
    ASSERT_TRUE(r_->read_pixels(pixels_, w, h));
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
  }

  Px px(int x, int y) const {
    // Rows hold W pixels of 4 bytes with no padding: at W = 64, px(2, 1) starts at byte (64 + 2) *
    // 4 = 264.
    const std::uint8_t* p = pixels_.data() + (std::size_t(y) * W + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<platform::window::AppWindow> window_;
  platform::gfx::Renderer* r_ = nullptr;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace gltest
