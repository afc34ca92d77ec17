// The keyboard type and its observers, and the keyboard pieces: which shows when, letting go on a
// switch, every key PICO-8 needs on every keyboard, every printable character typed through them,
// and pieces that fit the places the arranger gives them.
#include <cmath>
#include <map>
#include <set>

#include "input/dpad.h"
#include "input/gaming_keyboard.h"
#include "input/key.h"
#include "input/pocketchip_keyboard.h"
#include "onscreen_fixture.h"

namespace onscreen_test {
namespace {

using input::KBMan;
using input::KBType;
using input::Key;

// Only direct children are looked at, in child order, and those that are not a Key are skipped by
// the failed cast. The pointers are borrowed: they last as long as the piece does.
std::vector<Key*> keys_of(const ui::Node* piece) {
  std::vector<Key*> out;
  for (std::size_t i = 0; i < piece->child_count(); ++i)
    if (auto* k = dynamic_cast<Key*>(piece->child(i))) out.push_back(k);
  return out;
}

// The keyboard type is static state, and this test has no fixture to put it back, so its last
// switch also leaves GAMING for whatever runs next. The owners are declared after the vector and
// so are destroyed before it, which keeps observers from outliving what they capture by reference.
TEST(KBManTest, ObserversAreHeldOncePerOwnerAndCalledInOrder) {
  std::vector<std::string> calls;
  auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
  KBMan::subscribe(first, [&](bool on) { calls.push_back(std::string("first ") + (on ? "on" : "off")); });
  KBMan::subscribe(second, [&](bool on) { calls.push_back(std::string("second ") + (on ? "on" : "off")); });
  // A second subscription under an owner already held is dropped, not added and not swapped in:
  // the calls below show "first on" and never "first again".
  KBMan::subscribe(first, [&](bool) { calls.push_back("first again"); });
  EXPECT_EQ(KBMan::get_current_keyboard_type(), KBType::GAMING) << "the gaming keyboard at every start";
  KBMan::set_full_keyboard_enabled(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"first on", "second on"}));
  EXPECT_EQ(KBMan::get_current_keyboard_type(), KBType::FULL);
  // The only shared pointer to the owner held here goes away, so the next switch adds one call
  // instead of two: 2 + 1 = 3 in all.
  first.reset();
  KBMan::set_full_keyboard_enabled(false);
  EXPECT_EQ(calls.back(), "second off") << "an observer whose owner is gone is skipped";
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(KBMan::is_managed("kb_pocketchip_left"));
  EXPECT_FALSE(KBMan::is_managed("kb_gaming"));
}

using Pieces = OnScreenFixture;

TEST_F(Pieces, EachShowsExactlyWhileItsTypeIsCurrent) {
  auto* gaming = add(input::make_kb_gaming());
  auto* full = add(input::make_kb_pocketchip(), {0, 400});
  auto* left = add(input::make_kb_pocketchip_left());
  EXPECT_TRUE(gaming->is_visible());
  EXPECT_FALSE(full->is_visible());
  EXPECT_FALSE(left->is_visible());
  KBMan::set_full_keyboard_enabled(true);
  EXPECT_FALSE(gaming->is_visible());
  EXPECT_TRUE(full->is_visible());
  EXPECT_TRUE(left->is_visible());
  // No switch follows this piece's creation, so its hidden state can come only from reading the
  // current type, not from an observer call.
  auto* pad = add(input::make_right_pad());
  EXPECT_FALSE(pad->is_visible()) << "a piece made while FULL starts hidden";
  EXPECT_EQ(pad->type(), KBType::GAMING);
  EXPECT_TRUE(full->is_repositionable()) << "the PocketCHIP keyboards move as a whole";
  EXPECT_FALSE(gaming->is_repositionable()) << "the gaming keys move one by one";
  for (Key* k : keys_of(full)) EXPECT_FALSE(k->is_repositionable()) << k->name();
  for (Key* k : keys_of(gaming)) EXPECT_TRUE(k->is_repositionable()) << k->name();
}

TEST_F(Pieces, SwitchingToFullLetsGoOfHeldGamingKeys) {
  auto* gaming = add(input::make_kb_gaming(), {0, 0}, 4);
  auto* dpad = gaming->find_as<input::Dpad>("dpad");
  // The point is 20 units right of the d-pad's centre in its own units. to_global applies the
  // piece's scale of 4, so the finger lands 80 pixels to the right, inside the arm that sends
  // scancode 79.
  tree->push_event(pi::make_touch(0, dpad->to_global(dpad->center_offset() + platform::Vec2{20, 0}), true));
  // Slot 1 is a second finger. Slot 0 has to stay down on the d-pad so that both controls are held
  // when the keyboard switches.
  down(gaming->find_as<Key>("X"), false, 1);
  EXPECT_EQ(take(), (Recs{key_rec(79, true), key_rec(27, true)}));
  KBMan::set_full_keyboard_enabled(true);
  // No finger has been lifted, so both releases come from the switch itself. Without them PICO-8
  // would go on seeing the keys of a hidden keyboard as held.
  EXPECT_EQ(take(), (Recs{key_rec(79, false), key_rec(27, false)}));
  EXPECT_TRUE(keys.held_keys().empty());
}

// The pieces are placed apart so that a tap reaches one of them only: the portrait piece is 128
// units wide, which at scale 4 ends at x 512, left of the others at 600.
TEST_F(Pieces, GamingButtonsPressPlayerOnesKeys) {
  auto* portrait = add(input::make_kb_gaming(), {0, 0}, 4);
  auto* right = add(input::make_right_pad(), {600, 0}, 4);
  auto* system = add(input::make_system_buttons(), {600, 300}, 4);
  const std::pair<const char*, int> buttons[] = {{"O", 29}, {"X", 27}, {"Escape", 41}, {"Pause", 19}};
  for (const input::KeyboardPiece* piece : {portrait, right, system})
    for (const auto& [name, scancode] : buttons) {
      // All four names are tried on each piece, and a piece without one is passed over. The loop
      // alone would therefore accept missing buttons; the count after it makes sure the landscape
      // pieces hold four keys between them.
      auto* k = piece->find_as<Key>(name);
      if (!k) continue;
      tap(k);
      EXPECT_EQ(take(), (Recs{key_rec(scancode, true), key_rec(scancode, false)})) << piece->name() << "/" << name;
    }
  EXPECT_EQ(keys_of(right).size() + keys_of(system).size(), 4u) << "landscape: X and O, Escape and Pause";
}

// The keys PICO-8 needs: its letters, digits, the punctuation of its Lua and the editing keys.
const std::set<std::string> kNeeded = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Minus", "Equal", "BracketLeft", "BracketRight",
    "BackSlash", "Semicolon", "Apostrophe", "QuoteLeft", "Comma", "Period", "Slash", "Left", "Right", "Up", "Down",
    "Enter", "Backspace", "Tab", "Escape", "Space", "Shift", "Ctrl", "Alt",
};

// Boards hold borrowed pointers to keys owned by the tree, so they must not be used after the base
// TearDown has dropped it. That TearDown also switches the keyboard type back.
struct FullKeyboards : OnScreenFixture {
  std::vector<std::vector<Key*>> boards;  // portrait; the two halves together
  void SetUp() override {
    OnScreenFixture::SetUp();
    // Switched before the pieces are made, so that they start out visible and can be tapped.
    KBMan::set_full_keyboard_enabled(true);
    auto* portrait = add(input::make_kb_pocketchip(), {0, 0}, 8);
    auto* left = add(input::make_kb_pocketchip_left(), {0, 300}, 5);
    auto* right = add(input::make_kb_pocketchip_right(), {300, 300}, 5);
    boards.push_back(keys_of(portrait));
    auto halves = keys_of(left);
    // The halves count as one board: neither has to offer every key alone, and a key found on both
    // would count as a duplicate.
    for (Key* k : keys_of(right)) halves.push_back(k);
    boards.push_back(halves);
  }
  // Searches by key id, which is what the key sends, and not by node name. The result is null when
  // no key on the board has the id.
  static Key* by_id(const std::vector<Key*>& board, std::string_view id) {
    for (Key* k : board)
      if (k->key_id() == id) return k;
    return nullptr;
  }
};

TEST_F(FullKeyboards, HaveEveryKeyPico8NeedsAndOnlyMappedNames) {
  for (const auto& board : boards) {
    // A multiset keeps duplicates. With each of the 59 needed names counted exactly once, an equal
    // total size proves that the board has no further key.
    std::multiset<std::string> ids;
    for (Key* k : board) {
      ids.insert(k->key_id());
      EXPECT_EQ(input::SDL_KEYMAP().count(k->key_id()), 1u) << k->key_id();
      if (!k->settings().key_id_shift_override.empty()) {
        EXPECT_EQ(input::SDL_KEYMAP().count(k->settings().key_id_shift_override), 1u) << k->name();
      }
    }
    for (const std::string& n : kNeeded) EXPECT_EQ(ids.count(n), 1u) << n << " once on each keyboard";
    EXPECT_EQ(ids.size(), kNeeded.size());
    for (const char* mod : {"Shift", "Ctrl", "Alt"}) EXPECT_TRUE(by_id(board, mod)->settings().can_lock) << mod;
  }
}

// Every key but Shift is tapped twice, once plain and once with Shift locked, and the characters
// of both passes are gathered in one set. The board passes only if the two together give the full
// range.
TEST_F(FullKeyboards, TypeEveryPrintableCharacter) {
  for (const auto& board : boards) {
    Key* shift = by_id(board, "Shift");
    std::set<int> typed;
    for (bool shifted : {false, true}) {
      if (shifted) {
        tap(shift);
        // The tap marked as a double tap turns Shift into a lock. A Shift that was merely tapped
        // once could be used up by the first key of the pass.
        tap(shift, true);  // locked
      }
      // Throws away the records of the Shift taps, so the loop sees only what each key sends.
      take();
      for (Key* k : board) {
        if (k == shift) continue;
        tap(k);
        for (const Rec& r : take())
          if (r[0] == C) typed.insert(r[1]);
      }
      // One plain tap releases the lock. Left on, it would shift the next board's unshifted pass
      // and fail the check for held keys.
      if (shifted) tap(shift);
    }
    std::set<int> printable;
    // These are the 95 codes from 32, the space, to 126, the tilde. Comparing whole sets also
    // fails on a character outside the range, not only on a missing one.
    for (int c = 32; c < 127; ++c) printable.insert(c);
    EXPECT_EQ(typed, printable);
    EXPECT_TRUE(keys.held_keys().empty());
  }
}

TEST_F(FullKeyboards, CaptionsAreDrawnByTheCaptionFonts) {
  for (const auto& board : boards)
    for (Key* k : board)
      for (const std::string& c : {k->cap_text(), k->cap_text_shift()}) {
        // An empty caption has no missing code points and would pass the font check below, so it
        // needs a check of its own.
        EXPECT_FALSE(c.empty()) << k->name();
        const std::string shown = input::caption_display_text(c);
        EXPECT_TRUE(platform::gfx::FontChain::pixel().missing_code_points(shown).empty()) << k->name() << ": " << shown;
      }
}

// Keys lie inside their piece and never on one another.
void expect_tiled(const input::KeyboardPiece* piece) {
  const auto ks = keys_of(piece);
  std::vector<platform::Rect> rects;
  for (const Key* k : ks) {
    // The rectangle is in the piece's own units, with the key's scale applied, so it can be
    // compared with design_size whatever scale the piece is shown at.
    const platform::Rect r{k->position(), k->size() * k->scale()};
    EXPECT_GE(r.x, 0) << k->name();
    EXPECT_GE(r.y, 0) << k->name();
    EXPECT_LE(r.x + r.w, piece->design_size().x + 1e-3) << k->name();
    EXPECT_LE(r.y + r.h, piece->design_size().y + 1e-3) << k->name();
    // Each key is compared with those before it, which covers every pair once.
    for (const auto& o : rects) EXPECT_TRUE(o.intersection(r).empty()) << piece->name() << "/" << k->name();
    rects.push_back(r);
  }
}

TEST_F(Pieces, FitTheirPlaces) {
  KBMan::set_full_keyboard_enabled(true);
  auto portrait = input::make_kb_pocketchip();
  const platform::Vec2 d = portrait->design_size();
  EXPECT_GE(d.x / d.y, 3.6f);
  // The arranger spans 98 % of the window with it, centred 81.5 units above the anchor; it must
  // stay below the picture (y −100 in the anchor) and above the anchor's strip (y −13).
  struct Window {
    float w, h;
  } windows[] = {{540, 960}, {720, 1280}, {1080, 1920}, {1440, 2560}, {1080, 2400}, {600, 1000}};
  for (const Window& win : windows) {
    // Base is a whole number of window pixels per anchor unit and at least 1. For 600x1000 the
    // ratios are 4.69 and 4.17, so it is 4.
    const float base = std::max(1.0f, std::floor(std::min(win.w / 128, win.h / 240)));
    // This is the scale in anchor units. At 600x1000 the keyboard becomes 0.98 * 600 / 4 = 147
    // units wide, the widest of these windows. The centre lies 18.5 units below the upper limit,
    // so the height may be at most 37 there.
    const float s = 0.98f * win.w / (d.x * base);
    const float top = -81.5f - d.y / 2 * s, bottom = -81.5f + d.y / 2 * s;
    EXPECT_GE(top, -100.0f) << win.w << "x" << win.h;
    EXPECT_LE(bottom, -13.0f) << win.w << "x" << win.h;
  }
  std::unique_ptr<input::KeyboardPiece> halves[] = {input::make_kb_pocketchip_left(),
                                                    input::make_kb_pocketchip_right()};
  for (const auto& half : halves) {
    EXPECT_LE(half->design_size().x, 58.0f);
    EXPECT_LE(half->design_size().y, 124.0f);
    expect_tiled(half.get());
  }
  expect_tiled(portrait.get());
  // The gaming keyboard fills (0, −98)–(128, −14) of the anchor and leaves its strip free.
  auto gaming = input::make_kb_gaming();
  EXPECT_EQ(gaming->design_size(), (platform::Vec2{128, 84}));
  const auto* dpad = gaming->find_as<input::Dpad>("dpad");
  EXPECT_EQ(dpad->scale(), (platform::Vec2{1, 1}))
      << "the arranger sets the portrait d-pad's scale to the saved factor alone";
  // These keys are checked against the d-pad and the piece's right and lower edges, not against
  // one another.
  for (const char* name : {"O", "X", "Escape", "Pause"}) {
    const auto* k = gaming->find_as<Key>(name);
    ASSERT_NE(k, nullptr) << name;
    const platform::Rect r{k->position(), k->size() * k->scale()};
    // The d-pad's size is used unscaled, which is right only because its scale was just checked to
    // be 1.
    EXPECT_TRUE(r.intersection({dpad->position(), dpad->size()}).empty()) << name;
    EXPECT_LE(r.x + r.w, 128.0f) << name;
    // The legend takes 8 units below the key, so the key itself must end at 76 or higher up.
    EXPECT_LE(r.y + r.h + 8, 84.0f) << name << ", its legend included";
  }
}

}  // namespace
}  // namespace onscreen_test
