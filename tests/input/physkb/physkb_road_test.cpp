// The physical keyboard engine on the real road: SDL key events into the window's translator,
// through the scene tree to the engine's filter under the hub (and the default road behind it),
// out as the 8-byte records the shim reads. The engine's clock is set by each step.
#include "input/physkb/physkb.h"
#include "input/physkb/physkb_toast.h"
#include "platform/android/test_bridge.h"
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

#include <array>
#include <cstdlib>
#include <functional>

namespace {

using input::PhysKb;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;
namespace pk = input::physkb;
namespace ui = platform::ui;
using Rec = std::array<int, 5>;  // type, byte 1, pressed, repeat, modifiers

// A repeat is a second key-down with the repeat flag, as SDL reports it. SDL_PushEvent does not
// change SDL's own keyboard state, so each event has to carry the modifiers that are meant to be
// held. A modifier's own press is pushed with mod 0 and its record still has its bit:
// down(SDL_SCANCODE_LSHIFT) comes out as kd(SHIFT, M_SHIFT).
SDL_Event key(bool down, SDL_Scancode sc, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event down(SDL_Scancode sc, Uint16 mod = 0) { return key(true, sc, mod); }
SDL_Event up(SDL_Scancode sc, Uint16 mod = 0) { return key(false, sc, mod); }
SDL_Event repeat(SDL_Scancode sc, Uint16 mod = 0) { return key(true, sc, mod, true); }
// SDL reports typed text apart from the key, so a step that means real typing pushes both. Whether
// a ch record follows depends on the engine: a remapped W drops its "w", an unbound Q keeps its
// "q".
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// Records: key down / up / repeat and a character.
Rec kd(int sc, int mods) { return {2, sc, 1, 0, mods}; }
Rec ku(int sc, int mods) { return {2, sc, 0, 0, mods}; }
// A repeat still counts as pressed; only the fourth value tells it from a fresh press.
Rec kr(int sc, int mods) { return {2, sc, 1, 1, mods}; }
Rec ch(int c) { return {3, c, 0, 0, 0}; }

// Key numbers and modifier bits as they stand in the records, the same as SDL's scancodes and KMOD
// values. Bindings take the engine's pk::M_CTRL instead, which is a separate constant from the
// M_CTRL below.
constexpr int UP = 82, LEFT_ = 80, W = 26, S = 22, Q = 20, A = 4, X = 27, Z = 29, ESC = 41, BRACKET = 47;
constexpr int CTRL = 224, SHIFT = 225, M_CTRL = 64, M_SHIFT = 1;

// One frame of a test. at_ms counts from the start of run(), not from the step before, and all
// events of a step share that time. records is the complete output in order, so an empty list
// demands that nothing was sent.
struct Step {
  const char* what;
  std::int64_t at_ms;
  std::vector<SDL_Event> events;
  std::vector<Rec> records;
};

// One window serves the whole suite; the tree, the shim end and the engine are built anew for each
// test by start().
class PhysKbRoad : public ::testing::Test {
 protected:
  static inline std::unique_ptr<platform::window::AppWindow> window;

  static void SetUpTestSuite() {
    // SDL reads the driver's name when its video starts, so this has to come before the window is
    // made.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window = platform::window::AppWindow::create({"physkb", 640, 480, false, true, false});
  }
  static void TearDownTestSuite() { window.reset(); }

  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  std::unique_ptr<ui::SceneTree> tree;
  std::unique_ptr<testsupport::ShimEnd> shim;
  PhysKb* engine = nullptr;
  PicoVideoStreamer* hub = nullptr;
  std::int64_t now = 100000;
  // Sequence number of the newest record that records() kept; screen() sends it back with the next
  // packet.
  std::uint16_t last_seq = 0;

  void SetUp() override {
    // googletest runs TearDown even after a skip here, which is why TearDown asks for the window
    // again.
    if (!window) GTEST_SKIP() << "no window could be made";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    // The help window would block the keys the tests press; it has its own tests.
    PicoBootManager::set_setting(PhysKb::SECTION, "show_help", false);
    platform::android::set_bridge(&bridge);
  }
  void TearDown() override {
    if (window) {
      // The window outlives the test, and both callbacks hold this and use the tree. They have to
      // be taken off before the tree is dropped, or the next step_frame() could call into a
      // finished test.
      window->set_event_sink(nullptr);
      window->set_frame_callback(nullptr);
    }
    shim.reset();
    tree.reset();
    platform::android::set_bridge(nullptr);
    PicoBootManager::reset_for_tests();
  }

  // The app as it starts: the engine, then the main screen connected to the test's shim.
  void start() {
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size(window->size());
    // From here on window->step_frame() drives everything: it hands the translated SDL events to
    // the tree and steps it. Nothing in these tests pushes into the tree directly.
    window->set_event_sink([this](platform::input::InputEvent& e) { return tree->push_event(e); });
    window->set_frame_callback([this](double dt) { tree->step(dt); });
    engine = tree->root()->add_child(std::make_unique<PhysKb>());
    engine->set_time_source([this] { return now; });
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    hub->allow_connection();
    ASSERT_TRUE(shim->open());
    for (int i = 0; i < 400 && !hub->link().connected(); ++i) window->step_frame();
    ASSERT_TRUE(hub->link().connected());
    // The engine was added before the hub existed, so its link to the hub is checked only after
    // frames have run.
    window->step_frame();
    ASSERT_EQ(engine->hub(), hub) << "the engine attached to the hub";
  }

  // PICO-8 reports a screen (and acknowledges every record so far).
  void screen(int navstate) {
    ASSERT_TRUE(shim->write_packet(std::uint8_t(navstate), last_seq, 0));
    for (int i = 0; i < 400 && hub->link().navstate() != navstate; ++i) window->step_frame();
    ASSERT_EQ(hub->link().navstate(), navstate);
    window->step_frame();
    // Throws away what the change of screen sent, so the first step of the next run() is compared
    // with its own records only. It also moves last_seq on.
    records();
  }

  // Reads what the shim end received since the last call. Mouse records are dropped before their
  // number is taken, so they show up neither in the result nor in last_seq.
  std::vector<Rec> records() {
    std::vector<Rec> got;
    for (const auto& r : shim->drain_records(150)) {
      if (r[0] == runtime::link::DAVRO_EVENT_MOUSEEV) continue;
      last_seq = runtime::link::record_seq(r);
      // The modifiers are 16 bits with the low byte first: 64 and 0 give 64, which is Ctrl, while
      // 0 and 1 give 256, which is SDL's left Alt. Without the second byte an Alt sent by mistake
      // would go unnoticed.
      got.push_back({r[0], r[1], r[2], r[3], r[4] | (r[5] << 8)});
    }
    return got;
  }

  // Plays the steps on the engine's clock without waiting for real time. The base is taken once,
  // so each at_ms is measured from the same start even though now changes with every step.
  void run(const std::vector<Step>& steps) {
    const std::int64_t base = now;
    for (const Step& s : steps) {
      now = base + s.at_ms;
      // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
      // number on failure. The event is copied because the call wants a pointer to a changeable
      // one.
      for (SDL_Event e : s.events) ASSERT_EQ(SDL_PushEvent(&e), 1);
      window->step_frame();
      EXPECT_EQ(records(), s.records) << s.what;
    }
    // Puts 10 s between two runs, far more than the 300 ms and 400 ms limits tested below, so a
    // shortcut or Shift tap of one run cannot affect the next. A run from 100000 whose last step
    // is at 900 leaves now at 110900.
    now += 10000;
  }
};

TEST_F(PhysKbRoad, GameKeysOnAGameScreen) {
  start();
  screen(PhysKb::NAV_GAME);
  run({
      {"W is Up", 0, {down(SDL_SCANCODE_W), text("w")}, {kd(UP, 0)}},
      {"W let go", 50, {up(SDL_SCANCODE_W)}, {ku(UP, 0)}},
      {"I is O (Z)", 100, {down(SDL_SCANCODE_I), text("i"), up(SDL_SCANCODE_I)}, {kd(Z, 0), ku(Z, 0)}},
      {"O is X", 150, {down(SDL_SCANCODE_O), text("o"), up(SDL_SCANCODE_O)}, {kd(X, 0), ku(X, 0)}},
      {"Shift itself passes", 200, {down(SDL_SCANCODE_LSHIFT)}, {kd(SHIFT, M_SHIFT)}},
      {"Shift+W falls back to Up with Shift", 250, {down(SDL_SCANCODE_W, KMOD_LSHIFT), text("W")}, {kd(UP, M_SHIFT)}},
      {"and is let go with Shift still held", 300, {up(SDL_SCANCODE_W, KMOD_LSHIFT)}, {ku(UP, M_SHIFT)}},
      {"Shift let go", 350, {up(SDL_SCANCODE_LSHIFT)}, {ku(SHIFT, 0)}},
      {"an unbound key passes", 900, {down(SDL_SCANCODE_Q), text("q"), up(SDL_SCANCODE_Q)}, {kd(Q, 0), ch('q'), ku(Q, 0)}},
  });
  EXPECT_EQ(engine->toast()->text(), "GAME KEYS ON\nDOUBLE-TAP SHIFT TO SWITCH OFF") << "announced on the game screen";
}

// In Auto the game keys do not apply on the editor screen, so W is typed as it is. A shortcut
// still on its own key is passed through: Ctrl goes down once, from the user's key, and is not
// forced a second time.
TEST_F(PhysKbRoad, EditorScreenPassesGameKeysAndShortcutsOnTheirOwnKeys) {
  start();
  screen(PhysKb::NAV_EDITOR);
  run({
      {"W types w", 0, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(W, 0), ch('w'), ku(W, 0)}},
      {"Ctrl", 100, {down(SDL_SCANCODE_LCTRL)}, {kd(CTRL, M_CTRL)}},
      {"Ctrl+S is PICO-8's own", 150, {down(SDL_SCANCODE_S, KMOD_LCTRL), up(SDL_SCANCODE_S, KMOD_LCTRL)},
       {kd(S, M_CTRL), ku(S, M_CTRL)}},
      {"Ctrl let go", 200, {up(SDL_SCANCODE_LCTRL)}, {ku(CTRL, 0)}},
  });
}

TEST_F(PhysKbRoad, MovedShortcutsForceTheirModifiersFireOnceAndBlockTheirOldKeys) {
  start();
  screen(PhysKb::NAV_EDITOR);
  engine->set_binding("sc_save", pk::combo(0, SDL_SCANCODE_F2));
  // A binding of 0 clears the action. Its old Ctrl+Q must stay blocked all the same, because
  // PICO-8 would still act on it if the key were passed on.
  engine->set_binding("sc_quit", 0);
  // F2 brings no Ctrl, so the engine wraps S in one: Ctrl goes down first, and on release S still
  // carries bit 64 before Ctrl goes up with 0.
  const std::vector<Rec> save_down = {kd(CTRL, M_CTRL), kd(S, M_CTRL)};
  const std::vector<Rec> save_up = {ku(S, M_CTRL), ku(CTRL, 0)};
  // The 300 ms limit counts from the last press that fired, not from the skipped one. The press at
  // 200 is too early and sends nothing, up included; the one at 300 is exactly far enough from 0,
  // though only 100 ms after the skipped press.
  run({
      {"F2 saves with a forced Ctrl", 0, {down(SDL_SCANCODE_F2)}, save_down},
      {"held, it fires once", 30, {repeat(SDL_SCANCODE_F2), repeat(SDL_SCANCODE_F2)}, {}},
      {"let go, Ctrl goes up after S", 60, {up(SDL_SCANCODE_F2)}, save_up},
      {"200 ms after the first: skipped, and its release eaten", 200,
       {down(SDL_SCANCODE_F2), up(SDL_SCANCODE_F2)}, {}},
      {"300 ms after the first: fires again", 300, {down(SDL_SCANCODE_F2)}, save_down},
      {"", 350, {up(SDL_SCANCODE_F2)}, save_up},
      {"Ctrl", 1000, {down(SDL_SCANCODE_LCTRL)}, {kd(CTRL, M_CTRL)}},
      {"Ctrl+S is blocked, release included", 1050,
       {down(SDL_SCANCODE_S, KMOD_LCTRL), repeat(SDL_SCANCODE_S, KMOD_LCTRL), up(SDL_SCANCODE_S, KMOD_LCTRL)}, {}},
      {"the cleared quit's Ctrl+Q too", 1100, {down(SDL_SCANCODE_Q, KMOD_LCTRL), up(SDL_SCANCODE_Q, KMOD_LCTRL)}, {}},
      {"Ctrl let go", 1150, {up(SDL_SCANCODE_LCTRL)}, {ku(CTRL, 0)}},
  });
}

// Escape is bound to Ctrl+[ but must arrive without Ctrl, so the engine releases Ctrl for PICO-8
// while the user still holds it. It is pressed again only just before the next key, which here is
// A.
TEST_F(PhysKbRoad, AKeyThatLiftsCtrlPutsItBackOnTheNextKey) {
  start();
  screen(PhysKb::NAV_EDITOR);
  engine->set_binding("esc", pk::combo(pk::M_CTRL, SDL_SCANCODE_LEFTBRACKET));
  run({
      {"Ctrl", 0, {down(SDL_SCANCODE_LCTRL)}, {kd(CTRL, M_CTRL)}},
      {"Ctrl+[ lifts Ctrl and sends Escape", 50, {down(SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL)},
       {ku(CTRL, 0), kd(ESC, 0)}},
      {"Escape up, Ctrl stays lifted", 100, {up(SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL)}, {ku(ESC, 0)}},
      {"the next key brings Ctrl back first", 150, {down(SDL_SCANCODE_A, KMOD_LCTRL)}, {kd(CTRL, M_CTRL), kd(A, M_CTRL)}},
      {"", 200, {up(SDL_SCANCODE_A, KMOD_LCTRL), up(SDL_SCANCODE_LCTRL)}, {ku(A, M_CTRL), ku(CTRL, 0)}},
  });
  // Ctrl's own key passing on puts PICO-8 right by itself: nothing is restored twice.
  run({
      {"Ctrl", 0, {down(SDL_SCANCODE_LCTRL)}, {kd(CTRL, M_CTRL)}},
      {"lifted", 50, {down(SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL), up(SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL)},
       {ku(CTRL, 0), kd(ESC, 0), ku(ESC, 0)}},
      {"Ctrl let go and pressed again", 100, {up(SDL_SCANCODE_LCTRL), down(SDL_SCANCODE_LCTRL)},
       {ku(CTRL, 0), kd(CTRL, M_CTRL)}},
      {"Ctrl+A as it is", 150, {down(SDL_SCANCODE_A, KMOD_LCTRL), up(SDL_SCANCODE_A, KMOD_LCTRL)},
       {kd(A, M_CTRL), ku(A, M_CTRL)}},
      {"", 200, {up(SDL_SCANCODE_LCTRL)}, {ku(CTRL, 0)}},
  });
}

TEST_F(PhysKbRoad, ACharacterRepeatsWithItsKey) {
  start();
  screen(PhysKb::NAV_EDITOR);
  // No text event is pushed in the steps for F3, so the character comes from the engine, as the
  // key [ with the Shift bit and then "{". Shift gets no record of its own here, unlike the forced
  // Ctrl of a shortcut, and unlike a shortcut the pair is sent again on each repeat.
  engine->set_binding("ch_123", pk::combo(0, SDL_SCANCODE_F3));  // "{"
  engine->set_binding("left", pk::combo(pk::M_ALT, SDL_SCANCODE_J));
  run({
      {"{ is Shift+[ without a Shift key", 0, {down(SDL_SCANCODE_F3)}, {kd(BRACKET, M_SHIFT), ch('{')}},
      {"held: repeated", 30, {repeat(SDL_SCANCODE_F3)}, {kr(BRACKET, M_SHIFT), ch('{')}},
      {"", 60, {repeat(SDL_SCANCODE_F3)}, {kr(BRACKET, M_SHIFT), ch('{')}},
      {"let go", 90, {up(SDL_SCANCODE_F3)}, {ku(BRACKET, 0)}},
      // The Alt of the combination is the user's own: Left goes without it, and Alt is never sent.
      {"Alt+J is Left", 500, {down(SDL_SCANCODE_J, KMOD_LALT)}, {kd(LEFT_, 0)}},
      {"held: repeated", 530, {repeat(SDL_SCANCODE_J, KMOD_LALT)}, {kr(LEFT_, 0)}},
      {"", 560, {up(SDL_SCANCODE_J, KMOD_LALT)}, {ku(LEFT_, 0)}},
  });
}

TEST_F(PhysKbRoad, GameKeysShadowOtherBindingsAndAppCommandsSendNothing) {
  start();
  int menu_toggles = 0;
  hub->toggle_menu = [&] { ++menu_toggles; };
  // W is also the game's Up by default. While game keys are on, that binding wins; once F5 has
  // switched them off, the same press gives Tab.
  engine->set_binding("tab", pk::combo(0, SDL_SCANCODE_W));
  engine->set_binding("options_menu", pk::combo(0, SDL_SCANCODE_F4));
  engine->set_binding("toggle_game_keys", pk::combo(0, SDL_SCANCODE_F5));
  constexpr int TAB = 43;
  screen(PhysKb::NAV_GAME);
  run({
      {"W is the game's Up", 0, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(UP, 0), ku(UP, 0)}},
      {"F4 opens the options menu once", 100, {down(SDL_SCANCODE_F4), repeat(SDL_SCANCODE_F4), up(SDL_SCANCODE_F4)}, {}},
      {"F5 switches the game keys off", 200, {down(SDL_SCANCODE_F5), up(SDL_SCANCODE_F5)}, {}},
      {"W is Tab now", 300, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(TAB, 0), ku(TAB, 0)}},
  });
  EXPECT_EQ(menu_toggles, 1);
  // On the editor screen (game keys in Auto) the toggle is not allowed.
  screen(PhysKb::NAV_EDITOR);
  // The refused F5 is still swallowed: the empty list means that PICO-8 doesn't get the key
  // either.
  run({
      {"F5 does nothing", 0, {down(SDL_SCANCODE_F5), up(SDL_SCANCODE_F5)}, {}},
      {"W is still Tab", 100, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(TAB, 0), ku(TAB, 0)}},
  });
  EXPECT_FALSE(engine->game_keys_active());
}

// Both limits are 400 ms, one for the gap and one for the hold. The first case has a gap of 300
// (100 to 400) and holds of 100, so it toggles. The third has a gap of 401, the fourth a second
// tap held from 100 to 501, also 401, and neither does. The Shift records reach PICO-8 in every
// case, whether or not the taps toggle.
TEST_F(PhysKbRoad, ShiftTappedTwiceTogglesTheGameKeys) {
  start();
  screen(PhysKb::NAV_GAME);
  const std::vector<Rec> shift_tap = {kd(SHIFT, M_SHIFT), ku(SHIFT, 0)};
  struct Case {
    const char* what;
    std::vector<Step> taps;
    bool toggles;
  } cases[] = {
      {"two quick taps",
       {{"", 0, {down(SDL_SCANCODE_LSHIFT)}, {kd(SHIFT, M_SHIFT)}},
        {"", 100, {up(SDL_SCANCODE_LSHIFT)}, {ku(SHIFT, 0)}},
        {"", 400, {down(SDL_SCANCODE_LSHIFT)}, {kd(SHIFT, M_SHIFT)}},
        {"", 500, {up(SDL_SCANCODE_LSHIFT)}, {ku(SHIFT, 0)}}},
       true},
      {"a key between the taps",
       {{"", 0, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap},
        {"", 100, {down(SDL_SCANCODE_Q), text("q"), up(SDL_SCANCODE_Q)}, {kd(Q, 0), ch('q'), ku(Q, 0)}},
        {"", 200, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap}},
       false},
      {"the second tap 401 ms after the first let go",
       {{"", 0, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap},
        {"", 401, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap}},
       false},
      {"a tap held longer than 400 ms",
       {{"", 0, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap},
        {"", 100, {down(SDL_SCANCODE_LSHIFT)}, {kd(SHIFT, M_SHIFT)}},
        {"", 200, {repeat(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT)}, {kr(SHIFT, M_SHIFT)}},
        {"", 501, {up(SDL_SCANCODE_LSHIFT)}, {ku(SHIFT, 0)}}},
       false},
  };
  // The cases share one engine, so the state carries over and their order matters: the first
  // switches the game keys off and the other three must leave them off.
  bool on = true;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.taps);
    if (c.toggles) on = !on;
    EXPECT_EQ(engine->game_keys_active(), on);
    // W shows which way it went.
    run({{"W", 0, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)},
          on ? std::vector<Rec>{kd(UP, 0), ku(UP, 0)} : std::vector<Rec>{kd(W, 0), ch('w'), ku(W, 0)}}});
  }
  EXPECT_EQ(engine->toast()->text(), "GAME KEYS OFF\nDOUBLE-TAP SHIFT TO SWITCH ON");

  // The override lasts until PICO-8 changes screen.
  screen(PhysKb::NAV_SPLORE);
  // Dropping the override returns to Auto, which has game keys on for this screen too.
  EXPECT_TRUE(engine->game_keys_active());
  EXPECT_EQ(engine->toast()->text(), "GAME KEYS ON\nDOUBLE-TAP SHIFT TO SWITCH OFF") << "announced again";
}

// The flag is cleared before start(), because the engine looks for a keyboard on its first frames
// and then only once a second. The two Shift taps are 100 ms apart and would toggle if the engine
// were active.
TEST_F(PhysKbRoad, AutoWithoutAKeyboardRemapsNothing) {
  bridge.physical_keyboard = false;
  start();
  screen(PhysKb::NAV_GAME);
  ASSERT_FALSE(engine->is_active());
  const std::vector<Rec> shift_tap = {kd(SHIFT, M_SHIFT), ku(SHIFT, 0)};
  run({
      {"W is W", 0, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(W, 0), ch('w'), ku(W, 0)}},
      {"Shift", 100, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap},
      {"Shift again", 200, {down(SDL_SCANCODE_LSHIFT), up(SDL_SCANCODE_LSHIFT)}, shift_tap},
  });
  EXPECT_FALSE(engine->toast()->is_visible()) << "no toggle, no toast";

  // Always: the same keys are remapped without a keyboard being detected.
  engine->set_option("remap_mode", int(PhysKb::Remap::ALWAYS));
  // The new mode holds from the next key on, without a restart. Up also shows that the earlier
  // Shift taps left no override behind.
  run({{"W is Up", 0, {down(SDL_SCANCODE_W), text("w"), up(SDL_SCANCODE_W)}, {kd(UP, 0), ku(UP, 0)}}});
}

}  // namespace
