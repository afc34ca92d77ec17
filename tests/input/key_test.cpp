// On-screen keys: the state table, auto-repeat on the tree's clock, the Shift rules for name,
// caption and character, captions worked out at set-up, letting go when hidden, the pictures of
// each state, theme pictures and the intent session's exit key.
#include <cmath>

#include "input/gaming_keyboard.h"
#include "input/key.h"
#include "input/pocketchip_keyboard.h"
#include "onscreen_fixture.h"
#include "platform/sys/utf8.h"

namespace onscreen_test {
namespace {

using input::Key;
using input::KeyState;

// Puts the PocketCHIP board on screen, alone and large, for the tests of behaviour. The full
// keyboard is switched on first, because the board hides itself while that setting is off.
struct KeyTest : OnScreenFixture {
  input::KeyboardPiece* board = nullptr;
  void SetUp() override {
    OnScreenFixture::SetUp();
    input::KBMan::set_full_keyboard_enabled(true);
    board = add(input::make_kb_pocketchip(), {0, 0}, 8);  // 1024 × 256 pixels
  }
  Key* key(const std::string& name) {
    auto* k = board->find_as<Key>(name);
    EXPECT_NE(k, nullptr) << name;
    return k;
  }
  // Leaves Shift locked with a clean slate: a plain tap, a double tap that locks, then take()
  // throws away the records of both. The frame lets the captions catch up with Shift, so callers
  // can check them straight away.
  void lock_shift() {
    tap(key("shift"));
    tap(key("shift"), true);
    take();
    frame();
    ASSERT_EQ(key("shift")->key_state(), KeyState::LOCKED);
  }
};

TEST_F(KeyTest, HeldPlainKeyRepeatsWithItsCharacterAndReleasesOnce) {
  down(key("a"));
  EXPECT_EQ(take(), (Recs{key_rec(4, true), char_rec('a')})) << "the press at 0 ms";
  std::vector<double> repeats;
  // Frames of 1 ms let the loop counter serve as the clock. Stopping at 700 ms leaves room for
  // three repeats, as a fourth would be due near 800.
  for (int ms = 1; ms <= 700; ++ms) {
    frame(1);
    for (const Rec& r : take()) {
      if (r[0] == K) {
        EXPECT_EQ(r, key_rec(4, true, true));
        repeats.push_back(ms);
      } else {
        EXPECT_EQ(r, char_rec('a')) << "each repeat types its character";
      }
    }
  }
  // Each repeat comes on the first frame past its due time: 350 ms, then 150 ms after the last.
  ASSERT_EQ(repeats.size(), 3u);
  // The tolerance grows by 1 ms with each repeat, since every due time counts from the frame on
  // which the last repeat really came and the lateness adds up.
  EXPECT_NEAR(repeats[0], 350, 1.5);
  EXPECT_NEAR(repeats[1], 500, 2.5);
  EXPECT_NEAR(repeats[2], 650, 3.5);
  up(key("a"));
  EXPECT_EQ(take(), (Recs{key_rec(4, false)}));
  wait(400);
  EXPECT_TRUE(take().empty()) << "nothing after the lift";
}

TEST_F(KeyTest, LockableKeyLocksOnADoubleTapAndGoesOnTheNextTap) {
  Key* shift = key("shift");
  tap(shift);
  EXPECT_EQ(take(), (Recs{key_rec(225, true, false, 1), key_rec(225, false)})) << "a first tap presses and releases";
  // The double tap locks the key: its press is sent as usual, but the lift is swallowed, so the
  // game goes on seeing Shift held.
  down(shift, /*double_tap=*/true);
  up(shift);
  EXPECT_EQ(take(), (Recs{key_rec(225, true, false, 1)})) << "the second press stays down after the lift";
  EXPECT_EQ(shift->key_state(), KeyState::LOCKED);
  tap(key("q"));
  EXPECT_EQ(take(), (Recs{key_rec(20, true, false, 1), char_rec('Q'), key_rec(20, false, false, 1)}))
      << "the locked Shift modifies and capitalises";
  // Pressing a locked key only moves it back to HELD. The release waits for the lift, so one more
  // tap unlocks it.
  down(shift);
  EXPECT_TRUE(take().empty()) << "still down: pressing a locked key sends nothing";
  EXPECT_EQ(shift->key_state(), KeyState::HELD);
  // 500 ms is well past the 350 ms that would lock a freshly pressed key.
  wait(500);
  EXPECT_EQ(shift->key_state(), KeyState::HELD) << "that press neither repeats nor locks again";
  up(shift);
  EXPECT_EQ(take(), (Recs{key_rec(225, false)}));
  EXPECT_EQ(shift->key_state(), KeyState::RELEASED);
}

TEST_F(KeyTest, LockableKeyLocksOnALongPress) {
  Key* ctrl = key("ctrl");
  down(ctrl);
  // 340 ms is just short of the limit of 350, and the 20 ms that follow bring it to 360.
  wait(340);
  EXPECT_EQ(ctrl->key_state(), KeyState::HELD);
  wait(20);
  EXPECT_EQ(ctrl->key_state(), KeyState::LOCKED) << "held past 350 ms";
  up(ctrl);
  // The single record is the press, carrying Ctrl's own bit of 64. A lockable key uses the long
  // hold for locking, where a plain key would start to repeat.
  EXPECT_EQ(take(), (Recs{key_rec(224, true, false, 64)})) << "no repeat, no release";
  tap(ctrl);
  EXPECT_EQ(take(), (Recs{key_rec(224, false)}));
}

// Goes through the table twice, without Shift and with it locked, and checks caption, scancode and
// character each time. Most keys keep their scancode and change only the character: 1 stays 30 but
// types an exclamation mark. Backspace is the exception, changing from 42 to 76, which is Delete.
TEST_F(KeyTest, ShiftChoosesCaptionNameAndCharacter) {
  struct Case {
    const char* key;
    const char* caption;
    int scancode;
    int ch;  // 0: none
    const char* caption_shifted;
    int scancode_shifted;
    int ch_shifted;
  } cases[] = {
      {"a", "a", 4, 'a', "█", 4, 'A'},  // the glyph PICO-8 types for Shift+A
      {"o", "o", 18, 'o', "🅾", 18, 'O'},
      {"j", "j", 13, 'j', "J", 13, 'J'},  // no font of ours draws its glyph
      {"1", "1", 30, '1', "!", 30, '!'},
      {"slash", "/", 56, '/', "?", 56, '?'},
      {"backslash", "\\", 49, '\\', "|", 49, '|'},
      {"apostrophe", "'", 52, '\'', "\"", 52, '"'},
      {"quoteleft", "`", 53, '`', "~", 53, '~'},
      {"space", "space", 44, ' ', "space", 44, ' '},
      {"enter", "enter", 40, 0, "enter", 40, 0},
      {"bksp", "bksp", 42, 0, "del", 76, 0},  // Shift+Backspace deletes forward
      {"up", "↑", 82, 0, "↑", 82, 0},
  };
  // Builds the records of one tap: the press, its character unless ch is 0, and the release. Both
  // key records carry the same modifiers, as Shift does not change during a tap.
  auto expected = [](int sc, int ch, int mods) {
    Recs r{key_rec(sc, true, false, mods)};
    if (ch) r.push_back(char_rec(ch));
    r.push_back(key_rec(sc, false, false, mods));
    return r;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key(c.key)->caption(), c.caption) << c.key;
    tap(key(c.key));
    EXPECT_EQ(take(), expected(c.scancode, c.ch, 0)) << c.key;
  }
  // The lock lasts through the whole second loop, because tapping other keys does not undo it.
  lock_shift();
  for (const Case& c : cases) {
    EXPECT_EQ(key(c.key)->caption(), c.caption_shifted) << c.key << ": refreshed on the frame after Shift went down";
    tap(key(c.key));
    EXPECT_EQ(take(), expected(c.scancode_shifted, c.ch_shifted, 1)) << c.key;
  }
  tap(key("shift"));
  frame();
  EXPECT_EQ(key("a")->caption(), "a") << "and back when Shift goes";
}

TEST_F(KeyTest, ShiftOverrideNameIsChosenAtEachPressAndRelease) {
  // A Backspace pressed without Shift and released with it sends the release as Delete, which
  // the key state drops (nothing held by that name).
  down(key("bksp"));
  lock_shift();
  // lock_shift() has already thrown away the record of the Backspace press, so the check that
  // follows is about the lift alone.
  up(key("bksp"));
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(keys.is_held("Backspace"));
}

TEST(KeyCaptions, WorkedOutFromTheirTypes) {
  using input::KeycapType;
  using input::SpecialBehaviour;
  // A caption is worked out from its type. TEXT is taken as it stands, HEX is read as pairs of
  // digits, so "65 73 63" gives "esc", and NONE gives an empty caption, or for Shift a copy of the
  // plain one. A wrong digit empties the whole caption, as in "4g41", while in "414" the pair 41
  // gives A and the odd digit is dropped.
  struct Case {
    KeycapType type;
    const char* text;
    KeycapType type_shift;
    const char* text_shift;
    SpecialBehaviour special;
    std::string want, want_shift;
  } cases[] = {
      {KeycapType::TEXT, "a", KeycapType::NONE, "A", SpecialBehaviour::NONE, "a", "a"},  // NONE repeats
      {KeycapType::TEXT, "1", KeycapType::TEXT, "!", SpecialBehaviour::NONE, "1", "!"},
      {KeycapType::HEX, "5c", KeycapType::HEX, "7c", SpecialBehaviour::NONE, "\\", "|"},
      {KeycapType::HEX, "65 73 63", KeycapType::TEXT, "ESC", SpecialBehaviour::NONE, "esc", "ESC"},
      {KeycapType::NONE, "a", KeycapType::TEXT, "x", SpecialBehaviour::NONE, "", "x"},
      {KeycapType::NONE, "a", KeycapType::NONE, "x", SpecialBehaviour::NONE, "", ""},
      // LTRKEY wins over the shifted caption's own type.
      {KeycapType::TEXT, "a", KeycapType::HEX, "41", SpecialBehaviour::LTRKEY, "a", "\u00ac"},
      {KeycapType::TEXT, "z", KeycapType::TEXT, "Z", SpecialBehaviour::LTRKEY, "z", "\u00c5"},
      {KeycapType::HEX, "62", KeycapType::NONE, "", SpecialBehaviour::LTRKEY, "b", "\u00ad"},
      {KeycapType::HEX, "4g41", KeycapType::NONE, "", SpecialBehaviour::NONE, "", ""},  // not hexadecimal
      {KeycapType::HEX, "414", KeycapType::NONE, "", SpecialBehaviour::NONE, "A", "A"},  // odd digit dropped
  };
  for (const Case& c : cases) {
    auto got = input::compute_captions(c.type, c.text, c.type_shift, c.text_shift, c.special);
    EXPECT_EQ(got.text, c.want) << c.text;
    EXPECT_EQ(got.text_shift, c.want_shift) << c.text;
  }
  // LTRKEY counts on from 172 by the letter's place in the alphabet: a gives 172 (U+00AC), b gives
  // 173 and z gives 172 + 25 = 197 (U+00C5).
  EXPECT_EQ(platform::utf8_to_u32(input::ltrkey_shift_caption("a")), std::u32string(1, char32_t(172)));
  // The letter x is number 23, so its caption is character 195, which is shown as the emoji. The
  // conversion is for display only and leaves ordinary letters alone, as the next check shows.
  EXPECT_EQ(input::caption_display_text(input::ltrkey_shift_caption("x")), "❎");
  EXPECT_EQ(input::caption_display_text("a\u00acb"), "a█b");
}

TEST_F(KeyTest, HidingLetsGoOfHeldAndLockedKeys) {
  lock_shift();
  down(key("a"));
  take();
  screen->hide();  // an ancestor
  // The release still carries modifier 1, because the locked Shift has not let go yet.
  EXPECT_EQ(take(), (Recs{key_rec(4, false, false, 1)})) << "the tree ends the touch on the held key at once";
  frame();
  // No finger is on the locked key, so there is no touch for the tree to end; the key finds out
  // that it is hidden when the frame runs.
  EXPECT_EQ(take(), (Recs{key_rec(225, false)})) << "the locked one lets go on the next frame";
  EXPECT_EQ(key("a")->key_state(), KeyState::RELEASED);
  EXPECT_EQ(key("shift")->key_state(), KeyState::RELEASED);
  screen->show();
  frame();
  // The finger's touch ended when the screen was hidden, so showing the screen again does not
  // bring the press back.
  up(key("a"));
  EXPECT_TRUE(take().empty()) << "the lift of a key already let go sends nothing";

  lock_shift();
  input::KBMan::set_full_keyboard_enabled(false);  // the piece itself hides: at once
  EXPECT_FALSE(board->is_visible());
  // No frame is run here, unlike after hiding the ancestor above.
  EXPECT_EQ(take(), (Recs{key_rec(225, false)}));
}

// Pictures are packaged before the pieces are built.
using KeyPictures = OnScreenFixture;

// Each picture is packaged with its own red value, and red_of() tells from it which one a key is
// showing. Shift goes through released, pressed and locked (10, 20, 30); the round X button has
// only the first two (40, 50).
TEST_F(KeyPictures, EachStateShowsItsPicture) {
  packaged("keycap.png", 12, 12, 10);
  packaged("keycap_pressed.png", 12, 12, 20);
  packaged("key_locked.png", 12, 12, 30);
  packaged("button_x.png", 16, 16, 40);
  packaged("button_x_pressed.png", 16, 16, 50);
  input::KBMan::set_full_keyboard_enabled(true);
  auto* full = add(input::make_kb_pocketchip(), {0, 0}, 8);
  auto* gaming = add(input::make_right_pad(), {0, 300}, 4);
  gaming->show();  // both types at once, for the test
  Key* shift = full->find_as<Key>("shift");
  Key* x = gaming->find_as<Key>("X");
  EXPECT_EQ(red_of(shift->state_texture()), 10);
  EXPECT_TRUE(shift->caption_shown()) << "PocketCHIP keys show their captions on the keycap";
  down(shift);
  EXPECT_EQ(red_of(shift->state_texture()), 20);
  EXPECT_EQ(shift->caption_label()->position().y, 0.0f) << "the caption moves down by 1 while pressed";
  up(shift);
  EXPECT_EQ(shift->caption_label()->position().y, -1.0f);
  tap(shift, true);
  EXPECT_EQ(red_of(shift->state_texture()), 30);

  EXPECT_EQ(red_of(x->state_texture()), 40);
  EXPECT_FALSE(x->caption_shown()) << "a gaming button is its picture alone";
  down(x);
  EXPECT_EQ(red_of(x->state_texture()), 50);
  // The pressed picture is taken away while the key is down, so the key has to choose its picture
  // again at once.
  x->set_textures(x->settings().texture_normal, nullptr);
  EXPECT_EQ(red_of(x->state_texture()), 40) << "held without a pressed picture: the released one";
  up(x);
}

// Nothing is packaged here, so the button has no picture and falls back on its caption, which it
// hides when it has one.
TEST_F(KeyPictures, MissingPicturesLeaveAPlainBoxAndGamingCaptions) {
  auto* pad = add(input::make_right_pad(), {0, 0}, 4);
  Key* o = pad->find_as<Key>("O");
  EXPECT_EQ(o->state_texture(), nullptr);
  EXPECT_TRUE(o->caption_shown()) << "so that the plain boxes can be told apart";
  EXPECT_EQ(o->caption(), "O");
}

// Theme files are found by key name and replace the packaged picture. The key takes the picture's
// shape without changing its area: for a 64 by 32 picture on a round key the width grows by the
// square root of 2, about 1.414, and the height shrinks by the same factor, so the product is
// unchanged.
TEST_F(KeyPictures, ThemePicturesTakeTheirShapeAndDrawAbove) {
  packaged("button_x.png", 16, 16, 40);
  public_picture("X.png", 64, 32, 60);  // twice as wide as the round key
  public_picture("X_pressed.png", 64, 32, 61);
  public_picture("escape.png", 40, 20, 62);  // the key's own shape, and no pressed picture
  public_picture("menu_landscape.png", 40, 20, 63);
  auto* gaming = add(input::make_kb_gaming(), {0, 0}, 4);
  auto* landscape = screen->make_child<ui::Control>("LandscapeUI");
  // A second set of the same keys, under a landscape parent, shows that the choice of picture
  // depends on where a key sits and not on its name alone.
  auto* system = landscape->add_child(input::make_system_buttons());
  frame(0);

  Key* x = gaming->find_as<Key>("X");
  const platform::Vec2 s0 = x->original_scale();
  EXPECT_EQ(red_of(x->state_texture()), 60);
  EXPECT_EQ(x->z(), 150);
  EXPECT_TRUE(x->has_press_effect());
  EXPECT_FLOAT_EQ(x->scale().x, s0.x * std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(x->scale().y, s0.y / std::sqrt(2.0f));
  const platform::Vec2 shown = x->size() * x->scale();
  EXPECT_FLOAT_EQ(shown.x / shown.y, 2.0f);
  EXPECT_NEAR(shown.x * shown.y, (x->size() * s0).x * (x->size() * s0).y, 1e-3) << "the area is kept";
  // This differs from the d-pad, whose original scale stays the one to return to.
  EXPECT_EQ(x->reset_scale(), x->scale()) << "a key resets to its new shape";
  down(x);
  EXPECT_EQ(red_of(x->state_texture()), 61);
  up(x);

  // escape.png has the same proportions as the key, so only the picture changes. With no pressed
  // version, the same picture is shown up and down.
  Key* esc = gaming->find_as<Key>("Escape");
  EXPECT_EQ(esc->scale(), esc->original_scale()) << "aspect within 0.01: the shape stays";
  EXPECT_FALSE(esc->has_press_effect());
  down(esc);
  EXPECT_EQ(red_of(esc->state_texture()), 62) << "no press effect without a pressed picture";
  up(esc);

  EXPECT_EQ(gaming->find_as<Key>("Pause")->z(), 0) << "the landscape picture is not the portrait key's";
  EXPECT_EQ(red_of(system->find_as<Key>("Pause")->state_texture()), 63);
  EXPECT_EQ(red_of(system->find_as<Key>("Escape")->state_texture()), 62) << "the generic picture serves both";

  // Only the normal picture is removed and X_pressed.png stays. Reloading still has to undo
  // everything the theme changed: picture, scale, reset scale and drawing order.
  ASSERT_TRUE(platform::fs::remove(runtime::PicoBootManager::PUBLIC_FOLDER() + "/X.png"));
  x->reload_textures();
  EXPECT_EQ(red_of(x->state_texture()), 40) << "back to its packaged picture";
  EXPECT_EQ(x->scale(), s0);
  EXPECT_EQ(x->reset_scale(), s0);
  EXPECT_EQ(x->z(), 0);
}

// The two escape keys change in different ways. The gaming key gets a new key id, so it asks to
// quit and sends no record. The PocketCHIP key gets only the exit picture and an empty caption and
// goes on sending scancode 41.
TEST_F(KeyPictures, IntentSessionTurnsTheEscapeKeysIntoExitKeys) {
  packaged("btn_poweroff_normal.png", 16, 16, 70);
  packaged("btn_poweroff_pressed.png", 16, 16, 80);
  auto* gaming = add(input::make_kb_gaming(), {0, 0}, 4);
  input::KBMan::set_full_keyboard_enabled(true);
  auto* full = add(input::make_kb_pocketchip(), {0, 400}, 8);
  Key* esc = gaming->find_as<Key>("Escape");
  Key* pc_esc = full->find_as<Key>("esc");
  // A frame with the flag still off proves that the keys are not changed merely by being updated.
  frame();
  EXPECT_FALSE(esc->is_intent_patched()) << "an ordinary session keeps Escape";
  // The fixture's flag takes effect on the next frame, after the keys are built, so the pieces
  // need not be made again.
  intent = true;
  frame();
  EXPECT_EQ(esc->key_id(), "IntentExit");
  EXPECT_EQ(red_of(esc->state_texture()), 70);
  EXPECT_EQ(pc_esc->key_id(), "Escape");
  EXPECT_EQ(pc_esc->caption(), "");
  EXPECT_EQ(red_of(pc_esc->state_texture()), 70);
  down(pc_esc);
  EXPECT_EQ(red_of(pc_esc->state_texture()), 80);
  up(pc_esc);
  EXPECT_EQ(take(), (Recs{key_rec(41, true), key_rec(41, false)})) << "the PocketCHIP key still sends Escape";

  // Switching the full keyboard off brings the gaming keys back, so that the tap can reach this
  // one.
  input::KBMan::set_full_keyboard_enabled(false);
  frame();
  tap(esc);
  EXPECT_EQ(quit_shown, 1) << "the gaming key asks to quit";
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace onscreen_test
