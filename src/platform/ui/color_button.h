#pragma once
// A button showing a colour; pressing it opens a small picker popup (theme type "ColorPicker",
// box "panel") with preset swatches and a hexadecimal field (no alpha).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/popup_button.h"
#include "platform/ui/containers.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace platform::ui {

// "#RRGGBB", "RRGGBB", "#RGB" or "RGB" (any case, surrounding spaces allowed) → opaque colour.
std::optional<Color> parse_hex_color(std::string_view text);
// "#RRGGBB" of a colour (alpha left out).
std::string to_hex_color(Color c);

class ColorButton;

// One preset in the picker.
class ColorSwatch : public Button {
 public:
  ColorSwatch(std::string name, Color c, float side);
  Color color() const { return color_; }

 protected:
  std::string_view default_theme_type() const override { return "ColorSwatch"; }
  void draw(DrawContext& ctx) override;
  Vec2 content_minimum_size() const override { return {side_, side_}; }

 private:
  Color color_;
  float side_;
};

class ColorPickerPopup : public Popup {
 public:
  // Size of the picker's panel before scaling.
  static constexpr float DESIGN_WIDTH = 175;
  static constexpr float DESIGN_HEIGHT = 245;

  ColorPickerPopup(ColorButton* owner, Color current, const std::vector<Color>& presets, float scale);
  Panel* panel() const { return panel_; }
  TextField* hex_field() const { return hex_; }
  const std::vector<ColorSwatch*>& swatches() const { return swatches_; }
  // Picks a colour: the button takes it (color_changed) and the popup closes.
  void pick(Color c);

 private:
  NodeRef<ColorButton> owner_;
  Panel* panel_;
  TextField* hex_;
  std::vector<ColorSwatch*> swatches_;
};

class ColorButton : public PopupButton {
 public:
  explicit ColorButton(std::string name = {}, Color c = Color::black());

  Color color() const { return color_; }
  // Without a signal.
  void set_color(Color c) {
    color_ = c;
    mark_changed();
  }
  void set_presets(std::vector<Color> presets) {
    presets_ = std::move(presets);
    mark_changed();
  }
  const std::vector<Color>& presets() const { return presets_; }
  // Scale of the picker popup (its design size is 175 × 245).
  void set_picker_scale(float s) { picker_scale_ = s; }

  void open_picker() { open_popup(); }
  void close_picker() { close_popup(); }
  bool is_picker_open() const { return is_popup_open(); }
  ColorPickerPopup* picker() const { return static_cast<ColorPickerPopup*>(popup_window()); }

  // A colour was picked (also when it equals the current one).
  Signal<Color> color_changed;

  // The PICO-8 palette plus a few greys.
  static std::vector<Color> default_presets();

 protected:
  std::string_view default_theme_type() const override { return "ColorButton"; }
  std::unique_ptr<Popup> make_popup() override;
  void popup_opened(Popup& popup) override;
  void draw(DrawContext& ctx) override;
  Vec2 content_minimum_size() const override;

 private:
  friend class ColorPickerPopup;
  void take(Color c);

  Color color_;
  std::vector<Color> presets_;
  float picker_scale_ = 1.0f;
};

}  // namespace platform::ui
