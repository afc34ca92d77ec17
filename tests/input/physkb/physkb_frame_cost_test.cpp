// The engine's per-frame step on a game screen allocates nothing once the game keys were
// announced, presence checks included.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "input/physkb/physkb_toast.h"
#include "physkb_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// Counts allocations while g_counting is set (this test program only).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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
