// SDL events pushed into SDL's real queue and polled back come out as the app's InputEvents.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/input/sdl_translate.h"
#include "platform/sys/clock.h"

using namespace platform;
using namespace platform::input;

namespace {

// SDL runs once for the whole suite, with only its event subsystem and no window. googletest makes
// a new fixture object for each test, so slots, masks and tap history in tr_ start afresh.
class TranslateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_Quit(); }
  void SetUp() override {
    // The queue outlives a single test, so leftovers of the one before are dropped here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Finger positions arrive as fractions of the window and need this size to become pixels.
    tr_.set_window_size(800, 600);
  }

  // SDL copies the event into its queue, so callers may change and reuse theirs. A failed ASSERT
  // leaves only this helper, not the calling test.
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  // Returns everything pushed since the last call as one batch. finish() closes the batch, so a
  // key at its very end is not left without its result.
  std::vector<InputEvent> poll() {
    std::vector<InputEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) tr_.translate(e, out);
    tr_.finish(out);
    return out;
  }

  // Position (sc) and logical key (sym) are set independently, which lets a test imitate other
  // layouts: SDL_SCANCODE_Y with SDLK_z is the German Z.
  static SDL_Event key(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
  }
  static SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array; SDL_strlcpy cuts longer text and always
    // terminates it.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
  }
  // x, y, dx and dy are fractions of the window, not pixels. The touch device is the same for all,
  // so fingers differ only by id.
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    e.tfinger.pressure = 1.0f;
    return e;
  }
  // clicks of 2 marks the second press of a double click; which set to SDL_TOUCH_MOUSEID marks a
  // mouse event that SDL made from a touch.
  static SDL_Event button(bool down, Uint8 b, int x, int y, Uint8 clicks = 1, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = b;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }

  SdlInputTranslator tr_;
};

// The fields up to typed are the input, the rest is what the key-down must report.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  Uint16 mod;
  const char* typed;  // text event after the key-down, null for none
  const char* name;
  // Left and right variants share one bit, and locks other than caps have none: KMOD_NUM gives 0.
  // The bits come from the event's mod field and not from the key itself, so left ctrl with mod 0
  // expects 0.
  std::uint16_t modifiers;
  char32_t unicode;
};

// The character comes from the typed text if there is any, otherwise from the key code. Q alone
// gives q, and with caps lock Q. A shifted 1 without text gives 0, because what it types depends
// on the layout, and a ctrl letter gives 0 too.
const KeyCase kKeys[] = {
    {"letter with text", SDL_SCANCODE_A, SDLK_a, 0, "a", "A", 0, U'a'},
    {"shifted letter", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", "A", MOD_SHIFT, U'A'},
    {"letter without text", SDL_SCANCODE_Q, SDLK_q, 0, nullptr, "Q", 0, U'q'},
    {"caps lock letter without text", SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS, nullptr, "Q", MOD_CAPS, U'Q'},
    {"German Z is named by its logical key", SDL_SCANCODE_Y, SDLK_z, 0, "z", "Z", 0, U'z'},
    {"German ö", SDL_SCANCODE_SEMICOLON, 0xF6, 0, "ö", "Ö", 0, U'ö'},
    {"shifted digit takes the layout's text", SDL_SCANCODE_1, SDLK_1, KMOD_RSHIFT, "!", "1", MOD_SHIFT, U'!'},
    {"shifted digit without text types nothing", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, nullptr, "1", MOD_SHIFT, 0},
    {"ctrl letter", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, "C", MOD_CTRL, 0},
    {"alt gr symbol", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", "Q", MOD_ALT, U'@'},
    {"bracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, nullptr, "BracketLeft", 0, U'['},
    {"backquote", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, "`", "QuoteLeft", 0, U'`'},
    {"apostrophe", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0, "'", "Apostrophe", 0, U'\''},
    {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, ";", "Semicolon", 0, U';'},
    {"backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0, nullptr, "BackSlash", 0, U'\\'},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " ", "Space", 0, U' '},
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, "Enter", 0, 0},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, "Backspace", 0, 0},
    {"function key", SDL_SCANCODE_F6, SDLK_F6, 0, nullptr, "F6", 0, 0},
    {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, "Left", 0, 0},
    {"page up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, nullptr, "PageUp", 0, 0},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, "Escape", 0, 0},
    {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, nullptr, "Shift", MOD_SHIFT, 0},
    {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, nullptr, "Ctrl", 0, 0},
    {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, nullptr, "Alt", MOD_ALT, 0},
    {"keypad digit", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, "5", "Kp 5", 0, U'5'},
};

TEST_F(TranslateTest, KeysCarryNameScancodeModifiersAndCharacter) {
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.what);
    push(key(true, c.scancode, c.sym, c.mod));
    if (c.typed) push(text(c.typed));
    push(key(false, c.scancode, c.sym, c.mod));
    auto events = poll();
    // Two events even when text was pushed: the text is absorbed into the key-down and does not
    // show up on its own.
    ASSERT_EQ(events.size(), 2u);
    const auto* down = as<KeyEvent>(events[0]);
    const auto* up = as<KeyEvent>(events[1]);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->name, c.name);
    EXPECT_EQ(down->scancode, int(c.scancode));
    EXPECT_EQ(down->keycode, int(c.sym));
    EXPECT_EQ(down->modifiers, c.modifiers);
    EXPECT_TRUE(down->pressed);
    EXPECT_FALSE(down->echo);
    EXPECT_EQ(std::uint32_t(down->unicode), std::uint32_t(c.unicode));
    EXPECT_FALSE(up->pressed);
    EXPECT_EQ(up->name, c.name);
    // Only the press carries a character; a release has 0 whatever the key.
    EXPECT_EQ(up->unicode, 0u);
  }
}

// Three pushes give three events, but not one for one: the key takes é from the first text, which
// leaves "x", and "ok" passes through whole. é is two bytes in UTF-8, so the split must fall
// between code points and not between bytes.
TEST_F(TranslateTest, RepeatAndCompositeText) {
  push(key(true, SDL_SCANCODE_E, SDLK_e, 0, true));
  push(text("éx"));  // a composition: the key types the first, the rest is text of its own
  push(text("ok"));  // text with no key before it
  auto events = poll();
  ASSERT_EQ(events.size(), 3u);
  const auto* k = as<KeyEvent>(events[0]);
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->echo);
  EXPECT_EQ(std::uint32_t(k->unicode), std::uint32_t(U'é'));
  ASSERT_TRUE(as<TextInputEvent>(events[1]));
  EXPECT_EQ(as<TextInputEvent>(events[1])->text, "x");
  ASSERT_TRUE(as<TextInputEvent>(events[2]));
  EXPECT_EQ(as<TextInputEvent>(events[2])->text, "ok");
}

// A key-down can get its character from a text event that follows. Here a mouse button comes
// instead, so the key must come out first, with the character of its key code.
TEST_F(TranslateTest, KeyFollowedByAnotherEventKeepsItsOrder) {
  push(key(true, SDL_SCANCODE_A, SDLK_a));
  push(button(true, SDL_BUTTON_LEFT, 5, 6));
  auto events = poll();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(as<KeyEvent>(events[0]));
  EXPECT_EQ(std::uint32_t(as<KeyEvent>(events[0])->unicode), std::uint32_t(U'a'));  // from the key code
  EXPECT_TRUE(as<MouseButtonEvent>(events[1]));
}

TEST_F(TranslateTest, BackKeyAlsoAsksToGoBack) {
  push(key(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK));
  push(key(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, 0, true));
  auto events = poll();
  // The first press gives a key event and a back request, the repeat a key event only.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(as<KeyEvent>(events[0])->name, "Back");
  EXPECT_TRUE(is<BackRequestEvent>(events[1]));
  EXPECT_TRUE(as<KeyEvent>(events[2])->echo);  // a repeat asks nothing more
}

// Follows the mask through the sequence: left, left and right, right after the release, then right
// and middle. Each button event reports the mask with its own change already applied.
TEST_F(TranslateTest, MouseButtonsTrackTheFullMask) {
  push(button(true, SDL_BUTTON_LEFT, 10, 20, 2));
  push(button(true, SDL_BUTTON_RIGHT, 11, 21));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 15;
  motion.motion.y = 25;
  motion.motion.xrel = 4;
  motion.motion.yrel = -3;
  // SDL delivers the held buttons with a motion event; they must agree with the mask built from
  // the two presses.
  motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
  push(motion);
  push(button(false, SDL_BUTTON_LEFT, 15, 25));
  // Comes from a touch, but still joins the mask like a real button.
  push(button(true, SDL_BUTTON_MIDDLE, 15, 25, 1, SDL_TOUCH_MOUSEID));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1.0f;
  // Flipped means SDL reports the scroll direction reversed, so y = 1 has to come out as -1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // The wheel event brings its own pointer position, which differs here from the last motion at
  // 15, 25.
  wheel.wheel.mouseX = 7;
  wheel.wheel.mouseY = 8;
  push(wheel);
  auto events = poll();
  ASSERT_EQ(events.size(), 6u);
  const auto* b0 = as<MouseButtonEvent>(events[0]);
  ASSERT_TRUE(b0);
  EXPECT_EQ(b0->button, MouseButton::Left);
  EXPECT_TRUE(b0->pressed);
  EXPECT_TRUE(b0->double_click);
  EXPECT_EQ(b0->position, Vec2(10, 20));
  EXPECT_EQ(b0->button_mask, MASK_LEFT);
  const auto* b1 = as<MouseButtonEvent>(events[1]);
  EXPECT_EQ(b1->button, MouseButton::Right);
  EXPECT_FALSE(b1->double_click);
  EXPECT_EQ(b1->button_mask, MASK_LEFT | MASK_RIGHT);
  const auto* m = as<MouseMotionEvent>(events[2]);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->position, Vec2(15, 25));
  EXPECT_EQ(m->relative, Vec2(4, -3));
  EXPECT_EQ(m->button_mask, MASK_LEFT | MASK_RIGHT);
  const auto* b2 = as<MouseButtonEvent>(events[3]);
  EXPECT_FALSE(b2->pressed);
  EXPECT_EQ(b2->button_mask, MASK_RIGHT);
  const auto* b3 = as<MouseButtonEvent>(events[4]);
  EXPECT_EQ(b3->button_mask, MASK_RIGHT | MASK_MIDDLE);
  EXPECT_TRUE(b3->from_touch);
  EXPECT_FALSE(b2->from_touch);
  const auto* w = as<WheelEvent>(events[5]);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->delta, Vec2(0, -1));
  EXPECT_EQ(w->position, Vec2(7, 8));
}

// Slots are small numbers handed out in place of SDL's finger ids: 70 gets 0, 90 gets 1, and 110
// gets 0 again once 70 is lifted. A finger keeps its slot until it goes up.
TEST_F(TranslateTest, FingersGetSlotsAndWindowPixels) {
  push(finger(SDL_FINGERDOWN, 70, 0.5f, 0.25f));
  push(finger(SDL_FINGERDOWN, 90, 0.25f, 0.5f));
  push(finger(SDL_FINGERMOTION, 90, 0.3f, 0.5f, 0.05f, -0.01f));
  push(finger(SDL_FINGERUP, 70, 0.5f, 0.3f));
  push(finger(SDL_FINGERDOWN, 110, 0.1f, 0.1f));   // takes the free first slot
  push(finger(SDL_FINGERMOTION, 999, 0.1f, 0.1f));  // never went down: ignored
  auto events = poll();
  // Six events went in; the motion of the unknown finger 999 leaves no trace.
  ASSERT_EQ(events.size(), 5u);
  const auto* t0 = as<TouchEvent>(events[0]);
  ASSERT_TRUE(t0);
  EXPECT_EQ(t0->index, 0);
  EXPECT_TRUE(t0->pressed);
  // 0.5 * 800 and 0.25 * 600, from the size set in SetUp.
  EXPECT_EQ(t0->position, Vec2(400, 150));
  const auto* t1 = as<TouchEvent>(events[1]);
  EXPECT_EQ(t1->index, 1);
  EXPECT_EQ(t1->position, Vec2(200, 300));
  const auto* d = as<TouchDragEvent>(events[2]);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->index, 1);
  EXPECT_FLOAT_EQ(d->position.x, 240.0f);
  // Movement is scaled like the position: 0.05 * 800 is 40 across and -0.01 * 600 is -6 down.
  EXPECT_FLOAT_EQ(d->relative.x, 40.0f);
  EXPECT_FLOAT_EQ(d->relative.y, -6.0f);
  const auto* up = as<TouchEvent>(events[3]);
  EXPECT_EQ(up->index, 0);
  EXPECT_FALSE(up->pressed);
  EXPECT_EQ(up->position, Vec2(400, 180));
  EXPECT_EQ(as<TouchEvent>(events[4])->index, 0);
  // Fingers 90 and 110 are still down.
  EXPECT_EQ(tr_.fingers_down(), 2);
}

TEST_F(TranslateTest, DoubleTapByTimeAndDistance) {
  ManualClock clock(10000);
  // Tap times are read from the platform clock, so replacing it makes the gaps exact and the test
  // independent of real time.
  platform::set_clock(&clock);
  struct Tap {
    int after_ms;
    float x, y;
    bool double_tap;
  };
  // The rows are one sequence and depend on their order, since each is judged against the tap
  // before it. after_ms is the gap since that tap. In the last row the finger moves 0.02 * 600 =
  // 12 px within 250 ms, and the row before it counts as a first tap, so the two make a pair.
  const Tap taps[] = {
      {0, 0.5f, 0.5f, false},
      {200, 0.51f, 0.5f, true},    // 8 px away within 300 ms
      {100, 0.51f, 0.5f, false},   // a third tap starts a new pair
      {350, 0.51f, 0.5f, false},   // too late
      {100, 0.6f, 0.5f, false},    // too far (72 px)
      {250, 0.6f, 0.52f, true},
  };
  for (const auto& t : taps) {
    clock.advance_ms(t.after_ms);
    push(finger(SDL_FINGERDOWN, 1, t.x, t.y));
    push(finger(SDL_FINGERUP, 1, t.x, t.y));
    auto events = poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(as<TouchEvent>(events[0])->double_tap, t.double_tap) << t.after_ms << " " << t.x;
  }
  platform::set_clock(nullptr);
}

// The same SDL_Event is pushed three times with only its kind changed, which works because the
// queue holds copies.
TEST_F(TranslateTest, WindowNotices) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 1000;
  e.window.data2 = 500;
  push(e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  push(e);
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // SDL2 leaves freeing the path to whoever receives the event, so it has to come from SDL's
  // allocator; a string literal could not be freed.
  drop.drop.file = SDL_strdup("/tmp/some cart.p8.png");
  push(drop);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // Queued after the resize in the same batch, so the new size must already apply while the queue
  // is being drained.
  push(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  auto events = poll();
  ASSERT_EQ(events.size(), 6u);
  ASSERT_TRUE(as<WindowResizedEvent>(events[0]));
  EXPECT_EQ(as<WindowResizedEvent>(events[0])->width, 1000);
  EXPECT_FALSE(as<FocusEvent>(events[1])->gained);
  EXPECT_TRUE(as<FocusEvent>(events[2])->gained);
  EXPECT_EQ(as<FileDroppedEvent>(events[3])->path, "/tmp/some cart.p8.png");
  EXPECT_TRUE(is<QuitEvent>(events[4]));
  // Fingers now map onto the new size.
  EXPECT_EQ(as<TouchEvent>(events[5])->position, Vec2(500, 250));
}

// Goes from name to position and back, and from name to key code and back. Names that cover a left
// and a right key, such as Shift, lead to the left one.
TEST(KeyNames, NamesAndUsPositionsRoundTrip) {
  struct Case {
    const char* name;
    int scancode;
  };
  const Case cases[] = {
      {"A", SDL_SCANCODE_A},        {"Z", SDL_SCANCODE_Z},           {"0", SDL_SCANCODE_0},
      {"9", SDL_SCANCODE_9},        {"F6", SDL_SCANCODE_F6},         {"Escape", SDL_SCANCODE_ESCAPE},
      {"Shift", SDL_SCANCODE_LSHIFT}, {"Ctrl", SDL_SCANCODE_LCTRL}, {"Alt", SDL_SCANCODE_LALT},
      {"Enter", SDL_SCANCODE_RETURN}, {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
      {"QuoteLeft", SDL_SCANCODE_GRAVE}, {"Equal", SDL_SCANCODE_EQUALS}, {"Minus", SDL_SCANCODE_MINUS},
      {"Period", SDL_SCANCODE_PERIOD}, {"Comma", SDL_SCANCODE_COMMA}, {"Slash", SDL_SCANCODE_SLASH},
      {"Home", SDL_SCANCODE_HOME},  {"End", SDL_SCANCODE_END},       {"Delete", SDL_SCANCODE_DELETE},
      {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"Tab", SDL_SCANCODE_TAB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scancode_for_name(c.name), c.scancode) << c.name;
    EXPECT_EQ(key_name(keycode_for_name(c.name)), c.name);
    // A key built from its name has to carry the same position as a real press, or bindings would
    // not match it.
    KeyEvent k = make_key(c.name, true);
    EXPECT_EQ(k.scancode, c.scancode) << c.name;
    // Stored bindings name positions: the code of a position reads back as its name.
    EXPECT_EQ(stable_key_code(k.scancode, k.keycode), c.scancode) << c.name;
    EXPECT_EQ(stable_key_name(c.scancode), c.name);
  }
  // 0 is SDL_SCANCODE_UNKNOWN, so it can stand for "no such key".
  EXPECT_EQ(scancode_for_name("NoSuchKey"), 0);
  // Bit 0x40000000 marks key codes that SDL derives from a scancode; 0x3FF is beyond its scancode
  // range, so no name can exist.
  EXPECT_EQ(key_name(0x40000000 | 0x3FF), "Unknown");
}

TEST(KeyNames, StableCodesOfKeysWithoutAScancode) {
  // A stable code is either a position or, with LOGICAL_KEY_BIT set, a character. The position
  // wins whenever there is one, and the key code counts only without it.
  struct Case {
    int scancode, keycode;
    int code;
    const char* name;
  } cases[] = {
      // A German layout's Z at the US Y position is still the Y position.
      {SDL_SCANCODE_Y, SDLK_z, SDL_SCANCODE_Y, "Y"},
      // Positions shared with a shifted symbol are named after the unshifted one.
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTEDBL, SDL_SCANCODE_APOSTROPHE, "Apostrophe"},
      {SDL_SCANCODE_EQUALS, SDLK_PLUS, SDL_SCANCODE_EQUALS, "Equal"},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, "Shift"},
      // No scancode: a special key by its scancode part, a character by its code point.
      {SDL_SCANCODE_UNKNOWN, SDLK_F2, SDL_SCANCODE_F2, "F2"},
      {SDL_SCANCODE_UNKNOWN, 'a', LOGICAL_KEY_BIT | 'a', "A"},
      {SDL_SCANCODE_UNKNOWN, 0xF6, LOGICAL_KEY_BIT | 0xF6, "\u00D6"},
      {SDL_SCANCODE_UNKNOWN, 0, 0, ""},
      // A position the vocabulary does not name.
      {300, 0, 300, ""},
  };
  for (const auto& c : cases) {
    const int code = stable_key_code(c.scancode, c.keycode);
    EXPECT_EQ(code, c.code) << c.name;
    // Holds for characters too, so LOGICAL_KEY_BIT itself lies below bit 24.
    EXPECT_LT(code, 1 << 24);
    // Codes without a name, here 0 and 300, read back as an empty string and not as "Unknown".
    EXPECT_EQ(stable_key_name(code), c.name) << c.code;
  }
  // Two different keys count as the back key; F11 shows that this does not extend to function keys
  // in general.
  EXPECT_TRUE(is_system_back_key(SDLK_AC_BACK));
  EXPECT_TRUE(is_system_back_key(SDLK_F12));
  EXPECT_FALSE(is_system_back_key(SDLK_F11));
}

}  // namespace
