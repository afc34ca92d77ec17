// A steady frame (step and draw) of the main screen's keys allocates nothing, with a key locked
// and the d-pad held.
#include <atomic>
#include <cstdlib>
#include <new>

#include "input/dpad.h"
#include "input/gaming_keyboard.h"
#include "input/key.h"
#include "input/pocketchip_keyboard.h"
#include "onscreen_fixture.h"
#include "platform/gfx/renderer.h"
#include "support/alloc_counter.h"

using testsupport::g_allocations;
using testsupport::g_counting;

namespace onscreen_test {
namespace {

// Renders through the base renderer's real item code and drops the quads.
class QuadSink : public platform::gfx::Renderer {
 protected:
  // Doing nothing here keeps the sink from allocating, so what is counted comes from the tree and
  // the base renderer. The base class still counts the quads, which the last check relies on.
  void add_quad(const platform::gfx::Texture*, const platform::gfx::Quad&) override {}
};

using KeysFrameCost = OnScreenFixture;

TEST_F(KeysFrameCost, SteadyFramesAllocateNothing) {
  // The fixture's assets folder starts with fonts only, so the pictures are written before the
  // pieces are made.
  for (const char* name : {"keycap.png", "keycap_pressed.png", "key_locked.png", "dpad.png", "dpad_lit.png",
                           "button_x.png", "button_o.png", "button_small.png"})
    packaged(name, 24, 24, 9);
  auto* gaming = add(input::make_kb_gaming(), {0, 0}, 4);
  auto* full = add(input::make_kb_pocketchip(), {0, 360}, 8);
  auto* left = add(input::make_kb_pocketchip_left(), {0, 0}, 4);
  auto* right = add(input::make_kb_pocketchip_right(), {900, 0}, 4);
  (void)left;
  (void)right;
  QuadSink r;
  auto steady = [&] {
    auto one = [&] {
      tree->step(1.0 / 60);
      r.begin_frame(1280, 720);
      tree->draw(r);
      r.end_frame();
    };
    // Two uncounted frames come first, so that work done once after a change, such as filling
    // caches or growing buffers, is not taken for a steady cost.
    one();
    one();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 5; ++i) one();
    // Counting stops before the result is read, so only the five frames are measured.
    g_counting = false;
    return g_allocations.load();
  };
  auto* dpad = gaming->find_as<input::Dpad>("dpad");
  tree->push_event(pi::make_touch(0, dpad->to_global(dpad->center_offset() + platform::Vec2{20, 0}), true));
  EXPECT_EQ(steady(), 0) << "gaming keyboard, d-pad held";
  // Slot 0 is let go because the taps on Shift below use the same slot.
  tree->push_event(pi::make_touch(0, dpad->to_global(dpad->center_offset()), false));

  input::KBMan::set_full_keyboard_enabled(true);
  auto* shift = full->find_as<input::Key>("shift");
  tap(shift);
  tap(shift, true);
  // Stops here if the lock failed, since the next measurement would then be of another state.
  ASSERT_EQ(shift->key_state(), input::KeyState::LOCKED);
  EXPECT_EQ(steady(), 0) << "full keyboards, Shift locked";
  EXPECT_GT(r.last_frame_quads(), 60) << "the keys were really drawn";
}

}  // namespace
}  // namespace onscreen_test
