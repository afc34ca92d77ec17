#pragma once
// ThemeManager: the user's themes (folders and zips in the public folder's themes folder), the
// current choice, and where a theme's files are found. All static, shared by the whole app.
#include <string>
#include <vector>

namespace display {

class ThemeManager {
 public:
  // <public folder>/themes
  static std::string get_themes_dir();
  // The setting `current_theme`; "" for the default look.
  static std::string get_current_theme();
  // The file of the current theme, else of the public folder, else "".
  static std::string get_resource_path(const std::string& filename);
};

}  // namespace display
