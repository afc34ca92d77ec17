#pragma once
// A container the user may move and scale on the main screen (the keyboards' containers): it
// follows the movable-control rules of MovableLayout.
#include "display/movable_layout.h"
#include "platform/ui/control.h"

namespace display {

class RepositionableControl : public platform::ui::Control, public Movable {
 public:
  explicit RepositionableControl(std::string name, MovableLayout::Reset reset = MovableLayout::Reset::PLACE_AND_SCALE)
      : Control(std::move(name)), layout_(*this, reset) {}

  MovableLayout& movable_layout() override { return layout_; }
  const MovableLayout& movable_layout() const { return layout_; }
  bool is_repositionable() const { return layout_.is_repositionable(); }
  void _save_layout() { layout_.save_layout(); }

 protected:
  void on_ready() override { layout_.setup(); }
  bool on_pointer(const platform::ui::PointerEvent& p) override { return layout_.pointer(p); }

 private:
  MovableLayout layout_;
};

}  // namespace display
