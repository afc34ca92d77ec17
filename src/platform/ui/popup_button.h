#pragma once
// A button that opens a popup of its own (a selector's list, a colour picker): pressing or
// activating it opens the popup at the top level; the popup closes when the button is hidden,
// leaves the tree or goes away, and gives the focus back to the button when it closes.
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/window.h"

namespace platform::ui {

class PopupButton : public Button {
 public:
  explicit PopupButton(std::string name = {}, std::string text = {});
  ~PopupButton() override;

  void open_popup();
  void close_popup();
  bool is_popup_open() const;
  Popup* popup_window() const { return popup_.get(); }
  bool activate() override;

  // Before the popup is made, and once it is shown and placed (an observer may place it anew).
  Signal<> about_to_open;
  Signal<Popup&> opened;

 protected:
  // The popup to show now; null shows nothing.
  virtual std::unique_ptr<Popup> make_popup() = 0;
  // After the popup was added and laid out: place it, set what it highlights or focuses.
  virtual void popup_opened(Popup& popup) { (void)popup; }
  void on_pressed() override { open_popup(); }
  void process(double dt) override;
  void on_exit_tree() override;

 private:
  NodeRef<Popup> popup_;
};

}  // namespace platform::ui
