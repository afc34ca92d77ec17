#pragma once
// The desktop's system file picker: zenity, else kdialog, when one is installed and a display is
// there; else the in-app chooser. The external dialog runs in its own process, waited for on a
// thread of its own, and its answer comes back on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class SceneTree;
}

namespace runtime {

class ZipChooser;

enum class PickerKind { ZENITY, KDIALOG, IN_APP };

// Full path of the executable `program` in the first folder of $PATH that has one; "" if none.
std::string find_on_path(std::string_view program);

// The picker that opens now: zenity, else kdialog, when found on PATH and DISPLAY or
// WAYLAND_DISPLAY is set; else the in-app chooser. An override set for tests wins.
PickerKind available_picker();
void set_picker_override(std::optional<PickerKind> kind);

// Where a picker starts: the public folder's parent (the documents folder), else HOME, else "/".
std::string picker_start_folder();

// The command lines of the external pickers (argv[0] is the program's path).
std::vector<std::string> zenity_arguments(const std::string& program, const std::string& title,
                                          const std::string& start_folder,
                                          const std::vector<std::string>& extensions);
std::vector<std::string> kdialog_arguments(const std::string& program, const std::string& title,
                                           const std::string& start_folder,
                                           const std::vector<std::string>& extensions);

// The same pickers choosing a folder.
std::vector<std::string> zenity_folder_arguments(const std::string& program, const std::string& title,
                                                 const std::string& start_folder);
std::vector<std::string> kdialog_folder_arguments(const std::string& program, const std::string& title,
                                                  const std::string& start_folder);

// The chosen file from what an external picker printed: its first line, or "" for none.
std::string picked_path_from_output(const std::string& out);

class ZipPicker {
 public:
  using Callback = std::function<void(const std::string& path)>;
  static constexpr const char* TITLE = "Select your PICO-8 Raspberry Pi zip";

  ZipPicker();
  // Ends a running external picker and closes an open in-app chooser; no answer follows.
  ~ZipPicker();
  ZipPicker(const ZipPicker&) = delete;
  ZipPicker& operator=(const ZipPicker&) = delete;

  // Opens a picker for files of `mime_type`. The chosen path reaches `on_picked` on the UI thread;
  // a cancelled picker calls nothing. While one is open, another open() only returns true. False
  // when nothing can open (the in-app chooser needs `tree`).
  bool open(platform::ui::SceneTree* tree, const std::string& mime_type, Callback on_picked);
  // The system folder chooser, titled `title`, starting at `start_folder` (empty or missing: the
  // documents folder); the chosen folder reaches `on_picked` as above.
  bool open_folder(platform::ui::SceneTree* tree, const std::string& title, const std::string& start_folder,
                   Callback on_picked);
  bool is_open() const;
  // Closes what is open without an answer.
  void close();

  // The kind the last open() used (after a fallback: IN_APP).
  PickerKind last_kind() const;
  // The in-app chooser while it is open, else null.
  ZipChooser* chooser() const;

  struct State;

 private:
  bool open_picker(platform::ui::SceneTree* tree, Callback on_picked);
  std::shared_ptr<State> state_;
};

}  // namespace runtime
