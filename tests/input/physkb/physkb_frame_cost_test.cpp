// The engine's per-frame step on a game screen allocates nothing once the game keys were
// announced, presence checks included.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "input/physkb/physkb_toast.h"
#include "physkb_fixture.h"
#include "support/alloc_counter.h"

using testsupport::g_allocations;
using testsupport::g_counting;

namespace {

using PhysKbFrameCost = physkbtest::Headless;

TEST_F(PhysKbFrameCost, TheStepOnAGameScreenAllocatesNothing) {
  start();
  runtime::PicoBootManager::set_setting(input::PhysKb::SECTION, "show_help", false);
  engine->set_option("show_help", false);
  show_screen(input::PhysKb::NAV_GAME);
  ASSERT_TRUE(engine->game_keys_active());
  ASSERT_TRUE(engine->hub_takes_input());
  ASSERT_TRUE(engine->toast()->is_visible()) << "announced";
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 300; ++i) {
    now += 16;  // about five presence checks
    engine->per_frame();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_TRUE(engine->has_keyboard());
}

}  // namespace
