/*
 * Feeds on-screen and physical key events to input::KeyEvents and checks the records that come
 * out. The fixture's callbacks write into a real VideoLink, and take() returns what was added
 * since the last call, so each check sees only its own step. On-screen keys derive their modifiers
 * from the keys held, while physical keys bring flags that are combined with those. The last test
 * covers the swap of gamepad buttons. Haptics and the swap are shared by all tests, so they are
 * switched off again after use.
 */
#include "input/key_events.h"
#include "runtime/shim_link.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace runtime::link;
namespace pi = platform::input;

namespace {

// Key events wired to a real link's UI-side buffer, so the checks read the 8-byte records the
// hub would queue.
struct KeyFixture : ::testing::Test {
  // Declared before keys, whose callbacks use it: members are built in this order and destroyed in
  // reverse, so the link outlives them.
  runtime::VideoLink link{testsupport::make_temp_dir("pkg")};
  bool quit_visible = false;
  int quit_shown = 0;
  std::vector<int> vibrations;
  bool back_ignored = false;
  input::KeyEvents keys{{
      [this](int sc, bool p, bool r, int m) { link.send_key(sc, p, r, m); },
      [this](int c) { link.send_input(c); },
      [this] { return quit_visible; },
      [this] { ++quit_shown, quit_visible = true; },
      [this](int ms, float) { vibrations.push_back(ms); },
      nullptr,
      [this] { return back_ignored; },
      nullptr,
  }};
  std::size_t seen = 0;

  // Key names turn into scancodes through this map, so it is loaded once before the first test
  // that sends a key.
  static void SetUpTestSuite() { ASSERT_TRUE(input::load_sdl_keymap(TINDRAL_ASSETS_SOURCE "/sdl_keymap.json")); }
  void TearDown() override {
    input::set_haptic_enabled(false);
    input::set_swap_zx_enabled(false);
  }

  // Records queued since the last call, without their sequence numbers: (type, b1, b2, b3, mods).
  std::vector<std::array<int, 5>> take() {
    std::vector<std::array<int, 5>> out;
    // The link's list is not emptied here; seen remembers how far earlier calls have read.
    const auto& rs = link.frame_records();
    for (; seen < rs.size(); ++seen) {
      const auto& r = rs[seen];
      // The modifiers span two bytes, low byte first: Ctrl with Alt, 320, arrives as 64 and 1, and
      // 64 + 1 * 256 restores it.
      out.push_back({r[0], r[1], r[2], r[3], r[4] | (r[5] << 8)});
    }
    return out;
  }
};

using Recs = std::vector<std::array<int, 5>>;
constexpr int K = DAVRO_EVENT_KEYEV, C = DAVRO_EVENT_CHAREV;

}  // namespace

TEST_F(KeyFixture, KeymapCoversEveryNamedKey) {
  const auto& m = input::SDL_KEYMAP();
  const std::pair<const char*, int> expected[] = {
      {"A", 4},        {"Z", 29},       {"1", 30},     {"0", 39},          {"Enter", 40},       {"Escape", 41},
      {"Backspace", 42}, {"Tab", 43},   {"Space", 44}, {"Minus", 45},      {"Equal", 46},       {"BracketLeft", 47},
      {"BracketRight", 48}, {"BackSlash", 49}, {"Semicolon", 51}, {"Apostrophe", 52}, {"QuoteLeft", 53},
      {"Comma", 54},   {"Period", 55},  {"Slash", 56}, {"F1", 58},         {"F6", 63},          {"F9", 66},
      {"F12", 69},     {"Home", 74},    {"SDL_PAGEUP", 75}, {"Delete", 76}, {"End", 77},        {"SDL_PAGEDOWN", 78},
      {"Right", 79},   {"Left", 80},    {"Down", 81},  {"Up", 82},         {"Ctrl", 224},       {"Shift", 225},
      {"Alt", 226},    {"M", 16},       {"Q", 20},     {"Kp 5", 93},
  };
  for (const auto& [name, sc] : expected) {
    auto it = m.find(name);
    ASSERT_NE(it, m.end()) << name;
    EXPECT_EQ(it->second, sc) << name;
  }
  // IntentExit is an action with no scancode, so it has to be handled without the keymap.
  EXPECT_EQ(m.count("IntentExit"), 0u);
}

TEST_F(KeyFixture, OnScreenShiftThenAAndReleases) {
  keys.vkb_setstate("Shift", true);
  keys.vkb_setstate("A", true, 65);
  // Modifiers are worked out after the key joins the held ones, so the press of Shift already
  // carries its own bit, 1. The character follows its key in a record of its own, without
  // modifiers.
  EXPECT_EQ(take(), (Recs{{K, 225, 1, 0, 1}, {K, 4, 1, 0, 1}, {C, 65, 0, 0, 0}}));
  keys.vkb_setstate("A", false);
  EXPECT_EQ(take(), (Recs{{K, 4, 0, 0, 1}})) << "A up while Shift is still held";
  keys.vkb_setstate("Shift", false);
  // Shift leaves the held keys before its record is made, hence modifiers 0.
  EXPECT_EQ(take(), (Recs{{K, 225, 0, 0, 0}}));
  EXPECT_TRUE(keys.held_keys().empty());
}

TEST_F(KeyFixture, DroppedAndRepeatedPresses) {
  keys.vkb_setstate("Left", false);
  EXPECT_TRUE(take().empty()) << "a release without a press is dropped";
  keys.vkb_setstate("NoSuchKey", true);
  EXPECT_TRUE(take().empty());
  keys.vkb_setstate("Left", true);
  keys.vkb_setstate("Left", true, 0, true);
  // The fourth number is the repeat flag; a repeat sends another press but does not hold the key
  // twice.
  EXPECT_EQ(take(), (Recs{{K, 80, 1, 0, 0}, {K, 80, 1, 1, 0}}));
  EXPECT_EQ(keys.held_keys(), std::vector<std::string>{"Left"});
  // The character 300 does not fit, but the key press still goes out without it.
  keys.vkb_setstate("X", true, 300);
  EXPECT_EQ(take(), (Recs{{K, 27, 1, 0, 0}})) << "characters of 256 and above are never sent";
  keys.vkb_setstate("X", true, 120, true);
  EXPECT_EQ(take(), (Recs{{K, 27, 1, 1, 0}, {C, 120, 0, 0, 0}})) << "characters go with repeats too";
}

TEST_F(KeyFixture, ModifierCombinationsFromHeldKeys) {
  keys.vkb_setstate("Ctrl", true);
  keys.vkb_setstate("Alt", true);
  keys.vkb_setstate("Q", true);
  // Ctrl is 64 and Alt is 256, so from the second press on the records carry 64 + 256 = 320.
  EXPECT_EQ(take(), (Recs{{K, 224, 1, 0, 64}, {K, 226, 1, 0, 320}, {K, 20, 1, 0, 320}}));
  // Shift adds 1 to make 321, and the plain A adds nothing.
  EXPECT_EQ(input::keys2sdlmod({"Shift", "Ctrl", "Alt", "A"}), 321);
  EXPECT_EQ(input::keys2sdlmod({}), 0);
}

TEST_F(KeyFixture, HapticsOnFirstPressesOnly) {
  input::set_haptic_enabled(true);
  keys.vkb_setstate("A", true);
  keys.vkb_setstate("A", true, 0, true);
  keys.vkb_setstate("A", false);
  EXPECT_EQ(vibrations, std::vector<int>{35}) << "auto-repeat and releases never vibrate";
}

// Two separate gates are tested in turn. IntentExit passes the input block and opens the
// confirmation, whose callback leaves quit_visible true; so A is first stopped by the block and
// then, once that is lifted, by the confirmation. Only when quit_visible is cleared does A get
// through. The refused presses do not vibrate either, though haptics are on.
TEST_F(KeyFixture, IntentExitAndTheQuitOverlay) {
  input::set_haptic_enabled(true);
  keys.set_input_blocked(true);
  keys.vkb_setstate("IntentExit", true);
  EXPECT_EQ(quit_shown, 1) << "works while input is blocked";
  keys.vkb_setstate("IntentExit", false);
  EXPECT_EQ(quit_shown, 1);
  keys.vkb_setstate("A", true);
  EXPECT_TRUE(take().empty()) << "blocked";
  keys.set_input_blocked(false);
  keys.vkb_setstate("A", true, 97);
  EXPECT_TRUE(take().empty()) << "nothing is sent while the confirmation is up";
  EXPECT_TRUE(vibrations.empty());
  quit_visible = false;
  keys.vkb_setstate("A", true, 97);
  EXPECT_EQ(take(), (Recs{{K, 4, 1, 0, 0}, {C, 97, 0, 0, 0}}));
}

// The steps run in order on one KeyEvents, and each lists all the records it may send. Shift is
// sent with its own bit worked out from press or release, because the event's flags do not show it
// yet. Alt gives no record of its own but reaches the game as 256 on the Q. The character é is
// 0xE9 and fits in the record, while ł is U+0142, or 322, and is left out although its key is
// sent.
TEST_F(KeyFixture, PhysicalKeysTakeTheDefaultRoad) {
  struct Step {
    pi::KeyEvent ev;
    Recs expected;
    const char* why;
  } steps[] = {
      {pi::make_key("Shift", true, 0), {{K, 225, 1, 0, 1}}, "Shift press before its flag shows"},
      {pi::make_key("Shift", false, 0), {{K, 225, 0, 0, 0}}, "its release"},
      {pi::make_key("Alt", true, pi::MOD_ALT), {}, "Alt itself is never sent"},
      {pi::make_key("Q", true, pi::MOD_ALT, U'q'), {{K, 20, 1, 0, 256}, {C, 'q', 0, 0, 0}}, "Alt+Q"},
      {pi::make_key("Q", false, pi::MOD_ALT), {{K, 20, 0, 0, 256}}, "release sends no character"},
      {pi::make_key("A", true, pi::MOD_SHIFT, U'A', true), {{K, 4, 1, 1, 1}, {C, 'A', 0, 0, 0}}, "auto-repeat"},
      {pi::make_key("Unknownkey", true, 0, U'é'), {{C, 0xe9, 0, 0, 0}}, "an unmapped key still types"},
      {pi::make_key("A", true, 0, U'ł'), {{K, 4, 1, 0, 0}}, "no character above 255"},
  };
  for (auto& s : steps) {
    keys.physical_key(s.ev);
    EXPECT_EQ(take(), s.expected) << s.why;
  }
}

TEST_F(KeyFixture, PhysicalKeysSeeOnScreenModifiersAndBlocking) {
  keys.vkb_setstate("Ctrl", true);
  take();
  keys.physical_key(pi::make_key("C", true, 0, U'c'));
  // The physical event has no flags; the 64 comes from the Ctrl held on screen.
  EXPECT_EQ(take(), (Recs{{K, 6, 1, 0, 64}, {C, 'c', 0, 0, 0}}));
  keys.set_input_blocked(true);
  keys.physical_key(pi::make_key("C", true, 0, U'c'));
  EXPECT_TRUE(take().empty());
  keys.set_input_blocked(false);
  // With the block lifted, the callback that asks to ignore Back is the only thing stopping this
  // key.
  back_ignored = true;
  keys.physical_key(pi::make_key("Back", true));
  EXPECT_TRUE(take().empty());
}

TEST(SwapButtons, SwapHappensOncePerEvent) {
  input::set_swap_zx_enabled(false);
  auto a = pi::make_gamepad_button(0, "a", true);
  // The event is changed in place as well as returned. With the swap off it keeps its button and
  // is not marked as swapped.
  EXPECT_EQ(input::swap_event_button_AB(a).button, "a");
  EXPECT_FALSE(a.swapped);
  EXPECT_EQ(input::get_confirm_button(), "a");
  EXPECT_EQ(input::get_cancel_button(), "b");

  input::set_swap_zx_enabled(true);
  const std::pair<const char*, const char*> table[] = {{"a", "b"}, {"b", "a"}, {"x", "y"}, {"y", "x"}, {"start", "start"}};
  for (const auto& [from, to] : table) {
    auto e = pi::make_gamepad_button(1, from, true);
    input::swap_event_button_AB(e);
    EXPECT_EQ(e.button, to) << from;
    EXPECT_EQ(e.swapped, std::string(from) != to) << from;
    // The event remembers that it was swapped. Without that mark, an event passing through two
    // handlers would turn from a to b and back to a.
    input::swap_event_button_AB(e);
    EXPECT_EQ(e.button, to) << "a second pass leaves it: " << from;
  }
  EXPECT_EQ(input::get_confirm_button(), "b");
  EXPECT_EQ(input::get_cancel_button(), "a");
  // This test has no fixture to restore the setting for it.
  input::set_swap_zx_enabled(false);
}
