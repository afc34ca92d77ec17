#include "widgets/quit_overlay.h"

#include <memory>

namespace widgets {

DialogOverlay* create_quit_overlay(platform::ui::Node* parent, std::function<void()> on_yes) {
  // The hide action needs the overlay, which exists only once the factory returns.
  struct Ref {
    std::weak_ptr<const void> life;
    DialogOverlay* overlay = nullptr;
  };
  auto ref = std::make_shared<Ref>();
  auto hide = [ref] {
    if (!ref->life.expired() && ref->overlay) ref->overlay->hide();
  };
  DialogOverlay* o = UIUtils::create_confirm_dialog(parent, "Quit", QUIT_TEXT, QUIT_YES, QUIT_NO, true,
                                                    std::move(on_yes), hide);
  if (!o) return nullptr;
  ref->life = o->lifetime();
  ref->overlay = o;
  o->hide();
  return o;
}

}  // namespace widgets
