/*
 * Shows a colour and lets the user replace it through a popup of swatches and a hexadecimal field.
 * ColorButton builds the popup from its colour, presets and scale, then popup_opened() places the
 * panel and chooses the focus. A swatch press, or submitted text that parses, goes to pick(),
 * which closes the popup and hands the colour to take(). There it is made opaque, stored and
 * announced.
 */
#include "platform/ui/color_button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

namespace {

// Gives -1 for a character that is no hexadecimal digit; parse_hex_color() relies on this to
// reject the text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares in 8-bit steps and ignores alpha, so floats that differ by a rounding error still
// match: 0.5 and 0.501 both become 128.
bool same_rgb(Color a, Color b) {
  auto q = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return q(a.r) == q(b.r) && q(a.g) == q(b.g) && q(a.b) == q(b.b);
}

constexpr int kColumns = 6;

}  // namespace

std::optional<Color> parse_hex_color(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 6) return std::nullopt;
  int v[6];
  for (std::size_t i = 0; i < s.size(); ++i) {
    v[i] = hex_digit(s[i]);
    if (v[i] < 0) return std::nullopt;
  }
  // Multiplying by 17 doubles a digit: F gives 255 (FF) and 8 gives 136 (88).
  if (s.size() == 3)
    return Color::rgba8(std::uint8_t(v[0] * 17), std::uint8_t(v[1] * 17), std::uint8_t(v[2] * 17));
  return Color::rgba8(std::uint8_t(v[0] * 16 + v[1]), std::uint8_t(v[2] * 16 + v[3]), std::uint8_t(v[4] * 16 + v[5]));
}

std::string to_hex_color(Color c) {
  auto q = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  // Exactly enough for '#', six digits and the closing zero; the clamp in q keeps each channel at
  // two digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", q(c.r), q(c.g), q(c.b));
  return buf;
}

// --- Swatch ---

ColorSwatch::ColorSwatch(std::string name, Color c, float side)
    : Button(std::move(name)), color_(c), side_(side) {}

void ColorSwatch::draw(DrawContext& ctx) {
  Rect r = local_rect();
  ctx.renderer.fill_rect(r, color_.with_alpha(1) * ctx.modulate);
  // The highlight is drawn 2 units outside the swatch, so the colour stays fully visible; a swatch
  // 4 wide or less gets it on its own edge.
  if (has_focus() || is_hovered())
    ctx.renderer.draw_rect_outline(r.size().x > 4 ? Rect{r.x - 2, r.y - 2, r.w + 4, r.h + 4} : r, gfx::Sides::all(2),
                                   Color::white() * ctx.modulate);
  else
    ctx.renderer.draw_rect_outline(r, gfx::Sides::all(1), Color(1, 1, 1, 0.25f) * ctx.modulate);
}

// --- Picker ---

ColorPickerPopup::ColorPickerPopup(ColorButton* owner, Color current, const std::vector<Color>& presets, float scale)
    : Popup("ColorPicker"), owner_(owner) {
  panel_ = make_child<Panel>("PickerPanel");
  panel_->set_theme_type("ColorPicker");
  panel_->set_custom_minimum_size({DESIGN_WIDTH, DESIGN_HEIGHT});
  panel_->set_size({DESIGN_WIDTH, DESIGN_HEIGHT});
  panel_->set_scale(scale);
  set_content(panel_);

  auto* col = panel_->make_child<VBox>("Column");
  col->set_separation(8);
  auto* top = col->make_child<HBox>("Current");
  top->set_separation(6);
  auto* preview = top->make_child<ColorSwatch>("Preview", current, 28);
  preview->set_focus_mode(FocusMode::NONE);
  preview->set_pointer_filter(PointerFilter::IGNORE);
  hex_ = top->make_child<TextField>("Hex");
  hex_->set_font_size(13);
  hex_->set_max_length(7);
  hex_->set_text(to_hex_color(current));
  hex_->set_size_flags_h(SIZE_FILL | SIZE_EXPAND);
  hex_->set_theme_type("ColorPickerHex");
  hex_->text_submitted.subscribe(this, [this](const std::string& t) {
    if (auto c = parse_hex_color(t))
      pick(*c);
    else
      hex_->set_error(true);  // not a colour: say so, keep the popup
  });
  hex_->text_changed.subscribe(this, [this](const std::string&) { hex_->set_error(false); });

  const float gap = 4;
  const float inner_w = DESIGN_WIDTH - 16;
  // Six swatches and five gaps must fit the inner width: (159 - 20) / 6 is 23.17, rounded down to
  // 23.
  const float side = std::floor((inner_w - gap * (kColumns - 1)) / kColumns);
  auto* grid = col->make_child<VBox>("Presets");
  grid->set_separation(gap);
  HBox* row = nullptr;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // Index 0 opens the first row, so row is set before its first use. The 18 default presets make
    // three rows, and an empty list makes none.
    if (i % kColumns == 0) {
      row = grid->make_child<HBox>("Row" + std::to_string(i / kColumns));
      row->set_separation(gap);
    }
    auto* sw = row->make_child<ColorSwatch>("Swatch" + std::to_string(i), presets[i], side);
    sw->set_size_flags_h(0);
    Color c = presets[i];
    sw->pressed.subscribe(this, [this, c] { pick(c); });
    swatches_.push_back(sw);
  }
}

// Copies the owner out of the popup before closing it, so no member is read after close(). If the
// button is gone, the popup closes and the colour is dropped.
void ColorPickerPopup::pick(Color c) {
  ColorButton* b = owner_.get();
  close();
  if (b) b->take(c);
}

// --- Button ---

std::vector<Color> ColorButton::default_presets() {
  static const std::uint32_t pico[16] = {0x000000, 0x1D2B53, 0x7E2553, 0x008751, 0xAB5236, 0x5F574F,
                                         0xC2C3C7, 0xFFF1E8, 0xFF004D, 0xFFA300, 0xFFEC27, 0x00E436,
                                         0x29ADFF, 0x83769C, 0xFF77A8, 0xFFCCAA};
  std::vector<Color> out;
  for (std::uint32_t v : pico) out.push_back(Color::hex(v));
  out.push_back(Color::hex(0x202020));
  out.push_back(Color::hex(0x404040));
  return out;
}

ColorButton::ColorButton(std::string name, Color c)
    : PopupButton(std::move(name)), color_(c), presets_(default_presets()) {}

std::unique_ptr<Popup> ColorButton::make_popup() {
  return std::make_unique<ColorPickerPopup>(this, color_, presets_, picker_scale_);
}

void ColorButton::popup_opened(Popup& popup) {
  // The cast holds because make_popup() builds this very type; a change there must be matched
  // here.
  auto& picker = static_cast<ColorPickerPopup&>(popup);
  SceneTree* t = tree();
  Rect g = global_rect();
  // The panel is scaled: place its scaled rectangle.
  Panel* panel = picker.panel();
  Vec2 view = t->viewport_size();
  Vec2 s = panel->size() * picker_scale_;
  float x = std::clamp(g.x, 0.0f, std::max(0.0f, view.x - s.x));
  float y = g.y + g.h + 2;
  // Below the button is preferred, then above, then pushed up from the bottom edge. With a view
  // 400 high, a panel of 245 and a button at y 300 with height 20, below would end at 567, so the
  // panel goes to 300 - 2 - 245 = 53.
  if (y + s.y > view.y && g.y - 2 - s.y >= 0) y = g.y - 2 - s.y;
  if (y + s.y > view.y) y = std::max(0.0f, view.y - s.y);
  panel->set_position({x, y});
  ColorSwatch* first = nullptr;
  // Focus starts on the swatch that matches the current colour, else on the first one, and on the
  // hex field when there are no swatches.
  for (ColorSwatch* sw : picker.swatches()) {
    if (!first) first = sw;
    if (same_rgb(sw->color(), color_)) {
      first = sw;
      break;
    }
  }
  picker.set_default_focus(first ? static_cast<Control*>(first) : picker.hex_field());
  picker.default_focus()->grab_focus();
}

void ColorButton::take(Color c) {
  color_ = c.with_alpha(1);
  color_changed.emit(color_);
}

// Leaves room for a colour area twice as wide as it is high: font size 10 asks for at least 24 by
// 12 inside the margins.
Vec2 ColorButton::content_minimum_size() const {
  Vec2 m = Button::content_minimum_size();
  const StyleBox& b = style().normal;
  float h = float(font_size()) * 1.2f;
  return {std::max(m.x, b.margin_size().x + h * 2), std::max(m.y, b.margin_size().y + h)};
}

void ColorButton::draw(DrawContext& ctx) {
  draw_box(ctx);
  Rect content = state_box().content_rect(local_rect());
  if (!text().empty()) {
    // With a text, the colour takes the right end, at most half the width. Content of 100 by 20
    // gives 40 to the colour, 6 to the gap and 54 to the text.
    float sw = std::min(content.h * 2, content.w / 2);
    draw_text_and_icon(ctx, {content.x, content.y, content.w - sw - 6, content.h});
    content = {content.x + content.w - sw, content.y, sw, content.h};
  }
  ctx.renderer.fill_rect(content, color_.with_alpha(1) * ctx.modulate);
  ctx.renderer.draw_rect_outline(content, gfx::Sides::all(1), Color(1, 1, 1, 0.4f) * ctx.modulate);
}

}  // namespace platform::ui
