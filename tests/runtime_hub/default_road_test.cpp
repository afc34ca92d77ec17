// Physical keys on the real road: SDL events into the window's translator, through the scene
// tree to the hub's default road, out as the 8-byte records the shim reads.
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace runtime;
using namespace runtime::link;

namespace {

// sc is the key's position and sym what the layout makes of it. They are separate because the
// record follows the symbol: the German case passes the position of Y, code 28, with SDLK_z and
// expects 29, the code of Z.
SDL_Event key(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most what the event's fixed buffer holds and always terminates it.
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

}  // namespace

TEST(DefaultRoad, SdlKeyEventsBecomeTheExpectedRecords) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
  const std::string pkg = testsupport::make_temp_dir("pkg");
  // The pipes have to exist before the shim's end and the hub, which both use this folder, can
  // open them.
  testsupport::ShimEnd::make_pipes(pkg);
  testsupport::ShimEnd shim(pkg);
  auto window = platform::window::AppWindow::create({"road", 640, 480, false, true, false});
  if (!window) GTEST_SKIP() << "no window could be made";
  platform::ui::SceneTree tree;
  widgets::setup_app_tree(tree);
  tree.set_viewport_size(window->size());
  window->set_event_sink([&](platform::input::InputEvent& e) { return tree.push_event(e); });
  window->set_frame_callback([&](double dt) { tree.step(dt); });
  PicoVideoStreamer::Options o;
  o.package_dir = pkg;
  o.start_launcher = false;
  auto* hub = tree.root()->add_child(std::make_unique<PicoVideoStreamer>(o));
  hub->allow_connection();
  ASSERT_TRUE(shim.open());
  // The link comes up while frames are stepped, so this waits for it, for at most 400 of them; no
  // record could arrive before that.
  for (int i = 0; i < 400 && !hub->link().connected(); ++i) window->step_frame();
  ASSERT_TRUE(hub->link().connected());

  // The cases run in order over one window, hub and link. A key press and its character are
  // separate events and give separate records, type 2 and type 3. In the shift case the first
  // event carries no modifier, yet its record must already say 1.
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::array<int, 5>> records;  // type, byte1, byte2, byte3, modifiers
  } cases[] = {
      {"a with its text", {key(true, SDL_SCANCODE_A, SDLK_a), text("a")}, {{2, 4, 1, 0, 0}, {3, 'a', 0, 0, 0}}},
      {"shift+a", {key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE), key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A")},
       {{2, 225, 1, 0, 1}, {2, 4, 1, 0, 1}, {3, 'A', 0, 0, 0}}},
      {"release sends no character", {key(false, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT)}, {{2, 4, 0, 0, 1}}},
      // A German layout: the key at the US position of Y types z and is named Z.
      {"german z", {key(true, SDL_SCANCODE_Y, SDLK_z), text("z")}, {{2, 29, 1, 0, 0}, {3, 'z', 0, 0, 0}}},
      {"alt itself is dropped", {key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)}, {}},
      {"alt+q", {key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LALT)}, {{2, 20, 1, 0, 256}}},
      {"auto-repeat", {key(true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, true)}, {{2, 80, 1, 1, 0}}},
      {"a character without a mapped key", {key(true, SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS), text("<")}, {{3, '<', 0, 0, 0}}},
  };
  for (auto& c : cases) {
    // All events of a case are queued before the single frame, so their records must come out in
    // the same order. SDL_PushEvent gives 1 only if the event was really queued.
    for (auto& e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1);
    window->step_frame();
    std::vector<std::array<int, 5>> got;
    // The modifiers are 16 bits, low byte first: alt arrives as 0 and 1, and 0 | (1 << 8) is 256.
    // The last two of the eight bytes are not compared.
    for (const auto& r : shim.drain_records(150)) got.push_back({r[0], r[1], r[2], r[3], r[4] | (r[5] << 8)});
    // Whole lists are compared, so a surplus record fails too; that is what proves alt alone sends
    // nothing.
    EXPECT_EQ(got, c.records) << c.what;
  }
}
