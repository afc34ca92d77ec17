/*
 * Places a control where the theme's layout says, unless the user has moved it, and records the
 * user's own placement. Theme coordinates are relative to the theme's bezel size, so they are
 * mapped onto the bezel's actual rectangle and then into the parent's space. Theme data is checked
 * field by field, and a missing or mistyped field leaves the control where it was.
 */
#include "display/layout_helper.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "display/display_state.h"
#include "display/theme_manager.h"
#include "platform/sys/log.h"

namespace display {

namespace ui = platform::ui;
using platform::Rect;
using platform::Vec2;

namespace {

std::string point_text(Vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", double(p.x), double(p.y));
  return buf;
}

// A number of a layout file, or nothing for anything else (a layout is the user's file).
bool number_of(const nlohmann::json& j, float& out) {
  // The type is checked first because get<float>() throws on a string, for instance. On false, out
  // is left unchanged.
  if (!j.is_number()) return false;
  out = j.get<float>();
  return true;
}

}  // namespace

bool LayoutHelper::is_in_landscape_ui(const ui::Node* element) {
  // The walk starts at the parent, so the element's own name does not count, and a null element
  // gives false. This ancestry, not the window's shape, selects the landscape or portrait layout.
  for (const ui::Node* n = element ? element->parent() : nullptr; n; n = n->parent())
    if (n->name() == "LandscapeUI") return true;
  return false;
}

// Only for finding a control's entry in the theme's layout; user layouts are stored under the
// node's own name.
std::string LayoutHelper::get_layout_key_for_node(std::string_view name) {
  // Node names (not keys) whose layout records go by another name.
  static constexpr std::pair<std::string_view, std::string_view> RENAMED[] = {{"Pause", "menu"}, {"Escape", "escape"}};
  for (const auto& [node, key] : RENAMED)
    if (name == node) return std::string(key);
  return std::string(name);
}

Vec2 LayoutHelper::transform_theme_pos(Vec2 theme_pos, Vec2 theme_bezel_size, Rect actual_bezel_rect) {
  if (theme_bezel_size.x == 0 || theme_bezel_size.y == 0) return {0, 0};
  // Each axis scales on its own. A theme position (50, 100) in a 200 x 400 bezel, shown at (10,
  // 20) with size 400 x 800, lands at (10 + 50 * 2, 20 + 100 * 2) = (110, 220).
  return {actual_bezel_rect.x + theme_pos.x * (actual_bezel_rect.w / theme_bezel_size.x),
          actual_bezel_rect.y + theme_pos.y * (actual_bezel_rect.h / theme_bezel_size.y)};
}

// Returns true only when a position was set. The checks run before any change to the control, so
// false means it has not moved.
bool LayoutHelper::apply_layout(ui::Control& control, Rect bezel_rect) {
  if (!control.is_visible_in_tree()) return false;
  const bool landscape = is_in_landscape_ui(&control);
  // The user's saved position wins over the theme, and is looked up for the same orientation.
  if (DisplayState::get_control_pos(control.name(), landscape)) {
    platform::log(control.name() + ": Skipping theme layout due to user override.");
    return false;
  }
  const nlohmann::json layout = ThemeManager::get_theme_layout(landscape);
  if (!layout.is_object() || layout.empty()) return false;
  const auto controls = layout.find("controls");
  if (controls == layout.end() || !controls->is_object()) return false;
  const auto entry = controls->find(get_layout_key_for_node(control.name()));
  if (entry == controls->end() || !entry->is_object()) return false;
  const auto size = layout.find("bezel_size");
  if (size == layout.end() || !size->is_array() || size->size() < 2) return false;
  Vec2 theme_size, theme_pos;
  if (!number_of((*size)[0], theme_size.x) || !number_of((*size)[1], theme_size.y)) return false;
  const auto x = entry->find("x"), y = entry->find("y");
  if (x == entry->end() || y == entry->end() || !number_of(*x, theme_pos.x) || !number_of(*y, theme_pos.y))
    return false;
  const Vec2 screen = transform_theme_pos(theme_pos, theme_size, bezel_rect);
  // Numbers of the right type can still overflow a float, for example a large coordinate divided
  // by a tiny bezel size; an infinite or NaN position must not reach the control.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) {
    platform::log(control.name() + ": Theme layout out of range, not applied.");
    return false;
  }
  platform::log(control.name() + ": Theme applied. " + point_text(theme_pos) + " -> Global " + point_text(screen));
  const ui::Node* parent = control.parent();
  const auto* parent_item = parent ? dynamic_cast<const ui::Item*>(parent) : nullptr;
  // The mapped point is global while a control's position is relative to its parent, so it is
  // converted when the parent is an Item.
  control.set_position(parent_item ? parent_item->to_local(screen) : screen);
  return true;
}

void LayoutHelper::save_layout(const ui::Control& control, float original_scale_x) {
  // Stored relative to the design scale: 0.6 now over 0.5 originally gives 1.2, which
  // LandscapeUI::relayout() multiplies back. Only x is compared, so one factor serves both axes,
  // and a zero original gives 1.0 instead of a division by zero.
  const float factor = original_scale_x != 0 ? control.scale().x / original_scale_x : 1.0f;
  DisplayState::set_control_layout_data(control.name(), control.position(), factor, is_in_landscape_ui(&control));
}

}  // namespace display
