#pragma once
// Unpacking a theme zip into its folder, all or nothing.
#include <string>

namespace display {

// Unpacks the zip into a hidden folder beside `theme_dir` and moves it into place only when every
// file was written, so a failed or interrupted run never leaves a half-filled theme behind.
// Entries that are folders, empty, symbolic links, or whose names would lead out of the theme
// folder (absolute, or with a ".." step) are skipped. True when `theme_dir` now holds the theme.
bool install_theme_zip(const std::string& zip_path, const std::string& theme_dir);

}  // namespace display
