#pragma once
// Desktop launchers (freedesktop .desktop files) that start the app on one cart: the desktop's
// home-screen shortcuts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::android {

// One Exec= argument: double-quoted, with ", `, $ and \ escaped by a backslash and % doubled.
std::string desktop_exec_argument(std::string_view arg);
// A string value escaped for the file: \ as \\ (applied last, over the whole value).
std::string desktop_string_value(std::string_view value);

// The whole Exec= value for a program and its arguments; nullopt when an argument holds a control
// character (a line break cannot be carried safely).
std::optional<std::string> desktop_exec_line(const std::vector<std::string>& argv);

struct DesktopEntry {
  std::string name;       // shown under the icon
  std::string program;    // the app's program
  std::string cart_path;  // the launch data it passes
  std::string icon_path;  // empty: the app's own icon name
};

// The file's text, or nullopt for a cart path or icon path with control characters.
std::optional<std::string> desktop_entry_text(const DesktopEntry& entry);
// File name for a cart's launcher: "tindral-" + a readable part of the name + a hash of the cart path.
std::string desktop_entry_file_name(const std::string& name, const std::string& cart_path);
// The folder launchers go into: $XDG_DATA_HOME/applications (default ~/.local/share/applications).
std::string applications_folder();

// Writes the launcher (replacing one for the same cart); its path, or nullopt on failure (logged).
std::optional<std::string> write_desktop_entry(const DesktopEntry& entry);

}  // namespace platform::android
