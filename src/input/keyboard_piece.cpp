/*
 * Shows a group of keys while its keyboard type is the current one, and makes its keys and d-pads
 * let go when it hides. The constructor sets the visibility once and then subscribes to KBMan for
 * later changes; a visibility change leads to release_all.
 */
#include "input/keyboard_piece.h"

#include "input/dpad.h"
#include "input/key.h"

namespace input {

namespace ui = platform::ui;

namespace {
// Goes down the whole subtree, so keys inside nested containers are released too.
void release_under(ui::Node* n) {
  for (std::size_t i = 0; i < n->child_count(); ++i) {
    ui::Node* c = n->child(i);
    if (auto* k = dynamic_cast<Key*>(c)) k->release();
    else if (auto* d = dynamic_cast<Dpad*>(c)) d->release();
    release_under(c);
  }
}
}  // namespace

KeyboardPiece::KeyboardPiece(std::string name, KBType type, platform::Vec2 design_size)
    // The PocketCHIP keyboards return only to their design scale on a reset: their surface
    // places them again.
    : RepositionableControl(name, KBMan::is_managed(name) ? display::MovableLayout::Reset::SCALE_ONLY
                                                           : display::MovableLayout::Reset::PLACE_AND_SCALE),
      type_(type),
      design_size_(design_size) {
  // The rule reads the flag whenever it is run, so a later set_repositionable takes effect without
  // setting the rule again.
  movable_layout().set_repositionable_rule([this] { return repositionable_; });
  set_size(design_size);
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_focus_mode(ui::FocusMode::NONE);
  follow_keyboard_type();
  KBMan::subscribe(this, [this](bool) { follow_keyboard_type(); });
}

void KeyboardPiece::follow_keyboard_type() { set_visible(KBMan::get_current_keyboard_type() == type_); }

void KeyboardPiece::release_all() { release_under(this); }

void KeyboardPiece::on_visibility_changed() {
  Control::on_visibility_changed();
  // Without this a key hidden under a finger could stay pressed in the console.
  if (!is_visible()) release_all();
}

}  // namespace input
