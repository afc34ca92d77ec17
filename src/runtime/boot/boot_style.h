#pragma once
// Colours and button looks of the first screen and its chooser (PICO-8's palette).
#include "platform/ui/button.h"
#include "platform/ui/style.h"

namespace runtime::boot_style {

using platform::Color;

inline Color dark_blue() { return Color::hex(0x1d2b53); }
inline Color ink() { return Color::hex(0xfff1e8); }
inline Color light_grey() { return Color::hex(0xc2c3c7); }
inline Color yellow() { return Color::hex(0xffec27); }
inline Color blue() { return Color::hex(0x29adff); }
inline Color black() { return Color::hex(0x000000); }

inline platform::ui::StyleBox box(Color bg, float mx, float my) {
  return platform::ui::StyleBox::flat(bg).with_margins(mx, my, mx, my);
}

// A filled button: `bg` at rest, lighter under the pointer, darker while held; a yellow frame
// while it has the focus.
inline platform::ui::ButtonStyle button(Color bg, int font_size, float mx = 14, float my = 8) {
  platform::ui::ButtonStyle s = platform::ui::ButtonStyle::defaults();
  auto shade = [](Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); };
  auto lift = [](Color c, float f) { return Color(c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a); };
  s.normal = box(bg, mx, my);
  s.hover = box(lift(bg, 0.18f), mx, my);
  s.pressed = box(shade(bg, 0.7f), mx, my);
  s.disabled = box(shade(bg, 0.5f), mx, my);
  s.focus = platform::ui::StyleBox{};
  s.focus.border = yellow();
  s.focus.border_width = platform::gfx::Sides::all(2);
  s.text = s.text_hover = s.text_pressed = s.text_focus = ink();
  s.font_size = font_size;
  return s;
}

}  // namespace runtime::boot_style
