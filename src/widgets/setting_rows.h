#pragma once
// Rows of a settings screen, each bound to a key of the settings store: a switch row (caption
// button + switch), a selector row (caption button + selector) and a slider row (caption,
// slider, minus and plus buttons, value label).
//
// What the user changes (the control itself, the caption, minus/plus) is written at once
// through the settings store, unless the row has no key ("not stored"), and then announced by
// `changed` with the value as stored. The *_no_signal setters and load() only show a value: they
// write nothing and announce nothing, for screens that load their settings.
//
// Within a row the caption and its control are each other's left and right focus neighbours
// (and a slider row chains minus, slider and plus). apply_ui_scale() sizes a row for a font
// size and a scale factor, as the options menu's layout pass asks.
//
// Look: captions are buttons of the variation "SettingCaption", a slider's value a label of the
// variation "SettingValue".
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/scaled_slot.h"
#include "platform/ui/selector.h"
#include "platform/ui/slider.h"
#include "runtime/pico_boot_manager.h"

namespace widgets {

// Where a row keeps its value.
struct StoredSetting {
  std::string section = "settings";
  std::string key;
};
// The key in the "settings" section.
inline StoredSetting stored(std::string key) { return StoredSetting{"settings", std::move(key)}; }

// The common part of the rows: the key and the writing.
class SettingRow : public platform::ui::BoxContainer {
 public:
  const std::optional<StoredSetting>& setting() const { return setting_; }
  bool is_stored() const { return setting_.has_value(); }

  // Sizes for the font size `font_size` (captions and buttons) and the scale factor `k`.
  virtual void apply_ui_scale(int font_size, float k) = 0;

 protected:
  SettingRow(std::string name, bool vertical, std::optional<StoredSetting> setting);
  // Writes `value` under the row's key; nothing for a row that is not stored.
  void store(const runtime::SettingValue& value) const;
  // The stored value, or the key table's default (null for a row that is not stored).
  runtime::SettingValue read_stored() const;
  static void pair_neighbours(platform::ui::Control* left, platform::ui::Control* right);

 private:
  std::optional<StoredSetting> setting_;
};

// Pressing the caption flips the switch, except while the switch is disabled.
class SwitchRow : public SettingRow {
 public:
  struct Params {
    std::string caption_name{};  // "ButtonHaptic"
    std::string switch_name{};   // "ToggleHaptic"
    std::string caption{};
    std::optional<StoredSetting> setting{};  // none: not stored
    // What is stored for on and off (an audio backend stores a name, most switches a bool).
    runtime::SettingValue on_value = true;
    runtime::SettingValue off_value = false;
    std::string row_name{};  // empty: the caption's name followed by "Row"
  };
  explicit SwitchRow(Params params);

  platform::ui::Button* caption() const { return caption_; }
  platform::ui::Switch* control() const { return switch_; }

  bool is_on() const { return switch_->is_on(); }
  // As the user does: stores and announces when the state changes.
  void set_on(bool on);
  void set_on_no_signal(bool on) { switch_->set_pressed_no_signal(on); }
  // Shows the stored state (a value other than the on value reads as off); returns it.
  bool load();

  // A disabled switch cannot be changed, neither directly nor by its caption (which stays
  // pressable unless disabled too).
  void set_disabled(bool disabled) { switch_->set_disabled(disabled); }
  bool is_disabled() const { return switch_->is_disabled(); }
  void set_tooltip(std::string text) { switch_->set_tooltip(std::move(text)); }
  void set_caption_text(std::string text) { caption_->set_text(std::move(text)); }

  void apply_ui_scale(int font_size, float k) override;

  // The new state.
  platform::ui::Signal<bool> changed;

 private:
  Params params_;
  platform::ui::Button* caption_;
  platform::ui::ScaledSlot* slot_;
  platform::ui::Switch* switch_;
};

// Pressing the caption chooses the next item, wrapping to the first. The stored value is the
// chosen item's id (its index unless the item was added with an id).
class SelectorRow : public SettingRow {
 public:
  struct Params {
    std::string caption_name{};   // "ButtonOrientation"
    std::string selector_name{};  // "OptionOrientation"
    std::string caption{};
    std::vector<std::string> items{};
    std::optional<StoredSetting> setting{};
    std::string row_name{};
  };
  explicit SelectorRow(Params params);

  platform::ui::Button* caption() const { return caption_; }
  platform::ui::Selector* control() const { return selector_; }

  int selected() const { return selector_->selected(); }
  // As the user does (also when it is chosen already): stores and announces.
  void choose(int index) { selector_->choose(index); }
  // What the caption does.
  void choose_next();
  void select_no_signal(int index) { selector_->select(index); }
  // Shows the item whose id is stored (the first when none has it); returns the index shown.
  int load();

  void apply_ui_scale(int font_size, float k) override;

  // The chosen item's id.
  platform::ui::Signal<int> changed;

 private:
  Params params_;
  platform::ui::Button* caption_;
  platform::ui::ScaledSlot* slot_;
  platform::ui::Selector* selector_;
};

// How a slider's shown value relates to the stored one: stored = (shown - offset) × factor.
// A trackpad sensitivity shown at twice its value is {0.5, 0}; a hue in degrees shown as 0..2
// is {180, 1}.
struct ValueMapping {
  double factor = 1;
  double offset = 0;
  double to_stored(double shown) const;
  double to_shown(double stored) const { return stored / factor + offset; }
};

// Minus and plus move the slider one step within its range; the value label shows the slider's
// value through a printf format.
class SliderRow : public SettingRow {
 public:
  struct Params {
    std::string slider_name{};   // "SliderSaturation"
    std::string minus_name{};   // "ButtonSaturationMinus"
    std::string plus_name{};    // "ButtonSaturationPlus"
    std::string value_name{};   // "LabelSaturationValue"
    std::string caption_name{};  // empty: the slider's name followed by "Caption"
    std::string caption{};
    std::optional<StoredSetting> setting{};
    // Range and step of the shown value.
    double min = 0;
    double max = 1;
    double step = 0.01;
    ValueMapping mapping{};
    std::string format = "%.2f";  // of the shown value, one double conversion
    bool buttons = true;          // false: no minus and plus
    std::string row_name{};       // empty: the slider's name followed by "Row"
  };
  explicit SliderRow(Params params);

  platform::ui::Label* caption() const { return caption_; }
  platform::ui::Slider* control() const { return slider_; }
  // Null for a row without buttons.
  platform::ui::Button* minus() const { return minus_; }
  platform::ui::Button* plus() const { return plus_; }
  platform::ui::Label* value_label() const { return value_label_; }

  // The value as stored, and as the slider shows it.
  double value() const { return params_.mapping.to_stored(slider_->value()); }
  double shown_value() const { return slider_->value(); }
  // As the user does (stored value, clamped and snapped in the shown range).
  void set_value(double stored) { slider_->set_value(params_.mapping.to_shown(stored)); }
  void set_value_no_signal(double stored);
  // Moves by whole steps (what minus and plus do).
  void nudge(int steps) { slider_->nudge(steps); }
  // Shows the stored value; returns it.
  double load();

  void apply_ui_scale(int font_size, float k) override;

  // The new value as stored.
  platform::ui::Signal<double> changed;

 private:
  void refresh_value_label();

  Params params_;
  platform::ui::Label* caption_;
  platform::ui::Label* value_label_;
  platform::ui::Button* minus_ = nullptr;
  platform::ui::Button* plus_ = nullptr;
  platform::ui::ScaledSlot* slot_;
  platform::ui::Slider* slider_;
};

}  // namespace widgets
