/*
 * Turns a cart into a launcher file: write_desktop_entry() builds the text, makes sure the
 * applications folder exists, derives the file name and writes the file. The command line passes
 * through two escaping layers, first the Exec quoting and then the string-value escaping, and
 * their order matters. Control characters become spaces in the name but cause a refusal in paths,
 * where a changed character would point to another file.
 */
#include "platform/android/desktop_entry.h"

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

#include <cstdint>
#include <cstdio>

namespace platform::android {

namespace {

// The bytes are taken as unsigned: as signed char, UTF-8 bytes from 0x80 up would be negative and
// count as below 0x20.
bool has_control(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// A name is shown on one line: control characters become spaces, the ends are trimmed.
std::string one_line(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out.push_back(c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c));
  size_t b = out.find_first_not_of(' ');
  // Nothing but spaces, or nothing at all: the empty result lets desktop_entry_text() move on to
  // its next choice of name.
  if (b == std::string::npos) return {};
  size_t e = out.find_last_not_of(' ');
  return out.substr(b, e - b + 1);
}

}  // namespace

std::string desktop_exec_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '%') {
      out += "%%";  // a lone % would start a field code
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string desktop_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else
      out.push_back(c);
  }
  return out;
}

std::optional<std::string> desktop_exec_line(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::string line;
  for (const auto& arg : argv) {
    if (has_control(arg)) return std::nullopt;
    if (!line.empty()) line.push_back(' ');
    // The argument a$b becomes "a\$b" here, quotes included, and "a\\$b" after the last step; a
    // single backslash ends up as four.
    line += desktop_exec_argument(arg);
  }
  // The string-value unescaping runs before the Exec quoting rules, so it is applied last here.
  return desktop_string_value(line);
}

std::optional<std::string> desktop_entry_text(const DesktopEntry& entry) {
  // The program and the cart path are checked for control characters in desktop_exec_line(); the
  // icon path does not go through there, so it is checked here.
  if (entry.cart_path.empty() || has_control(entry.icon_path)) return std::nullopt;
  auto exec = desktop_exec_line({entry.program, entry.cart_path});
  if (!exec) return std::nullopt;
  std::string name = one_line(entry.name);
  if (name.empty()) name = one_line(platform::fs::file_name(entry.cart_path));
  if (name.empty()) name = "PICO-8 cart";
  std::string icon = entry.icon_path.empty() ? std::string("tindral") : entry.icon_path;
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + desktop_string_value(name) + "\n";
  text += "Exec=" + *exec + "\n";
  text += "Icon=" + desktop_string_value(icon) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Game;\n";
  return text;
}

// The hash covers the cart path alone, so two carts with the same name still get different files,
// while the same name and path give the same file name again.
std::string desktop_entry_file_name(const std::string& name, const std::string& cart_path) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : cart_path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // "My Cart! 2" gives "my-cart-2": a run of other bytes becomes one dash, and dashes at either
  // end are left out.
  std::string slug;
  for (unsigned char c : name) {
    if (slug.size() >= 32) break;
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<unsigned char>(c - 'A' + 'a');
      keep = true;
    }
    if (keep)
      slug.push_back(static_cast<char>(c));
    else if (!slug.empty() && slug.back() != '-')
      slug.push_back('-');
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  // Room for 16 zero-padded hex digits and the terminating NUL.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return "tindral-" + (slug.empty() ? std::string() : slug + "-") + hex + ".desktop";
}

std::string applications_folder() {
  // The data directory is <data home>/tindral.
  return platform::fs::parent_dir(platform::paths::appdata_folder()) + "/applications";
}

std::optional<std::string> write_desktop_entry(const DesktopEntry& entry) {
  if (entry.cart_path.empty()) {
    platform::log("Shortcut: no cart path given");
    return std::nullopt;
  }
  auto text = desktop_entry_text(entry);
  if (!text) {
    // one_line() keeps a line break in the path from splitting the log message.
    platform::log("Shortcut: refused, the cart or icon path holds a control character: " + one_line(entry.cart_path));
    return std::nullopt;
  }
  std::string folder = applications_folder();
  std::string error;
  if (!platform::fs::make_dirs(folder, &error)) {
    platform::log("Shortcut: cannot create " + folder + ": " + error);
    return std::nullopt;
  }
  std::string path = folder + "/" + desktop_entry_file_name(entry.name, entry.cart_path);
  if (!platform::fs::write_atomic(path, *text, &error)) {
    platform::log("Shortcut: cannot write " + path + ": " + error);
    return std::nullopt;
  }
  platform::log("Shortcut: created " + path);
  return path;
}

}  // namespace platform::android
