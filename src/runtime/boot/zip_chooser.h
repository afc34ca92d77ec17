#pragma once
// The in-app file chooser, for desktops without zenity or kdialog: a full-screen window that lists
// the folders and matching files of one folder. Rows are pressed by touch, mouse or the accept
// action; "Up" (or Backspace) goes to the parent folder, the cancel action closes it without a
// choice. A folder chooser lists folders only and picks the one shown with its "Choose" button.
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace runtime {

class ZipChooser : public platform::ui::Window {
 public:
  // Lists files whose name ends in one of `extensions` (lower case, with the dot; empty: every
  // file).
  ZipChooser(std::string start_folder, std::vector<std::string> extensions, std::string title,
             bool choose_folder = false);

  // Shows a folder; false (and a status line) when it cannot be read.
  bool open_folder(const std::string& folder);
  void go_up();
  void cancel() { close(); }

  const std::string& folder() const { return folder_; }
  // Names of the listed entries in their order on the screen (folders first).
  std::vector<std::string> entries() const;
  // The row of an entry, or null.
  platform::ui::Button* row(const std::string& name) const;
  bool is_folder_row(const platform::ui::Button* row) const;
  const std::string& status() const;

  platform::ui::Button* choose_button() const { return choose_button_; }
  // A file (a folder chooser: a folder) was chosen; the window closes right after.
  platform::ui::Signal<std::string> picked;

 protected:
  bool input(const platform::ui::InputEvent& e) override;
  void on_resized() override;
  void on_ready() override;
  void process(double dt) override;

 private:
  struct Entry {
    std::string name;
    bool folder;
  };
  bool show_folder(const std::string& folder, const std::string& focus_name);
  void rebuild_rows(const std::string& focus_name);
  void choose(const Entry& e);
  void focus_first();
  void fit_frame();

  std::string folder_;
  std::vector<std::string> extensions_;
  std::vector<Entry> listed_;
  platform::ui::MarginContainer* frame_ = nullptr;
  platform::ui::Label* folder_label_ = nullptr;
  platform::ui::Label* status_label_ = nullptr;
  platform::ui::Button* up_button_ = nullptr;
  platform::ui::Button* cancel_button_ = nullptr;
  platform::ui::Button* choose_button_ = nullptr;
  bool choose_folder_ = false;
  platform::ui::ScrollContainer* scroll_ = nullptr;
  platform::ui::VBox* list_ = nullptr;
  std::vector<platform::ui::Button*> rows_;
  std::string pending_focus_;
};

// File name extensions of a MIME type the chooser knows ("application/zip": ".zip"); empty for
// any other type, which lists every file.
std::vector<std::string> extensions_for_mime(const std::string& mime_type);

}  // namespace runtime
