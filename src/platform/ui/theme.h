#pragma once
// Themes: the look of every widget, by widget type and entry name (boxes, colours, font sizes,
// fonts and numbers). A theme is set on any node and applies to everything under it; a control
// looks an entry up in its own overrides first, then for its type and the type's base types
// ("PixelButton" falls back to "Button") in the themes of its ancestors, nearest first, and last
// in the toolkit's built-in theme. A more specific type wins over a nearer theme, so a look
// variation set for the whole app is not undone by a theme that restyles plain buttons below.
//
// Any change of any theme (and setting a theme on a node) bumps one process-wide generation;
// controls restyle when they next draw or lay out, and the tree lays out again on its next step.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/font.h"
#include "platform/gfx/geometry.h"
#include "platform/ui/style.h"

namespace platform::ui {

class Theme {
 public:
  void set_stylebox(std::string_view type, std::string_view name, StyleBox box);
  void set_color(std::string_view type, std::string_view name, Color c);
  void set_font_size(std::string_view type, std::string_view name, int px);
  void set_font(std::string_view type, std::string_view name, const gfx::FontChain* font);
  void set_constant(std::string_view type, std::string_view name, float v);
  // Entries `type` lacks are looked up for `base` (and its base, and so on).
  void set_base_type(std::string_view type, std::string_view base);
  // Removes every entry of a type.
  void clear_type(std::string_view type);

  const StyleBox* find_stylebox(std::string_view type, std::string_view name) const;
  const Color* find_color(std::string_view type, std::string_view name) const;
  const int* find_font_size(std::string_view type, std::string_view name) const;
  // A found entry may itself be null (the chain's default font).
  bool find_font(std::string_view type, std::string_view name, const gfx::FontChain** out) const;
  const float* find_constant(std::string_view type, std::string_view name) const;
  // The base type declared for `type` here, empty when none.
  std::string_view base_type(std::string_view type) const;

  // Bumped by every change of every theme and by setting a theme on a node.
  static std::uint64_t generation();
  static void bump_generation();
  // The toolkit's own look, the last theme of every lookup.
  static const Theme& builtin();

 private:
  struct Entries {
    std::map<std::string, StyleBox, std::less<>> boxes;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, const gfx::FontChain*, std::less<>> fonts;
    std::map<std::string, float, std::less<>> constants;
    std::string base;
  };
  Entries& entries(std::string_view type);
  const Entries* entries_of(std::string_view type) const;

  std::map<std::string, Entries, std::less<>> types_;
};

using ThemePtr = std::shared_ptr<Theme>;

// Per-control entries that win over every theme.
struct ThemeOverrides {
  std::map<std::string, StyleBox, std::less<>> boxes;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, int, std::less<>> font_sizes;
  std::map<std::string, const gfx::FontChain*, std::less<>> fonts;
  std::map<std::string, float, std::less<>> constants;
};

}  // namespace platform::ui
