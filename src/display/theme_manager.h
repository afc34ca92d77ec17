#pragma once
// ThemeManager: the user's themes (folders and zips in the public folder's themes folder), the
// current choice, and where a theme's files are found. All static, shared by the whole app.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace display {

struct ThemeValidation {
  bool is_valid = true;
  std::string error;  // the mismatch messages, one per line; "" when valid
};

class ThemeManager {
 public:
  // <public folder>/themes
  static std::string get_themes_dir();
  // Names of the theme folders and zips (a folder and a zip of one name count once), sorted by
  // character code. Creates the themes folder when it is missing.
  static std::vector<std::string> get_theme_list();
  // The setting `current_theme`; "" for the default look.
  static std::string get_current_theme();
  // Stores the choice ("Default" is the default look) and unpacks a zip theme that has no
  // folder yet.
  static void set_theme(const std::string& theme_name);
  // The file of the current theme, else of the public folder, else "".
  static std::string get_resource_path(const std::string& filename);
  // The current theme's layout object for the orientation, or an empty object. The last one read
  // is kept for as long as the theme and orientation asked for stay the same.
  static nlohmann::json get_theme_layout(bool is_landscape);
  // Checks each orientation's "bezel_size" against its bezel picture, in the theme's folder or,
  // when there is none, in its zip (read in place).
  static ThemeValidation validate_theme(const std::string& theme_name);

  // Forgets the kept layout (tests).
  static void reset_for_tests();
};

}  // namespace display
