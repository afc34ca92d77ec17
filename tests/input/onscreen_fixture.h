#pragma once
// On-screen controls in a headless tree, pressing keys through a real key state whose records go
// into a real link's frame buffer: the 8-byte records the hub would queue. Each test gets its own
// assets folder (the real fonts, and only the pictures it writes) and its own public folder (for
// theme pictures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/kb_toggler.h"
#include "input/key_events.h"
#include "platform/gfx/font.h"
#include "platform/media/image.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"

namespace onscreen_test {

using namespace runtime::link;
namespace ui = platform::ui;
namespace pi = platform::input;

// (type, byte 1, byte 2, byte 3, modifiers): key records are (2, scancode, down, repeat, mods),
// character records (3, code, 0, 0, 0).
using Rec = std::array<int, 5>;
using Recs = std::vector<Rec>;
constexpr int K = DAVRO_EVENT_KEYEV, C = DAVRO_EVENT_CHAREV;

// A w × h picture of one colour.
inline void write_png(const std::string& path, int w, int h, platform::media::Rgba c) {
  platform::media::Image img(w, h);
  img.fill(c);
  ASSERT_TRUE(platform::fs::make_dirs(std::filesystem::path(path).parent_path().string()));
  ASSERT_TRUE(platform::media::save_png(img, path));
}

// The red channel of a texture's first pixel: which fixture picture it is.
inline int red_of(const platform::gfx::TexturePtr& t) { return t ? t->pixels()[0] : -1; }

struct OnScreenFixture : ::testing::Test {
  runtime::VideoLink link{testsupport::make_temp_dir("pkg")};
  bool intent = false;
  bool quit_visible = false;
  int quit_shown = 0;
  input::KeyEvents keys{{
      [this](int sc, bool p, bool r, int m) { link.send_key(sc, p, r, m); },
      [this](int c) { link.send_input(c); },
      [this] { return quit_visible; },
      [this] { ++quit_shown, quit_visible = true; },
      nullptr,
      nullptr,
      nullptr,
      [this] { return intent; },
  }};
  std::string assets = testsupport::make_temp_dir("assets");
  std::string docs = testsupport::make_temp_dir("docs");
  std::unique_ptr<ui::SceneTree> tree;
  ui::Control* screen = nullptr;
  std::size_t seen = 0;

  static void SetUpTestSuite() {
    ASSERT_TRUE(input::load_sdl_keymap(TINDRAL_SOURCE_DIR "/assets/sdl_keymap.json"));
  }

  void SetUp() override {
    ASSERT_EQ(symlink(TINDRAL_BUILD_DIR "/assets/fonts", (assets + "/fonts").c_str()), 0);
    setenv("TINDRAL_ASSETS", assets.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    runtime::PicoBootManager::reset_for_tests();
    input::KeyEvents::set_active(&keys);
    tree = std::make_unique<ui::SceneTree>();
    tree->set_viewport_size({1280, 720});
    screen = tree->root()->make_child<ui::Control>("Main");
    screen->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
    screen->set_pointer_filter(ui::PointerFilter::IGNORE);
  }
  void TearDown() override {
    tree.reset();
    input::KeyEvents::set_active(nullptr);
    input::KBMan::set_full_keyboard_enabled(false);
    runtime::PicoBootManager::reset_for_tests();
  }

  // A packaged picture of this test's assets folder.
  void packaged(const std::string& name, int w, int h, std::uint8_t red) {
    write_png(assets + "/" + name, w, h, {red, 0, 0, 255});
  }
  // A picture in the public folder, where theme pictures are found without a theme.
  void public_picture(const std::string& name, int w, int h, std::uint8_t red) {
    write_png(runtime::PicoBootManager::PUBLIC_FOLDER() + "/" + name, w, h, {red, 0, 0, 255});
  }

  template <class T>
  T* add(std::unique_ptr<T> node, platform::Vec2 at = {0, 0}, float scale = 1) {
    T* n = screen->add_child(std::move(node));
    n->set_position(at);
    n->set_scale(scale);
    frame(0);
    return n;
  }

  void frame(double ms = 1000.0 / 60) { tree->step(ms / 1000.0); }
  void wait(double ms, double step_ms = 1) {
    for (double t = 0; t < ms; t += step_ms) frame(step_ms);
  }

  // Window position of a point in a control's own units (its centre by default).
  static platform::Vec2 at(const ui::Control* c, platform::Vec2 local) { return c->to_global(local); }
  static platform::Vec2 centre(const ui::Control* c) { return c->to_global(c->size() / 2); }

  void down(const ui::Control* c, bool double_tap = false, int slot = 0) {
    tree->push_event(pi::make_touch(slot, centre(c), true, double_tap));
  }
  void up(const ui::Control* c, int slot = 0) { tree->push_event(pi::make_touch(slot, centre(c), false)); }
  void tap(const ui::Control* c, bool double_tap = false) {
    down(c, double_tap);
    up(c);
  }

  // Records queued since the last call, without their sequence numbers.
  Recs take() {
    Recs out;
    const auto& rs = link.frame_records();
    for (; seen < rs.size(); ++seen) {
      const auto& r = rs[seen];
      out.push_back({r[0], r[1], r[2], r[3], r[4] | (r[5] << 8)});
    }
    return out;
  }
};

inline Rec key_rec(int scancode, bool down, bool repeat = false, int mods = 0) {
  return {K, scancode, down ? 1 : 0, repeat ? 1 : 0, mods};
}
inline Rec char_rec(int code) { return {C, code, 0, 0, 0}; }

}  // namespace onscreen_test
