#include "widgets/quit_overlay.h"

#include <memory>

#include "platform/ui/node_ref.h"

namespace widgets {

DialogOverlay* create_quit_overlay(platform::ui::Node* parent, std::function<void()> on_yes) {
  // The hide action needs the overlay, which exists only once the factory returns.
  auto ref = std::make_shared<platform::ui::NodeRef<DialogOverlay>>();
  auto hide = [ref] {
    if (DialogOverlay* o = ref->get()) o->hide();
  };
  DialogOverlay* o = UIUtils::create_confirm_dialog(parent, "Quit", QUIT_TEXT, QUIT_YES, QUIT_NO, true,
                                                    std::move(on_yes), hide);
  if (!o) return nullptr;
  ref->reset(o);
  o->hide();
  return o;
}

}  // namespace widgets
