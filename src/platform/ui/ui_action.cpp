/*
 * Maps key, button and axis names to UI actions by scanning small rule tables in order, the first
 * match winning. defaults() supplies a shared read-only table; the lookups keep no state, so
 * repeats and held sticks are for the caller to track.
 */
#include "platform/ui/ui_action.h"

#include <cmath>

namespace platform::ui {

const char* ui_action_name(UIAction a) {
  switch (a) {
    case UIAction::UP: return "up";
    case UIAction::DOWN: return "down";
    case UIAction::LEFT: return "left";
    case UIAction::RIGHT: return "right";
    case UIAction::ACCEPT: return "accept";
    case UIAction::CANCEL: return "cancel";
    case UIAction::NEXT: return "next";
    case UIAction::PREVIOUS: return "previous";
    case UIAction::PAGE_UP: return "page up";
    case UIAction::PAGE_DOWN: return "page down";
    case UIAction::MENU: return "menu";
  }
  // Reached only by a value outside the enum.
  return "?";
}

const UIActionMap& UIActionMap::defaults() {
  static const UIActionMap map = [] {
    UIActionMap m;
    // The Shift rule for Tab must stay ahead of the plain one, which also matches with Shift held
    // and would hide it.
    m.keys = {
        {"Enter", UIAction::ACCEPT},    {"Kp Enter", UIAction::ACCEPT}, {"Space", UIAction::ACCEPT},
        {"Escape", UIAction::CANCEL},   {"Up", UIAction::UP},           {"Down", UIAction::DOWN},
        {"Left", UIAction::LEFT},       {"Right", UIAction::RIGHT},     {"Tab", UIAction::PREVIOUS, true},
        {"Tab", UIAction::NEXT},        {"PageUp", UIAction::PAGE_UP},  {"PageDown", UIAction::PAGE_DOWN},
    };
    m.buttons = {
        {"a", UIAction::ACCEPT},     {"b", UIAction::CANCEL},     {"dpup", UIAction::UP},
        {"dpdown", UIAction::DOWN},  {"dpleft", UIAction::LEFT},  {"dpright", UIAction::RIGHT},
        {"leftshoulder", UIAction::MENU},
    };
    m.axes = {{"lefty", UIAction::UP, UIAction::DOWN}, {"leftx", UIAction::LEFT, UIAction::RIGHT}};
    return m;
  }();
  return map;
}

// A rule without the shift flag ignores modifiers, so Shift+Enter still accepts.
std::optional<UIAction> UIActionMap::key_action(const input::KeyEvent& k) const {
  const bool shift = (k.modifiers & input::MOD_SHIFT) != 0;
  for (const KeyRule& r : keys)
    if (r.key == k.name && (!r.shift || shift)) return r.action;
  return std::nullopt;
}

std::optional<UIAction> UIActionMap::button_action(std::string_view button) const {
  for (const ButtonRule& r : buttons)
    if (r.button == button) return r.action;
  return std::nullopt;
}

std::optional<UIAction> UIActionMap::axis_action(std::string_view axis, float value) const {
  // The value must exceed the threshold: 0.5 gives nothing by default, while -0.8 on "lefty" gives
  // UP. Written as a negation, the test also turns away NaN.
  if (!(std::fabs(value) > axis_threshold)) return std::nullopt;
  for (const AxisRule& r : axes)
    if (r.axis == axis) return value < 0 ? r.negative : r.positive;
  return std::nullopt;
}

// Tells a mapped axis at rest from an unmapped one; axis_action() returns nothing for both.
bool UIActionMap::has_axis(std::string_view axis) const {
  for (const AxisRule& r : axes)
    if (r.axis == axis) return true;
  return false;
}

}  // namespace platform::ui
