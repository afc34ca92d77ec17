/*
 * Builds the gaming keyboard's pieces out of a few constant button records. Each make function
 * creates an empty piece, then puts a d-pad, buttons or both into it at coordinates counted from
 * the piece's top-left corner, so portrait and landscape share the same buttons and differ in
 * placement. A button's key id decides what it sends, while its name decides which theme picture
 * it gets.
 */
#include "input/gaming_keyboard.h"

#include "input/dpad.h"
#include "input/key_layout.h"
#include "input/packaged_images.h"

namespace input {

namespace gfx = platform::gfx;
using platform::Rect;
using platform::Vec2;

namespace {

constexpr float ROUND_BUTTON = 26;
constexpr Vec2 SMALL_BUTTON{20, 10};

struct GamingButton {
  std::string_view name;
  std::string_view key_id;
  std::string_view caption;  // shows only on a plain box, when the pictures are not packaged
  std::string_view image;
  std::string_view image_pressed;
  std::string_view legend;
};

// The name has to stay "O" although the key sends Z: theme_image_name() matches on the name, and
// an unmatched key gets no theme picture.
constexpr GamingButton kO{"O", "Z", "O", "button_o.png", "button_o_pressed.png", ""};
constexpr GamingButton kX{"X", "X", "X", "button_x.png", "button_x_pressed.png", ""};
constexpr GamingButton kEscape{"Escape", "Escape", "", "button_small.png", "button_small_pressed.png", "esc"};
constexpr GamingButton kPause{"Pause", "P", "", "button_small.png", "button_small_pressed.png", "pause"};

Key* add_button(KeyboardPiece& piece, const GamingButton& b, const Rect& rect) {
  KeySettings s;
  s.key_id = std::string(b.key_id);
  s.cap_type = b.caption.empty() ? KeycapType::NONE : KeycapType::TEXT;
  s.cap_text = std::string(b.caption);
  // No character goes with the press: send_ev() then passes 0 beside the key id.
  s.unicode = false;
  s.texture_normal = packaged_texture(b.image, gfx::Filter::Linear);
  s.texture_pressed = packaged_texture(b.image_pressed, gfx::Filter::Linear);
  Key* key = place_key(piece, std::move(s), b.name, rect);
  if (!b.legend.empty()) key->set_legend(std::string(b.legend));
  // The escape button becomes the exit button of a session another app started.
  key->set_patched_for_intent_sessions(b.name == "Escape");
  return key;
}

// Turns a centre into a rect by its top-left corner: (86, 44) gives the 26 × 26 box from (73, 31)
// to (99, 57).
Rect round_at(Vec2 centre) {
  return {centre.x - ROUND_BUTTON / 2, centre.y - ROUND_BUTTON / 2, ROUND_BUTTON, ROUND_BUTTON};
}

void add_dpad(KeyboardPiece& piece, Vec2 at) {
  auto* d = piece.make_child<Dpad>("dpad");
  d->set_position(at);
}

std::unique_ptr<KeyboardPiece> make_piece(const char* name, Vec2 size) {
  auto p = std::make_unique<KeyboardPiece>(name, KBType::GAMING, size);
  // Its buttons move one by one in layout editing, not the piece.
  p->set_repositionable(false);
  return p;
}

}  // namespace

std::unique_ptr<KeyboardPiece> make_kb_gaming() {
  auto p = make_piece("kb_gaming", KB_GAMING_SIZE);
  add_dpad(*p, {4, 6});
  add_button(*p, kO, round_at({86, 44}));
  add_button(*p, kX, round_at({114, 22}));
  add_button(*p, kEscape, {{42, 66}, SMALL_BUTTON});
  add_button(*p, kPause, {{66, 66}, SMALL_BUTTON});
  return p;
}

std::unique_ptr<KeyboardPiece> make_left_pad() {
  auto p = make_piece("LeftPad", LEFT_PAD_SIZE);
  // Centres the d-pad: (58 − 54) / 2 = 2 across and (124 − 54) / 2 = 35 down.
  add_dpad(*p, (LEFT_PAD_SIZE - Dpad::DESIGN_SIZE) / 2);
  return p;
}

std::unique_ptr<KeyboardPiece> make_right_pad() {
  auto p = make_piece("RightPad", RIGHT_PAD_SIZE);
  // O ends at y = 64 + 13 = 77, clear of the bottom 24 units, which start at 100.
  add_button(*p, kO, round_at({15, 64}));
  add_button(*p, kX, round_at({43, 40}));
  return p;
}

std::unique_ptr<KeyboardPiece> make_system_buttons() {
  auto p = make_piece("SystemButtons", SYSTEM_BUTTONS_SIZE);
  add_button(*p, kEscape, {{6, 3}, SMALL_BUTTON});
  add_button(*p, kPause, {{32, 3}, SMALL_BUTTON});
  return p;
}

}  // namespace input
