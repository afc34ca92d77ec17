#pragma once
// An element of the main screen that follows the theme: after a theme change it takes its
// place (its saved one, the design one or the new theme's) and its pictures again.
namespace display {

class ThemeFollower {
 public:
  virtual ~ThemeFollower() = default;
  virtual void reload_layout() = 0;
  virtual void reload_textures() = 0;
};

}  // namespace display
