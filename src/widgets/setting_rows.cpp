/*
 * Builds the three kinds of setting row and carries values between their controls and the settings
 * store. A control's change signal leads to store() and then to the row's own changed signal,
 * while load() goes the other way through the silent setters. Captions and step buttons act
 * through the control, so their changes take that same path. Layout is separate: apply_ui_scale()
 * can run again at any time with a new font size and factor.
 */
#include "widgets/setting_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace widgets {

namespace ui = platform::ui;
using runtime::PicoBootManager;
using runtime::SettingValue;

namespace {

// Gap between the parts of a row at scale 1.
constexpr float kGap = 4;
// Slots of the controls at scale 1 (width × at least this height), as the menu's layout asks.
constexpr float kSwitchSlotWidth = 70;
constexpr float kSelectorSlotWidth = 120;
constexpr float kSlotMinHeight = 30;
constexpr float kSelectorScale = 0.6f;

// An empty name becomes base plus suffix: "ButtonHaptic" with "Row" gives "ButtonHapticRow".
std::string or_default(const std::string& name, const std::string& base, const char* suffix) {
  return name.empty() ? base + suffix : name;
}

ui::Button* make_caption(ui::Node* parent, const std::string& name, const std::string& text) {
  auto* b = parent->make_child<ui::Button>(name, text);
  b->set_theme_type("SettingCaption");
  b->set_content_align(ui::HAlign::LEFT);
  b->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  return b;
}

// Sizes a control's slot: `width` × the larger of the slot height and the control's own height,
// both times k.
void size_slot(ui::ScaledSlot* slot, float width, float k) {
  // For example, at k = 1.5 a switch slot is 105 wide and 45 high while its content is at most 30
  // high; content 40 high makes it 60. An empty slot counts as height 0 and gets the minimum.
  const float natural = slot->content() ? slot->content()->minimum_size().y : 0.0f;
  slot->set_custom_minimum_size({std::round(width * k), std::round(std::max(kSlotMinHeight, natural) * k)});
}

}  // namespace

// --- Common ---

SettingRow::SettingRow(std::string name, bool vertical, std::optional<StoredSetting> setting)
    : BoxContainer(std::move(name), vertical), setting_(std::move(setting)) {
  set_separation(kGap);
}

void SettingRow::store(const SettingValue& value) const {
  if (setting_) PicoBootManager::set_setting(setting_->section, setting_->key, value);
}

SettingValue SettingRow::read_stored() const {
  // The null value keeps callers from touching the store for an unbound row; they test is_stored()
  // first, since null means no setting rather than "off" or zero.
  if (!setting_) return SettingValue();
  return PicoBootManager::get_setting(setting_->section, setting_->key);
}

// Sets one side of each control, so calls can be chained: pairing (minus, slider) and then
// (slider, plus) leaves both of the slider's links in place.
void SettingRow::pair_neighbours(ui::Control* left, ui::Control* right) {
  left->set_focus_neighbour(ui::Side::RIGHT, right);
  right->set_focus_neighbour(ui::Side::LEFT, left);
}

// --- Switch ---

SwitchRow::SwitchRow(Params params)
    : SettingRow(or_default(params.row_name, params.caption_name, "Row"), false, params.setting), params_(std::move(params)) {
  set_alignment(Align::BEGIN);
  caption_ = make_caption(this, params_.caption_name, params_.caption);
  slot_ = make_child<ui::ScaledSlot>("Slot");
  switch_ = slot_->make_child<ui::Switch>(params_.switch_name);
  switch_->set_size_flags_h(ui::SIZE_SHRINK_END);
  switch_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  pair_neighbours(caption_, switch_);
  caption_->pressed.subscribe(this, [this] {
    if (!switch_->is_disabled()) switch_->press();
  });
  switch_->toggled.subscribe(this, [this](bool on) {
    // Stored before it is announced, so a listener that reads the settings store already finds the
    // new value.
    store(on ? params_.on_value : params_.off_value);
    changed.emit(on);
  });
}

void SwitchRow::set_on(bool on) { switch_->set_pressed(on); }

bool SwitchRow::load() {
  // Compares with the on value instead of converting to bool, because on and off may be names. A
  // row without a key shows off.
  const bool on = is_stored() && read_stored() == params_.on_value;
  set_on_no_signal(on);
  return on;
}

void SwitchRow::apply_ui_scale(int font_size, float k) {
  set_separation(std::round(kGap * k));
  caption_->set_font_size(font_size);
  slot_->set_content_scale(k);
  size_slot(slot_, kSwitchSlotWidth, k);
}

// --- Selector ---

SelectorRow::SelectorRow(Params params)
    : SettingRow(or_default(params.row_name, params.caption_name, "Row"), false, params.setting), params_(std::move(params)) {
  caption_ = make_caption(this, params_.caption_name, params_.caption);
  slot_ = make_child<ui::ScaledSlot>("Slot");
  selector_ = slot_->make_child<ui::Selector>(params_.selector_name);
  selector_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  for (const std::string& item : params_.items) selector_->add_item(item);
  pair_neighbours(caption_, selector_);
  caption_->pressed.subscribe(this, [this] { choose_next(); });
  selector_->item_selected.subscribe(this, [this](int index) {
    // The signal carries a position, but the id is what gets stored, so a stored choice survives
    // reordering as long as the ids stay with their items.
    const int id = selector_->item_id(index);
    store(id);
    changed.emit(id);
  });
}

void SelectorRow::choose_next() {
  const int n = selector_->item_count();
  // Without items there is nothing to choose, and the modulo below would divide by zero.
  if (n == 0) return;
  // With three items, index 2 goes to (2 + 1) % 3 = 0; with no selection (negative index) the
  // first item is chosen.
  choose(selector_->selected() < 0 ? 0 : (selector_->selected() + 1) % n);
}

int SelectorRow::load() {
  int index = -1;
  if (is_stored())
    if (const SettingValue v = read_stored(); v.is<std::int64_t>()) index = selector_->index_of_id(int(v.as_int()));
  // Covers a row without a key, a stored value that is not an integer and an id no item has. The
  // fallback is displayed without being written, so the store keeps its old value. An empty
  // selector gets -1.
  if (index < 0) index = selector_->item_count() > 0 ? 0 : -1;
  select_no_signal(index);
  return index;
}

void SelectorRow::apply_ui_scale(int font_size, float k) {
  set_separation(std::round(kGap * k));
  caption_->set_font_size(font_size);
  selector_->set_font_size(std::max(1, int(float(font_size) * 0.5f)));
  // The selector is drawn smaller than the row's scale, while its slot is still sized with the
  // full k, so the two factors differ on purpose: at k = 2 the content scale is 1.2 and the slot
  // is 240 wide.
  slot_->set_content_scale(kSelectorScale * k);
  size_slot(slot_, kSelectorSlotWidth, k);
}

// --- Slider ---

double ValueMapping::to_stored(double shown) const {
  // With factor 180 and offset 1, a shown 1.5 is stored as 90; to_shown() turns 90 back into 1.5.
  // The factor must not be zero, since to_shown() divides by it.
  const double v = (shown - offset) * factor;
  // Keeps the stored number free of binary noise (0.4, not 0.40000000000000002).
  return std::fabs(v) < 1e6 ? std::round(v * 1e9) / 1e9 : v;
}

SliderRow::SliderRow(Params params)
    : SettingRow(or_default(params.row_name, params.slider_name, "Row"), true, params.setting), params_(std::move(params)) {
  auto* top = make_child<ui::HBox>("Top");
  caption_ = top->make_child<ui::Label>(or_default(params_.caption_name, params_.slider_name, "Caption"), params_.caption);
  caption_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  value_label_ = top->make_child<ui::Label>(params_.value_name);
  value_label_->set_theme_type("SettingValue");
  value_label_->set_align(ui::HAlign::RIGHT);

  auto* line = make_child<ui::HBox>("Line");
  // Children are laid out in the order they are made, so minus comes before the slot and plus
  // after it.
  if (params_.buttons) minus_ = line->make_child<ui::Button>(params_.minus_name, "-");
  slot_ = line->make_child<ui::ScaledSlot>("Slot");
  slot_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  slider_ = slot_->make_child<ui::Slider>(params_.slider_name);
  slider_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  slider_->set_range(params_.min, params_.max);
  slider_->set_step(params_.step);
  slider_->set_value_no_signal(params_.min);
  if (params_.buttons) {
    plus_ = line->make_child<ui::Button>(params_.plus_name, "+");
    pair_neighbours(minus_, slider_);
    pair_neighbours(slider_, plus_);
    minus_->pressed.subscribe(this, [this] { nudge(-1); });
    plus_->pressed.subscribe(this, [this] { nudge(1); });
  }
  // Subscribed after the range, step and first value are set, so building the row cannot write to
  // the store.
  slider_->value_changed.subscribe(this, [this](double) {
    refresh_value_label();
    const double v = value();
    store(v);
    changed.emit(v);
  });
  refresh_value_label();
}

void SliderRow::set_value_no_signal(double stored) {
  slider_->set_value_no_signal(params_.mapping.to_shown(stored));
  refresh_value_label();
}

double SliderRow::load() {
  // The slider works in shown units, so the stored number is mapped on the way in. The return
  // value is read back from the slider and may differ from the stored number when that lies
  // outside the range or between steps.
  if (is_stored()) set_value_no_signal(read_stored().as_float(value()));
  return value();
}

void SliderRow::refresh_value_label() {
  char text[64];
  // The format must consume exactly one double. Text beyond 63 characters is cut off, not written
  // past the buffer.
  std::snprintf(text, sizeof text, params_.format.c_str(), slider_->value());
  value_label_->set_text(text);
}

void SliderRow::apply_ui_scale(int font_size, float k) {
  set_separation(std::round(kGap * k));
  caption_->set_font_size(font_size);
  // The max keeps a tiny font size from truncating to 0: int(1 × 0.85) is 0.
  value_label_->set_font_size(std::max(1, int(float(font_size) * 0.85f)));
  if (minus_) minus_->set_font_size(font_size);
  if (plus_) plus_->set_font_size(font_size);
  slot_->set_content_scale(k);
  // Width 0 sets no minimum of its own, because the slot expands to fill the line; the height
  // follows the scaled slider.
  slot_->set_custom_minimum_size({0, std::round(slider_->minimum_size().y * k)});
}

}  // namespace widgets
