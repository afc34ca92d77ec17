/*
 * Stores the look of widget types in name-keyed maps and builds the toolkit's default look through
 * the same public setters. A setter creates the type's entries on first write, stores the value,
 * then bumps the shared generation, which is how cached styles are known to be stale. The finders
 * read one type in one theme and create nothing. Following base types and ancestor themes is left
 * to the caller, who gets the next type to try from base_type().
 */
#include "platform/ui/theme.h"

#include <atomic>

namespace platform::ui {

namespace {

// Shared by all themes, so a change in one theme makes styles taken from any other look stale too.
// Relaxed ordering is enough to notice a change, but it does not order access to the theme data
// itself.
std::atomic<std::uint64_t> g_generation{1};

// Gives a pointer to the value inside the map, or null when the name is absent. Map nodes do not
// move, so the pointer survives later inserts; assigning to the same name changes the value it
// points at, and erasing the entry ends its life. The maps compare with std::less<>, so a
// string_view is looked up without building a string.
template <class Map>
auto* find_in(const Map& m, std::string_view name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

// Base types are stored by name and resolved at lookup, so the order of these calls does not
// matter and a base may be named before it has entries.
Theme make_builtin() {
  Theme t;
  // Buttons: flat boxes, a light frame while focused.
  const float m = 8;
  t.set_stylebox("Button", "normal", StyleBox::flat(Color(0.20f, 0.20f, 0.26f, 1)).with_margins(2 * m, m, 2 * m, m));
  t.set_stylebox("Button", "hover", StyleBox::flat(Color(0.27f, 0.27f, 0.34f, 1)).with_margins(2 * m, m, 2 * m, m));
  t.set_stylebox("Button", "pressed", StyleBox::flat(Color(0.14f, 0.14f, 0.19f, 1)).with_margins(2 * m, m, 2 * m, m));
  t.set_stylebox("Button", "disabled",
                 StyleBox::flat(Color(0.16f, 0.16f, 0.18f, 1)).with_margins(2 * m, m, 2 * m, m));
  // Only the border is set here; the other fields keep StyleBox's defaults.
  StyleBox focus;
  focus.border = Color(0.85f, 0.85f, 1.0f, 1);
  focus.border_width = gfx::Sides::all(2);
  t.set_stylebox("Button", "focus", focus);
  // These four states share white text, so only the box tells them apart; the disabled state alone
  // dims its caption.
  for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"})
    t.set_color("Button", c, Color::white());
  t.set_color("Button", "font_disabled_color", Color(0.55f, 0.55f, 0.55f, 1));
  t.set_font_size("Button", "font_size", 16);
  // A stored null is still a found entry: find_font() returns true for it, so the search ends here
  // with the default font instead of counting as a miss.
  t.set_font("Button", "font", nullptr);
  t.set_constant("Button", "icon_gap", 6);

  // Switches: the track shows the state, the box stays the same in every state.
  t.set_base_type("Switch", "Button");
  // Switch needs its own boxes because missing ones would come from Button, whose fill changes
  // with the state. It sets no "focus" box or font colours, so those do come from Button.
  StyleBox bare = StyleBox::flat(Color::transparent(), 4);
  t.set_stylebox("Switch", "normal", bare);
  t.set_stylebox("Switch", "pressed", bare);
  t.set_stylebox("Switch", "disabled", bare);
  t.set_stylebox("Switch", "hover", StyleBox::flat(Color(1, 1, 1, 0.06f), 4));
  t.set_color("Switch", "track_on", Color(0.30f, 0.62f, 1.0f, 1));
  t.set_color("Switch", "track_off", Color(0.35f, 0.35f, 0.40f, 1));
  t.set_color("Switch", "knob", Color(0.95f, 0.95f, 0.95f, 1));

  // With nothing but a base, these three types look exactly like Button in this theme.
  t.set_base_type("Selector", "Button");
  t.set_base_type("ColorButton", "Button");
  t.set_base_type("ColorSwatch", "Button");

  t.set_stylebox("Popup", "panel",
                 StyleBox::flat(Color(0.12f, 0.12f, 0.15f, 0.98f), 4).with_border(Color(0.45f, 0.45f, 0.5f, 1), 1));
  t.set_color("SelectorList", "highlight", Color(0.35f, 0.45f, 0.75f, 1));
  t.set_color("SelectorList", "selected", Color(1, 1, 1, 0.08f));
  t.set_color("SelectorList", "scrollbar", Color(1, 1, 1, 0.35f));
  t.set_color("SelectorList", "font_color", Color::white());
  t.set_stylebox("ColorPicker", "panel",
                 StyleBox::flat(Color(0.05f, 0.05f, 0.06f, 1), 8).with_border(Color::black(), 2));

  t.set_color("Label", "font_color", Color::white());
  t.set_font_size("Label", "font_size", 16);
  t.set_font("Label", "font", nullptr);

  StyleBox field = StyleBox::flat(Color(0.08f, 0.08f, 0.1f, 1)).with_border(Color(0.35f, 0.35f, 0.42f, 1), 1);
  field.content_margin = {8, 6, 8, 6};
  t.set_stylebox("TextField", "normal", field);
  // A copy keeps the fill and content margins of the normal box, so only the frame's colour and
  // width (1 to 2) change with the focus.
  StyleBox field_focus = field;
  field_focus.border = Color(0.55f, 0.7f, 1.0f, 1);
  field_focus.border_width = gfx::Sides::all(2);
  t.set_stylebox("TextField", "focus", field_focus);
  t.set_color("TextField", "font_color", Color::white());
  t.set_color("TextField", "font_error_color", Color(1.0f, 0.45f, 0.45f, 1));
  t.set_color("TextField", "placeholder_color", Color(0.6f, 0.6f, 0.65f, 1));
  t.set_color("TextField", "caret_color", Color(0.9f, 0.9f, 1.0f, 1));
  t.set_font_size("TextField", "font_size", 16);
  // The colour picker's small hexadecimal field.
  t.set_base_type("ColorPickerHex", "TextField");
  // The hex boxes are copies with smaller margins, not links: changing TextField's boxes later
  // leaves them as they are. Colours and font size are not set for ColorPickerHex, so these do
  // follow TextField.
  StyleBox hex = field;
  hex.content_margin = {4, 3, 4, 3};
  t.set_stylebox("ColorPickerHex", "normal", hex);
  StyleBox hex_focus = field_focus;
  hex_focus.content_margin = {4, 3, 4, 3};
  t.set_stylebox("ColorPickerHex", "focus", hex_focus);

  t.set_color("Slider", "track", Color(0.25f, 0.25f, 0.30f, 1));
  t.set_color("Slider", "fill", Color(0.30f, 0.62f, 1.0f, 1));
  t.set_color("Slider", "grabber", Color(0.95f, 0.95f, 0.95f, 1));
  t.set_color("Slider", "focus", Color(0.85f, 0.85f, 1.0f, 1));
  t.set_constant("Slider", "track_height", 6);
  t.set_constant("Slider", "grabber_size", 20);

  t.set_stylebox("Panel", "panel", StyleBox::flat(Color(0.1f, 0.1f, 0.12f, 1)));
  t.set_constant("GridContainer", "h_separation", 4);
  t.set_constant("GridContainer", "v_separation", 4);

  // Collapsible sections: the header is a button whose text starts with the state mark.
  t.set_constant("CollapsibleSection", "separation", 4);
  t.set_base_type("SectionHeader", "Button");

  // Window::draw() fills only when the alpha is above 0, so a transparent background costs no
  // fill.
  t.set_color("Window", "background", Color::transparent());
  t.set_color("ScrollContainer", "scrollbar", Color(1, 1, 1, 0.35f));

  StyleBox tip = StyleBox::flat(Color(0.08f, 0.08f, 0.1f, 0.95f), 10).with_border(Color(0.5f, 0.5f, 0.5f, 1), 2);
  t.set_stylebox("Tooltip", "panel", tip);
  t.set_color("Tooltip", "font_color", Color(0.9f, 0.9f, 0.9f, 1));
  t.set_font_size("Tooltip", "font_size", 16);
  t.set_constant("Tooltip", "delay", 0.6f);

  // On-screen keys and d-pad: what they draw when their packaged pictures are missing, in PICO-8's
  // colours; captions in its dark blue.
  const Color p8_dark_grey = Color::rgba8(0x5f, 0x57, 0x4f), p8_light_grey = Color::rgba8(0xc2, 0xc3, 0xc7);
  // No base type is declared for the on-screen types, so in this theme an entry they lack is not
  // borrowed from Button.
  t.set_stylebox("OnScreenKey", "normal", StyleBox::flat(Color::rgba8(0xff, 0xf1, 0xe8)).with_border(p8_dark_grey, 3));
  t.set_stylebox("OnScreenKey", "pressed", StyleBox::flat(p8_light_grey).with_border(p8_dark_grey, 3));
  t.set_stylebox("OnScreenKey", "locked", StyleBox::flat(Color::rgba8(0xff, 0xa3, 0x00)).with_border(p8_dark_grey, 3));
  t.set_color("OnScreenKey", "font_color", Color(0.105882354f, 0.16862746f, 0.30980393f, 1));
  t.set_color("OnScreenKey", "legend_color", p8_light_grey);
  t.set_color("OnScreenDpad", "base", p8_light_grey);
  t.set_color("OnScreenDpad", "lit", Color::rgba8(0xff, 0x00, 0x4d));

  // ListView sets no "scrollbar" colour of its own; it gets the one of ScrollContainer.
  t.set_base_type("ListView", "ScrollContainer");
  t.set_color("ListView", "drop_indicator", Color(1.0f, 0.8f, 0.2f, 1));
  t.set_constant("ListView", "drop_indicator_width", 3);
  t.set_constant("ListView", "dragged_row_opacity", 1);
  return t;
}

}  // namespace

std::uint64_t Theme::generation() { return g_generation.load(std::memory_order_relaxed); }

void Theme::bump_generation() { g_generation.fetch_add(1, std::memory_order_relaxed); }

// Built on first use and only once, even with several threads. That first call runs the setters,
// so it also raises the generation many times.
const Theme& Theme::builtin() {
  static const Theme t = make_builtin();
  return t;
}

// For writers only: it adds an empty record for an unknown type. The string key is built only in
// that case, and the reference stays valid while other types are added.
Theme::Entries& Theme::entries(std::string_view type) {
  auto it = types_.find(type);
  if (it == types_.end()) it = types_.emplace(std::string(type), Entries{}).first;
  return it->second;
}

// The reading counterpart of entries(): an unknown type gives null and the map stays unchanged.
const Theme::Entries* Theme::entries_of(std::string_view type) const { return find_in(types_, type); }

// Replaces an entry of the same name. The bump comes after the write and happens even if the new
// value equals the old one.
void Theme::set_stylebox(std::string_view type, std::string_view name, StyleBox box) {
  entries(type).boxes.insert_or_assign(std::string(name), std::move(box));
  bump_generation();
}

void Theme::set_color(std::string_view type, std::string_view name, Color c) {
  entries(type).colors.insert_or_assign(std::string(name), c);
  bump_generation();
}

void Theme::set_font_size(std::string_view type, std::string_view name, int px) {
  entries(type).font_sizes.insert_or_assign(std::string(name), px);
  bump_generation();
}

// Stores the bare pointer without taking ownership, so the font chain must outlive its use through
// this theme.
void Theme::set_font(std::string_view type, std::string_view name, const gfx::FontChain* font) {
  entries(type).fonts.insert_or_assign(std::string(name), font);
  bump_generation();
}

void Theme::set_constant(std::string_view type, std::string_view name, float v) {
  entries(type).constants.insert_or_assign(std::string(name), v);
  bump_generation();
}

// Only records the name; the base need not exist in this theme.
void Theme::set_base_type(std::string_view type, std::string_view base) {
  entries(type).base = std::string(base);
  bump_generation();
}

// Drops the declared base along with the entries and ends the life of pointers the finders gave
// out for this type. An unknown type changes nothing, so the generation stays put.
void Theme::clear_type(std::string_view type) {
  if (auto it = types_.find(type); it != types_.end()) {
    types_.erase(it);
    bump_generation();
  }
}

// Null means either that the type is unknown here or that it lacks this name; the caller goes on
// to the next type or theme in both cases.
const StyleBox* Theme::find_stylebox(std::string_view type, std::string_view name) const {
  const Entries* e = entries_of(type);
  return e ? find_in(e->boxes, name) : nullptr;
}

const Color* Theme::find_color(std::string_view type, std::string_view name) const {
  const Entries* e = entries_of(type);
  return e ? find_in(e->colors, name) : nullptr;
}

const int* Theme::find_font_size(std::string_view type, std::string_view name) const {
  const Entries* e = entries_of(type);
  return e ? find_in(e->font_sizes, name) : nullptr;
}

// Needs a separate bool because null is a valid stored value. When it returns false, *out is left
// untouched.
bool Theme::find_font(std::string_view type, std::string_view name, const gfx::FontChain** out) const {
  const Entries* e = entries_of(type);
  if (!e) return false;
  auto* f = find_in(e->fonts, name);
  if (!f) return false;
  *out = *f;
  return true;
}

const float* Theme::find_constant(std::string_view type, std::string_view name) const {
  const Entries* e = entries_of(type);
  return e ? find_in(e->constants, name) : nullptr;
}

// The view points into the stored string, so it must not be kept past a set_base_type() or
// clear_type() for this type.
std::string_view Theme::base_type(std::string_view type) const {
  const Entries* e = entries_of(type);
  return e ? std::string_view(e->base) : std::string_view();
}

}  // namespace platform::ui
