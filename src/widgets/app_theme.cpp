#include "widgets/app_theme.h"

#include <string>

#include "input/key_events.h"

namespace widgets {

namespace ui = platform::ui;
using platform::Color;

namespace {

// Monochrome symbols that take the colour of their text (the grabbed row's handle).
const platform::gfx::FontChain& symbol_font() {
  static const platform::gfx::FontChain chain({{platform::gfx::FontChain::fonts_folder() + "/Symbola.ttf"},
                                               {platform::gfx::FontChain::fonts_folder() + "/NotoSansSymbols2-Regular.ttf"}});
  return chain;
}

void add_list_editor_looks(ui::Theme& t) {
  // The editors cover the console's picture; the focused cart's picture shows through the panel.
  t.set_base_type("ListEditor", "Window");
  t.set_color("ListEditor", "background", Color(0.04f, 0.04f, 0.07f, 1));
  t.set_base_type("ListEditorPanel", "Panel");
  t.set_stylebox("ListEditorPanel", "panel", ui::StyleBox::flat(Color(0, 0, 0, 0.6f)));
  t.set_base_type("ListEditorTitle", "Label");
  t.set_color("ListEditorTitle", "font_color", Color(1, 0.93f, 0.6f, 1));
  t.set_base_type("ListEditorSubtitle", "Label");
  t.set_color("ListEditorSubtitle", "font_color", Color(0.8f, 0.8f, 0.85f, 1));
  t.set_base_type("StatsDetail", "Window");

  // Favourites (and play statistics) rows: blue while grabbed, green while focused.
  t.set_base_type("FavouritesRow", "Panel");
  t.set_stylebox("FavouritesRow", "panel", ui::StyleBox::flat(Color(0.1f, 0.1f, 0.1f, 0), 8));
  t.set_color("FavouritesRow", "grabbed", Color(0.3f, 0.6f, 1.0f, 1));
  t.set_color("FavouritesRow", "focused", Color(0.6f, 1.0f, 0.6f, 1));
  t.set_color("FavouritesRow", "name", Color::white());
  t.set_color("FavouritesRow", "author", Color(0.6f, 0.6f, 0.6f, 1));
  t.set_color("FavouritesRow", "handle_tint", Color(0.5f, 0.5f, 0.5f, 1));
  t.set_color("FavouritesRow", "preview_background", Color(0.1f, 0.1f, 0.1f, 0.8f));
  t.set_font("FavouritesRow", "grab_font", &symbol_font());

  // BBS carts: blue while focused, green while marked, else a thin line below.
  t.set_base_type("SploreCartItem", "Panel");
  t.set_stylebox("SploreCartItem", "panel", ui::StyleBox::flat(Color(0.1f, 0.1f, 0.1f, 0), 8));
  t.set_color("SploreCartItem", "focused", Color(0.442f, 0.479f, 1.0f, 1));
  t.set_color("SploreCartItem", "marked", Color(0.6f, 1.0f, 0.6f, 1));
  t.set_color("SploreCartItem", "separator", Color(0.22f, 0.22f, 0.22f, 0.8f));
  t.set_color("SploreCartItem", "name", Color::white());
}

// The physical keyboard's editor, help window and toast.
void add_physkb_looks(ui::Theme& t) {
  const Color row_text(0.7f, 0.7f, 0.7f, 1), header(0.9f, 0.9f, 0.9f, 1), hint(0.5f, 0.5f, 0.5f, 1);
  const Color warning(1.0f, 0.64f, 0.0f, 1);
  t.set_base_type("PhysKbEditor", "Window");
  t.set_color("PhysKbEditor", "background", Color(0.05f, 0.05f, 0.07f, 1));
  t.set_base_type("PhysKbHelp", "Window");
  t.set_color("PhysKbHelp", "background", Color(0, 0, 0, 0.8f));
  t.set_base_type("PhysKbRowText", "Label");
  t.set_color("PhysKbRowText", "font_color", row_text);
  t.set_base_type("PhysKbHint", "Label");
  t.set_color("PhysKbHint", "font_color", hint);
  t.set_base_type("PhysKbWarning", "Label");
  t.set_color("PhysKbWarning", "font_color", warning);
  // Group headers: flat, lighter than the rows.
  t.set_base_type("PhysKbGroupHeader", "SectionHeader");
  auto flat = [](Color bg) { return ui::StyleBox::flat(bg).with_em_margins(0.3f, 0.2f); };
  for (const char* state : {"normal", "disabled", "focus"}) t.set_stylebox("PhysKbGroupHeader", state, flat(Color::transparent()));
  t.set_stylebox("PhysKbGroupHeader", "hover", flat(Color(1, 1, 1, 0.06f)));
  t.set_stylebox("PhysKbGroupHeader", "pressed", flat(Color(1, 1, 1, 0.12f)));
  for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    t.set_color("PhysKbGroupHeader", c, header);
  // A bind button whose combination another action uses too.
  t.set_base_type("PhysKbConflict", "PixelButton");
  for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    t.set_color("PhysKbConflict", c, warning);
  t.set_base_type("PhysKbToast", "Panel");
  t.set_stylebox("PhysKbToast", "panel",
                 ui::StyleBox::flat(Color(0, 0, 0, 0.75f), 12).with_border(Color(1, 1, 1, 0.6f), 2));
}

ui::ThemePtr make_app_theme() {
  auto t = std::make_shared<ui::Theme>();
  t->set_base_type("PixelButton", "Button");
  auto pixel_box = [](Color bg) { return ui::StyleBox::flat(bg).with_em_margins(0.8f, 0.4f); };
  const ui::StyleBox normal = pixel_box(Color(0.2f, 0.2f, 0.3f, 1));
  ui::StyleBox focus = pixel_box(Color(0.4f, 0.4f, 0.5f, 1));
  focus.with_border(Color::white(), 2);
  t->set_stylebox("PixelButton", "normal", normal);
  t->set_stylebox("PixelButton", "pressed", pixel_box(Color(1, 0.2f, 0.4f, 1)));
  t->set_stylebox("PixelButton", "hover", focus);
  t->set_stylebox("PixelButton", "focus", focus);
  // Not one of the pixel looks: a disabled pixel button keeps the normal box (its text dims).
  t->set_stylebox("PixelButton", "disabled", normal);
  t->set_font("PixelButton", "font", &platform::gfx::FontChain::pixel());
  t->set_font_size("PixelButton", "font_size", 32);

  t->set_base_type("DialogBackdrop", "Panel");
  t->set_stylebox("DialogBackdrop", "panel", ui::StyleBox::flat(Color(0, 0, 0, 0.8f)));
  t->set_base_type("DialogPanel", "Panel");
  ui::StyleBox frame = ui::StyleBox::flat(Color(0.1f, 0.1f, 0.1f, 1)).with_border(Color::white(), 4);
  frame.expand = platform::gfx::Sides::all(10);  // the border stands 10 px outside the panel
  t->set_stylebox("DialogPanel", "panel", frame);

  // The small square buttons of the main screen (keyboard, settings, audio).
  t->set_base_type("CornerButton", "Button");
  for (const char* state : {"normal", "hover", "pressed", "focus", "disabled"}) {
    ui::StyleBox box = ui::StyleBox::flat(Color(0.114f, 0.169f, 0.325f, std::string(state) == "pressed" ? 1.0f : 0.7f));
    if (std::string(state) == "hover") box.background = Color(0.16f, 0.24f, 0.45f, 0.8f);
    if (std::string(state) == "focus") box = ui::StyleBox{};
    t->set_stylebox("CornerButton", state, box);
  }
  t->set_font_size("CornerButton", "font_size", 8);

  // The options menu's sliding panel.
  t->set_base_type("MenuPanel", "Panel");
  t->set_stylebox("MenuPanel", "panel", ui::StyleBox::flat(Color(0.07f, 0.08f, 0.12f, 1.0f)));

  // Quieter text (hints, empty lists).
  t->set_base_type("DimLabel", "Label");
  t->set_color("DimLabel", "font_color", Color(0.6f, 0.6f, 0.6f, 1));

  // The update notice's title, in the console's yellow.
  t->set_base_type("UpdateTitle", "Label");
  t->set_color("UpdateTitle", "font_color", Color(1.0f, 0.925f, 0.153f, 1));

  // The main screen's layout customization tools.
  t->set_color("SelectionOutline", "outline", Color(1, 0, 0, 1));
  t->set_base_type("ZoomPanel", "Panel");
  t->set_stylebox("ZoomPanel", "panel", ui::StyleBox::flat(Color(0, 0, 0, 0.6f), 2));

  // Setting rows: a caption that reads as text until it is hovered, focused or pressed, and a
  // slider's value in a softer colour.
  t->set_base_type("SettingCaption", "Button");
  auto caption_box = [](Color bg) { return ui::StyleBox::flat(bg).with_em_margins(0.5f, 0.25f); };
  t->set_stylebox("SettingCaption", "normal", caption_box(Color::transparent()));
  t->set_stylebox("SettingCaption", "disabled", caption_box(Color::transparent()));
  t->set_stylebox("SettingCaption", "hover", caption_box(Color(1, 1, 1, 0.06f)));
  t->set_stylebox("SettingCaption", "pressed", caption_box(Color(1, 1, 1, 0.12f)));
  t->set_base_type("SettingValue", "Label");
  t->set_color("SettingValue", "font_color", Color(0.8f, 0.8f, 0.85f, 1));

  add_list_editor_looks(*t);
  add_physkb_looks(*t);
  return t;
}

}  // namespace

const ui::ThemePtr& app_theme() {
  static const ui::ThemePtr theme = make_app_theme();
  return theme;
}

void setup_app_tree(ui::SceneTree& tree) {
  tree.root()->set_theme(app_theme());
  tree.set_button_swap([](platform::input::GamepadButtonEvent& e) { ::input::swap_event_button_AB(e); });
}

}  // namespace widgets
