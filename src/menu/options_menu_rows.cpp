// The options menu's screen description: the panel, its header, the five sections and their rows.
#include <cmath>
#include <utility>

#include "display/display_state.h"
#include "input/kb_toggler.h"
#include "input/physkb/physkb.h"
#include "input/key_events.h"
#include "menu/options_menu.h"
#include "platform/android/bridge.h"
#include "platform/net/url_open.h"
#include "platform/ui/image.h"
#include "platform/ui/scene_tree.h"
#include "runtime/update_check.h"
#include "runtime/video_streamer.h"
#include "widgets/packaged_icon.h"

namespace menu {

namespace ui = platform::ui;
using runtime::PicoVideoStreamer;
using widgets::stored;

namespace {
// The sections' state marks: a small down-pointing triangle open, a right-pointing one closed.
constexpr const char* kOpenMark = "\U0001F53D ";
// The trailing space belongs to the mark and keeps it apart from the title. U+FE0F after the
// triangle asks for the emoji form of the glyph, so both marks are drawn in the same style.
constexpr const char* kClosedMark = "\u25B6\uFE0F ";
}  // namespace

// Builds the row in place from its constructor arguments and registers it with the menu. The
// template is defined in this source file, so the rows have to be added from here too.
template <class Row, class... A>
Row* OptionsMenu::add_row(ui::VBox* body, A&&... args) {
  // Ownership goes to the section body. The pointers in rows_ and in the menu's members are plain
  // borrowed ones and are valid for as long as the body keeps the row.
  auto* row = body->add_child(std::make_unique<Row>(std::forward<A>(args)...));
  rows_.push_back(row);
  return row;
}

// Entries that run an action instead of holding a value are made here. The button belongs to
// parent; buttons_ holds a borrowed pointer in creation order. Callers that need another width
// override the size flags afterwards, as the Clear button does.
ui::Button* OptionsMenu::add_button(ui::Node* parent, const std::string& name, const std::string& text) {
  auto* b = parent->make_child<ui::Button>(name, text);
  b->set_theme_type("SettingCaption");
  b->set_content_align(ui::HAlign::LEFT);
  b->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  buttons_.push_back(b);
  return b;
}

// Needs content_, so build() has to create the scrolling column first. Header and body come with
// the section and are renamed here, which gives each section distinct node names. The caller fills
// the body that the returned section exposes.
ui::CollapsibleSection* OptionsMenu::add_section(const std::string& name, const std::string& header_name,
                                                const std::string& body_name, const std::string& title) {
  auto* s = content_->make_child<ui::CollapsibleSection>(name, title, true);
  s->set_marks(kOpenMark, kClosedMark);
  s->header()->set_name(header_name);
  s->body()->set_name(body_name);
  s->body()->set_separation(6);
  sections_.push_back(s);
  return s;
}

// Creates the whole node tree from the outside in, because each step hangs its nodes on a member
// set just before. Nothing checks for an earlier run: a second call would add a second set of
// nodes and point the members at it.
void OptionsMenu::build() {
  edge_ = make_child<ui::Control>("EdgeStrip");
  // The strip is there for its area on the screen; it must not take presses meant for whatever
  // lies beneath it.
  edge_->set_pointer_filter(ui::PointerFilter::IGNORE);

  frame_ = make_child<ui::Panel>("Frame");
  frame_->set_theme_type("MenuPanel");
  panel_ = frame_->make_child<ui::ScrollContainer>("SlidePanel");
  panel_->set_scroll_enabled(false, true);
  panel_->set_follow_focus(true);
  auto* margin = panel_->make_child<ui::MarginContainer>("Margin", 10);
  content_ = margin->make_child<ui::VBox>("Content");
  content_->set_separation(8);

  auto* header = content_->make_child<ui::HBox>("Header");
  header->set_separation(8);
  auto* icon = header->make_child<ui::TextureImage>("Icon");
  icon->set_texture(widgets::packaged_icon(PicoVideoStreamer::SETTINGS_ICON));
  icon->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_CENTERED);
  title_ = header->make_child<ui::Label>("Title", "Options");

  // The order of these five calls is the order of the sections on screen, and also the order of
  // entries in sections_, rows_ and buttons_. Moving a call changes all of them together.
  build_display(add_section("Display", "BtnDisplayToggle", "ContainerDisplay", "Display")->body());
  build_controls(add_section("Controls", "BtnControlsToggle", "ContainerControls", "Controls")->body());
  build_audio(add_section("Audio", "BtnAudioToggle", "ContainerAudio", "Audio")->body());
  build_offline(add_section("Offline", "BtnOfflineToggle", "ContainerOffline", "Offline")->body());
  build_tools(add_section("Tools", "BtnToolsToggle", "ContainerTools", "Tools")->body());

  const std::string version = runtime::UpdateCheck::app_version();
  // An app version of "1.4.2" is shown as "v1.4.2"; when no version is known the label falls back
  // to "v1.0" instead of a bare "v".
  version_ = content_->make_child<ui::Label>("VersionLabel", version.empty() ? "v1.0" : "v" + version);
  version_->set_theme_type("DimLabel");
}

// Each row gets its node names, caption and, through stored(), the key of its setting; the changed
// handler then applies the value to the running app. Rows given std::nullopt have no key, so the
// row has nothing to load or save by itself.
void OptionsMenu::build_display(ui::VBox* body) {
  integer_scaling_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonIntegerScaling", "ToggleIntegerScaling", "Integer scaling", stored("integer_scaling_enabled")});
  // The new value is set before the display is marked dirty, so whatever reacts to the mark finds
  // the new value already in place.
  integer_scaling_->changed.subscribe(this, [](bool on) {
    PicoVideoStreamer::set_integer_scaling_enabled(on);
    display::DisplayState::mark_dirty();
  });

  bezel_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{"ButtonBezel", "ToggleBezel", "Bezel",
                                                                        stored("bezel_enabled")});
  bezel_->changed.subscribe(this, [](bool on) { PicoVideoStreamer::set_bezel_enabled(on); });

  auto* bg_row = body->make_child<ui::HBox>("BgColorRow");
  bg_row->set_separation(4);
  // Styled like the result of add_button but made directly, so this function does not enter it in
  // buttons_.
  bg_caption_ = bg_row->make_child<ui::Button>("ButtonBgColor", "Background colour");
  bg_caption_->set_theme_type("SettingCaption");
  bg_caption_->set_content_align(ui::HAlign::LEFT);
  bg_caption_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  bg_color_ = bg_row->make_child<ui::ColorButton>("ColorPickerBG");
  bg_color_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  // A focus link works in one direction, so the pair needs both calls to let the player move to
  // the colour button and back.
  bg_caption_->set_focus_neighbour(ui::Side::RIGHT, bg_color_);
  bg_color_->set_focus_neighbour(ui::Side::LEFT, bg_caption_);
  // The picker opens centred on the screen, and the menu gives way to it.
  bg_caption_->pressed.subscribe(this, [this] { bg_color_->open_picker(); });
  // Listening on the colour button covers the caption as well, since the caption opens the picker
  // through that same button. The is_open test skips the closing when the menu is already shut.
  bg_color_->about_to_open.subscribe(this, [this] {
    if (is_open) close_menu();
  });
  bg_color_->opened.subscribe(this, [this](ui::Popup&) {
    ui::ColorPickerPopup* picker = bg_color_->picker();
    ui::SceneTree* t = tree();
    if (!picker || !t) return;
    ui::Control* p = picker->panel();
    // The size is multiplied by the scale to get the area really covered on screen. The x scale
    // serves for both axes, which relies on the panel being scaled evenly.
    const platform::Vec2 V = t->viewport_size(), s = p->size() * p->scale().x;
    // With a 1080x1920 viewport and a 400x600 panel at scale 2, the panel covers 800x1200 and
    // lands at (140, 360). floor keeps it on whole pixels. A panel wider than the viewport gets a
    // negative x and sticks out equally on both sides.
    p->set_position({std::floor((V.x - s.x) / 2), std::floor((V.y - s.y) / 2)});
  });
  // The hook is optional and is tested before the call; the colour is saved either way, with its
  // alpha.
  bg_color_->color_changed.subscribe(this, [this](platform::Color c) {
    if (hooks_.set_clear_color) hooks_.set_clear_color(c);
    runtime::PicoBootManager::set_setting("settings", "bg_color", platform::settings::Color{c.r, c.g, c.b, c.a});
  });

  // The chosen number goes straight on as the mode, so the order of the names is the numbering.
  // Reordering them would change the meaning of values already stored.
  orientation_ = add_row<widgets::SelectorRow>(body, widgets::SelectorRow::Params{
      "ButtonOrientation", "OptionOrientation", "Orientation",
      {"Auto", "Landscape", "Landscape (flipped)", "Portrait", "Portrait (flipped)"}, stored("orientation_mode")});
  orientation_->changed.subscribe(this, [](int mode) { PicoVideoStreamer::set_orientation_mode(mode); });

  // As with the orientation, position in this list is the shader type: counting from zero, "None"
  // is 0 and "CRT (fast)" is 7. A new effect belongs at the end.
  shader_ = add_row<widgets::SelectorRow>(
      body, widgets::SelectorRow::Params{"ButtonShaderSelect", "ShaderSelect", "Screen effect",
                                         {"None", "Retro pixels", "Retro pixels II", "LCD 3x", "LCD (GBC)",
                                          "LCD ghosting", "Dot matrix", "CRT (fast)", "CRT (Hyllian)",
                                          "CRT (aperture)", "CRT (one tap)"},
                                         stored("shader_type")});
  shader_->changed.subscribe(this, [](int type) { PicoVideoStreamer::set_shader_type(type); });

  reposition_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonCustomizeLayout", "ToggleReposition", "Customize layout", std::nullopt});
  reposition_->changed.subscribe(this, [](bool on) { PicoVideoStreamer::set_display_drag_enabled(on); });

  theme_ = add_row<widgets::SelectorRow>(body, widgets::SelectorRow::Params{"ButtonTheme", "ThemeSelect", "Theme",
                                                                            {"Default"}, std::nullopt});
  theme_->changed.subscribe(this, [this](int index) { on_theme_chosen(index); });

  // Fills in what the effect sliders share. The step of 0.05 gives 40 steps over a range of 0 to 2
  // and 20 over 0 to 1. Anything not set here keeps the default of SliderRow::Params.
  auto slider = [](const char* slider, const char* minus, const char* plus, const char* value, const char* caption,
                   const char* key, double min, double max) {
    widgets::SliderRow::Params p;
    p.slider_name = slider;
    p.minus_name = minus;
    p.plus_name = plus;
    p.value_name = value;
    p.caption = caption;
    p.setting = stored(key);
    p.min = min;
    p.max = max;
    p.step = 0.05;
    return p;
  };
  saturation_ = add_effect_slider(body,
                                  slider("SliderSaturation", "ButtonSaturationMinus", "ButtonSaturationPlus",
                                         "LabelSaturationValue", "Saturation", "saturation", 0, 2),
                                  [](double v) { PicoVideoStreamer::set_saturation(float(v)); });
  shader_opacity_ = add_effect_slider(body,
                                      slider("SliderShaderOpacity", "ButtonShaderOpacityMinus", "ButtonShaderOpacityPlus",
                                             "LabelShaderOpacityValue", "Effect strength", "shader_opacity", 0, 1),
                                      [](double v) { PicoVideoStreamer::set_shader_opacity(float(v)); });
  auto* buttons_header = body->make_child<ui::Label>("LabelButtonsHeader", "Buttons");
  buttons_header->set_theme_type("DimLabel");
  // The hue slider shows 0..2 for -180..180 degrees.
  auto hue = slider("SliderButtonHue", "ButtonHueMinus", "ButtonHuePlus", "LabelButtonHueValue", "Hue", "button_hue", 0, 2);
  // Factor first, then the slider position that stands for zero: position 1.25 means (1.25 - 1) *
  // 180 = 45 degrees, and one step of 0.05 is 9 degrees. It has to be set before the parameters
  // are moved into the row.
  hue.mapping = {180, 1};
  button_hue_ = add_effect_slider(body, std::move(hue), [](double v) { PicoVideoStreamer::set_button_hue(float(v)); });
  button_saturation_ = add_effect_slider(body,
                                         slider("SliderButtonSat", "ButtonSatMinus", "ButtonSatPlus", "LabelButtonSatValue",
                                                "Colour", "button_saturation", 0, 2),
                                         [](double v) { PicoVideoStreamer::set_button_saturation(float(v)); });
  button_lightness_ = add_effect_slider(body,
                                        slider("SliderButtonLight", "ButtonLightMinus", "ButtonLightPlus",
                                               "LabelButtonLightValue", "Lightness", "button_lightness", 0, 2),
                                        [](double v) { PicoVideoStreamer::set_button_lightness(float(v)); });
}

// Adds a slider whose effect is applied while it moves, and keeps the menu in focus mode for that
// row during the adjustment. Every way in has its way out: drag start with drag end, button down
// with button up.
widgets::SliderRow* OptionsMenu::add_effect_slider(ui::VBox* body, widgets::SliderRow::Params params,
                                                  std::function<void(double)> apply) {
  auto* row = add_row<widgets::SliderRow>(body, std::move(params));
  row->changed.subscribe(this, [apply = std::move(apply)](double v) { apply(v); });
  row->control()->drag_started.subscribe(this, [this, row] { enter_focus_mode(row); });
  row->control()->drag_ended.subscribe(this, [this](bool) { leave_focus_mode(); });
  // A row can be built without its minus and plus buttons, so either pointer may be null. Down and
  // up are used instead of pressed so that focus mode lasts as long as the button is held.
  for (ui::Button* b : {row->minus(), row->plus()}) {
    if (!b) continue;
    b->button_down.subscribe(this, [this, row] { enter_focus_mode(row); });
    b->button_up.subscribe(this, [this] { leave_focus_mode(); });
  }
  return row;
}

void OptionsMenu::build_controls(ui::VBox* body) {
  full_keyboard_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonKeyboard", "ToggleKeyboard", "Full keyboard", std::nullopt});
  full_keyboard_->changed.subscribe(this, [](bool on) {
    input::KBMan::set_full_keyboard_enabled(on);
    display::DisplayState::mark_dirty();
  });

  haptic_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{"ButtonHaptic", "ToggleHaptic", "Vibration",
                                                                         stored("haptic_enabled")});
  haptic_->changed.subscribe(this, [](bool on) { input::set_haptic_enabled(on); });

  swap_zx_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonSwapZX", "ToggleSwapZX", "Swap confirm and cancel", stored("swap_zx_enabled")});
  swap_zx_->changed.subscribe(this, [](bool on) { input::set_swap_zx_enabled(on); });

  show_controls_ = add_row<widgets::SelectorRow>(body, widgets::SelectorRow::Params{
      "ButtonShowControls", "OptionShowControls", "On-screen controls", {"Auto", "Always", "Never"},
      stored("controls_mode")});
  show_controls_->changed.subscribe(this, [](int mode) {
    PicoVideoStreamer::set_controls_mode(mode);
    display::DisplayState::mark_dirty();
  });

  swipe_menu_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonSwipeMenu", "ToggleSwipeMenu", "Swipe from the edge opens this menu", stored("swipe_menu_enabled")});
  swipe_menu_->changed.subscribe(this, [this](bool on) { swipe_menu_enabled = on; });

  // Off means mouse and on means trackpad; the starting caption names the off state.
  input_mode_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{"ButtonInputMode", "ToggleInputMode",
                                                                             "Input: Mouse", std::nullopt});
  input_mode_->changed.subscribe(this, [this](bool trackpad) { apply_input_mode(trackpad); });

  widgets::SliderRow::Params sens;
  sens.slider_name = "SliderSensitivity";
  sens.caption_name = "LabelSensitivity";
  sens.value_name = "LabelSensitivityValue";
  sens.caption = "Trackpad sensitivity";
  sens.setting = stored("trackpad_sensitivity");
  sens.min = 0.1;
  sens.max = 2.0;
  sens.step = 0.1;
  // Same form as the hue mapping, with no offset: the shown 0.1 to 2.0 stands for a setting of
  // 0.05 to 1.0.
  sens.mapping = {0.5, 0};
  sens.format = "%.1f";
  sens.buttons = false;
  sensitivity_ = add_row<widgets::SliderRow>(body, std::move(sens));
  sensitivity_->changed.subscribe(this, [](double s) { PicoVideoStreamer::set_trackpad_sensitivity(float(s)); });

  add_button(body, "ButtonConnectedControllers", "Connected controllers")
      ->pressed.subscribe(this, [this] { open_controllers_dialog(); });
  // The menu closes first, even when there is no keyboard engine to open the editor. The instance
  // is looked up at the press, not while the menu is being built.
  add_button(body, "ButtonKeyboardMapping", "Keyboard mapping")->pressed.subscribe(this, [this] {
    close_menu();
    if (input::PhysKb* engine = input::PhysKb::instance) engine->open_editor();
  });
}

void OptionsMenu::build_audio(ui::VBox* body) {
  // The last two strings are the stored texts for on and off, so this setting holds "stream" or
  // "sles" where other switches need no such pair. The caption starts with the off state.
  audio_backend_row_ = add_row<widgets::SwitchRow>(
      body, widgets::SwitchRow::Params{"ButtonAudioBackendLabel", "ToggleAudioBackend", "SLES (Standard)",
                                       stored("audio_backend"), "stream", "sles"});
  audio_backend_row_->changed.subscribe(this, [this](bool stream) { on_audio_backend(stream); });
}

void OptionsMenu::build_offline(ui::VBox* body) {
  auto* root_row = body->make_child<ui::HBox>("RootRow");
  root_row->set_separation(4);
  select_root_ = add_button(root_row, "ButtonSelectRoot", "Select root folder");
  clear_root_ = add_button(root_row, "ButtonClearRoot", "Clear");
  // Replaces the expanding width given by add_button, so the select button takes the rest of the
  // row.
  clear_root_->set_size_flags_h(ui::SIZE_SHRINK_END);
  select_root_->set_focus_neighbour(ui::Side::RIGHT, clear_root_);
  clear_root_->set_focus_neighbour(ui::Side::LEFT, select_root_);
  select_root_->pressed.subscribe(this, [this] { pick_root_folder(); });
  // The member is emptied first because it is also the value being saved; the label is refreshed
  // last.
  clear_root_->pressed.subscribe(this, [this] {
    custom_root_path.clear();
    runtime::PicoBootManager::set_setting("settings", "custom_root_path", custom_root_path);
    refresh_root_label();
  });
  root_label_ = body->make_child<ui::Label>("LabelRootPath", "");
  root_label_->set_wrap(true);

  favourites_ = add_button(body, "ButtonFavourites", "Favourites");
  favourites_->pressed.subscribe(this, [this] { open_editor("FavouritesEditor"); });
  add_button(body, "ButtonPlayStats", "Play statistics")->pressed.subscribe(this, [this] { open_editor("StatsEditor"); });
  add_button(body, "ButtonImportBBS", "Import from the BBS")
      ->pressed.subscribe(this, [this] { open_editor("SploreImporter"); });
}

void OptionsMenu::build_tools(ui::VBox* body) {
  advanced_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonAdvancedFeaturesLabel", "ToggleAdvancedFeatures", "Advanced features", stored("advanced_features_enabled")});
  advanced_->changed.subscribe(this, [this](bool on) {
    // The hub is fetched at each change and may be gone, in which case the handler does nothing.
    if (PicoVideoStreamer* hub = hub_.get()) hub->set_advanced_features_enabled(on);
  });

  start_splore_ = add_row<widgets::SwitchRow>(body, widgets::SwitchRow::Params{
      "ButtonStartSploreLabel", "ToggleStartSplore", "Start in Splore", stored("start_with_splore")});
  start_splore_->changed.subscribe(this, [this](bool on) { start_with_splore = on; });

  add_button(body, "ButtonAppSettings", "App settings")->pressed.subscribe(this, [] {
    // The app can run without a bridge, and the press then has no effect. The answer of
    // open_app_settings is not used.
    if (auto* b = platform::android::bridge()) b->open_app_settings();
  });
  auto* support = add_button(body, "ButtonSupport", "Support Tindral");
  // Visibility is decided once, here, so the hooks must hold the support address before build()
  // runs; the press reads the address afresh.
  support->set_visible(!hooks_.support_url.empty());
  support->pressed.subscribe(this, [this] { platform::open_url(hooks_.support_url); });
}

}  // namespace menu
