/*
 * Builds one theme from a small palette and shares it: theme() calls make() on first use and hands
 * out the same object from then on. make() names a base type for each of its own types and sets
 * only what differs, leaving filled_button to derive the states of a chooser row from one
 * background colour.
 */
#include "runtime/boot/boot_style.h"

namespace runtime::boot_style {

namespace ui = platform::ui;
using platform::Color;

namespace {

const Color kDarkBlue = Color::hex(0x1d2b53);
const Color kInk = Color::hex(0xfff1e8);
const Color kGrey = Color::hex(0xc2c3c7);
const Color kYellow = Color::hex(0xffec27);
const Color kBlue = Color::hex(0x29adff);
const Color kGreen = Color::hex(0x008751);

void filled_button(ui::Theme& t, const char* type, Color bg, int font_size) {
  // shade scales the channels towards black and lift moves them towards white, with alpha
  // unchanged: a channel of 0.5 becomes 0.35 when pressed and 0.59 under the pointer.
  auto shade = [](Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); };
  auto lift = [](Color c, float f) { return Color(c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a); };
  auto box = [](Color c) { return ui::StyleBox::flat(c).with_margins(10, 6, 10, 6); };
  t.set_base_type(type, "Button");
  t.set_stylebox(type, "normal", box(bg));
  t.set_stylebox(type, "hover", box(lift(bg, 0.18f)));
  t.set_stylebox(type, "pressed", box(shade(bg, 0.7f)));
  t.set_stylebox(type, "disabled", box(shade(bg, 0.5f)));
  ui::StyleBox focus;
  focus.border = kYellow;
  focus.border_width = platform::gfx::Sides::all(2);
  t.set_stylebox(type, "focus", focus);
  // The text has one colour in these four states, so only the box shows the state.
  for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"}) t.set_color(type, c, kInk);
  t.set_font_size(type, "font_size", font_size);
}

ui::ThemePtr make() {
  auto t = std::make_shared<ui::Theme>();
  t->set_base_type("BootPanel", "Panel");
  t->set_stylebox("BootPanel", "panel", ui::StyleBox::flat(kDarkBlue).with_border(kBlue, 2));
  for (auto [type, c] : {std::pair{"BootTitle", kYellow}, {"BootText", kInk}, {"BootHint", kGrey}}) {
    t->set_base_type(type, "Label");
    t->set_color(type, "font_color", c);
  }
  t->set_base_type("BootChooser", "Window");
  t->set_color("BootChooser", "background", Color::hex(0x000000));
  filled_button(*t, "BootFolderRow", kDarkBlue, 15);
  filled_button(*t, "BootFileRow", kGreen, 15);
  return t;
}

}  // namespace

const ui::ThemePtr& theme() {
  static const ui::ThemePtr t = make();
  return t;
}

}  // namespace runtime::boot_style
