#pragma once
// A keyboard piece: one group of on-screen keys (the gaming keyboard, a landscape pad, the
// PocketCHIP keyboard or one of its halves). It shows exactly while KBMan's keyboard type is its
// own, and whenever it hides, every key and d-pad in it lets go of what it held. It takes no
// pointer input itself: touches reach its keys.
#include <string>

#include "input/kb_toggler.h"
#include "display/repositionable_control.h"

namespace input {

class KeyboardPiece : public display::RepositionableControl {
 public:
  KeyboardPiece(std::string name, KBType type, platform::Vec2 design_size);

  KBType type() const { return type_; }
  // Size in the units of the piece's parent at scale 1 (arranger units).
  platform::Vec2 design_size() const { return design_size_; }
  // Layout editing moves and scales the piece as a whole (the PocketCHIP keyboards) rather than
  // its keys one by one.
  bool is_repositionable() const { return repositionable_; }
  void set_repositionable(bool on) { repositionable_ = on; }
  // The scale at set-up, to which a layout reset returns the PocketCHIP keyboards.
  platform::Vec2 original_scale() const { return movable_layout().original_scale; }

  // Every key and d-pad in the piece lets go.
  void release_all();

 protected:
  void on_visibility_changed() override;

 private:
  void follow_keyboard_type();

  KBType type_;
  platform::Vec2 design_size_;
  bool repositionable_ = true;
};

}  // namespace input
