// The options menu over a headless main screen: what it loads and stores, the slider mappings,
// the advanced features gate, opening and closing (edge swipe, press beside the panel, cancel,
// the back key), the theme choice with its warnings, and the editors ending customization.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "display/display_state.h"
#include "display/theme_manager.h"
#include "input/connected_controllers_dialog.h"
#include "input/kb_toggler.h"
#include "input/key_events.h"
#include "library/bbs_addresses.h"
#include "menu/options_menu.h"
#include "platform/input/gamepads.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "headless_hub.h"
#include "widgets/app_theme.h"
#include "widgets/setting_rows.h"
#include "widgets/ui_utils.h"

namespace {

using namespace runtime;
namespace ui = platform::ui;
namespace pi = platform::input;
using display::DisplayState;
using menu::OptionsMenu;
using platform::Vec2;

// Runs the options menu over a headless hub. A test puts its settings in the store first and then
// calls open(), because the menu takes them over as it starts; `menu` is null until on_hub_added
// has pushed the window. From there a test works the rows, sends events through `tree` and lets
// frames() pass, then compares three places that have to agree: the control shown, the live state
// in PicoVideoStreamer or DisplayState, and the stored value.
struct MenuFixture : testsupport::HeadlessHub {
  // Borrowed: the window itself is handed to the tree. After tree.reset() it dangles until the
  // next open() sets it again.
  OptionsMenu* menu = nullptr;
  // The last colour the menu asked for through its hook. It starts as transparent black, so a
  // bg_color that was not applied shows up as a wrong blue part.
  platform::Color clear_color{0, 0, 0, 0};

  static std::string package() { return PicoBootManager::PACKAGE_FOLDER(); }
  // The main screen with the menu over it, as the app starts them.
  void on_hub_added() override {
    OptionsMenu::Hooks hooks;
    // Takes the place of the real window's clear colour, so that a test can read what was asked
    // for.
    hooks.set_clear_color = [this](platform::Color c) { clear_color = c; };
    menu = tree->push_window(std::make_unique<OptionsMenu>(hub, std::move(hooks)));
  }
  // A missing node and a node of another type both end as null here, since dynamic_cast passes
  // null through. The failure is recorded with the name, but the test runs on, so a caller that
  // uses the result at once relies on it being there.
  template <class T>
  T* find(const std::string& name) const {
    auto* n = dynamic_cast<T*>(menu->find_descendant(name));
    EXPECT_NE(n, nullptr) << name;
    return n;
  }
  template <class T>
  T* row(const std::string& control_name) const {
    // Rows are found by the name of the control they hold.
    ui::Node* control = menu->find_descendant(control_name);
    EXPECT_NE(control, nullptr) << control_name;
    // Starts at the control itself and climbs, so the nearest T wins. A control with no T above it
    // gives null without a recorded failure, which is why several tests assert on the result.
    for (ui::Node* n = control; n; n = n->parent())
      if (auto* r = dynamic_cast<T*>(n)) return r;
    return nullptr;
  }
  // A missing key shows only through the fallback given to as_bool, as_int and so on. The tests
  // pass a fallback that differs from the expected value, so that a key nobody wrote fails.
  static SettingValue stored(const char* key) { return PicoBootManager::get_setting("settings", key); }
  // Dialogs already closing are left out, so the count is of those still up.
  std::vector<widgets::DialogOverlay*> dialogs(const std::string& title) const {
    std::vector<widgets::DialogOverlay*> out;
    for (ui::Window* w : tree->windows())
      if (auto* d = dynamic_cast<widgets::DialogOverlay*>(w); d && d->title() == title && !d->is_closing())
        out.push_back(d);
    return out;
  }
  // The thirty frames let the panel finish sliding in; its rectangle and its focus are read after
  // that.
  void open_menu_now() {
    menu->open_menu();
    frames(30);
  }
  // One finger goes down, moves in four equal steps with a frame after each, and lifts. With dx =
  // 200 it is at 50, 100, 150 and 200 from the start.
  void swipe(Vec2 from, float dx) {
    tree->push_event(pi::make_touch(0, from, true));
    for (int i = 1; i <= 4; ++i) {
      // The position counts from the start of the swipe, the last argument from the previous
      // event. The four quarters add up to dx, so both tell the same movement.
      tree->push_event(pi::make_touch_drag(0, from + Vec2{dx * float(i) / 4, 0}, {dx / 4, 0}));
      frames(1);
    }
    tree->push_event(pi::make_touch(0, from + Vec2{dx, 0}, false));
    frames(1);
  }
  // Draws an opaque frame around a clear hole half the size each way. For 400 x 300 the hole
  // covers x 100 to 299 and y 75 to 224.
  void write_bezel(const std::string& path, int w, int h) {
    platform::media::Image img(w, h);
    img.fill({200, 30, 30, 255});
    for (int y = h / 4; y < h / 4 + h / 2; ++y)
      for (int x = w / 4; x < w / 4 + w / 2; ++x) img.set_pixel(x, y, {0, 0, 0, 0});
    // A failed ASSERT leaves only this helper; the calling test is marked failed but carries on.
    ASSERT_TRUE(platform::media::save_png(img, path));
  }
};

// Checks both directions of the mapping, first from the store to the slider and then from the
// slider to the store, with values whose shown and real numbers differ.
TEST_F(MenuFixture, SlidersShowTheirMappedValuesAndStoreTheRealOnes) {
  PicoBootManager::set_setting("settings", "trackpad_sensitivity", 0.3);
  PicoBootManager::set_setting("settings", "button_hue", -90.0);
  open(1280, 720);
  auto* sensitivity = row<widgets::SliderRow>("SliderSensitivity");
  auto* hue = row<widgets::SliderRow>("SliderButtonHue");
  ASSERT_TRUE(sensitivity && hue);
  // Sensitivity shows twice the stored value; the hue shows −180..180 degrees as 0..2.
  EXPECT_NEAR(sensitivity->shown_value(), 0.6, 1e-6);
  // (-90 + 180) / 180 = 0.5.
  EXPECT_NEAR(hue->shown_value(), 0.5, 1e-6);
  // The streamer gets the real 0.3, not the 0.6 on the slider.
  EXPECT_NEAR(PicoVideoStreamer::get_trackpad_sensitivity(), 0.3, 1e-6);

  // The way back: 0.8 / 2 = 0.4, and 1.25 * 180 - 180 = 45.
  sensitivity->control()->set_value(0.8);
  hue->control()->set_value(1.25);
  EXPECT_NEAR(PicoVideoStreamer::get_trackpad_sensitivity(), 0.4, 1e-6);
  EXPECT_NEAR(PicoVideoStreamer::get_button_hue(), 45, 1e-4);
  // Nothing closes the menu or calls persist_settings before this, so moving the slider must
  // itself have written the value.
  EXPECT_NEAR(stored("trackpad_sensitivity").as_float(0), 0.4, 1e-6);
  EXPECT_NEAR(stored("button_hue").as_float(0), 45, 1e-4);
}

TEST_F(MenuFixture, AdvancedFeaturesNeedThePico027Executable) {
  // One start of the app: the size of the executable (0 for none), what was stored, and what the
  // switch should then say.
  struct Case {
    std::uintmax_t size;
    bool stored_on;
    bool enabled, shown_on;
  } cases[] = {
      {OptionsMenu::PICO8_0_2_7_SIZE, true, true, true},
      {OptionsMenu::PICO8_0_2_7_SIZE, false, false, false},
      {OptionsMenu::PICO8_0_2_7_SIZE - 1, true, false, false},  // another version: off whatever was stored
      {0, true, false, false},                                   // no executable at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.stored_on ? " stored on" : " stored off"));
    // Each case gets a newly set up fixture. The pairs stay balanced with the test framework's own
    // calls: its SetUp is undone by the first TearDown here, and its TearDown ends the last SetUp.
    TearDown();
    SetUp();
    const std::string exe = package() + "/rootfs/home/pico/pico-8/pico8_64";
    if (c.size) {
      ASSERT_TRUE(platform::fs::make_dirs(package() + "/rootfs/home/pico/pico-8"));
      testsupport::write_file(exe, "");
      std::filesystem::resize_file(exe, c.size);  // sparse: only the size counts
    }
    PicoBootManager::set_setting("settings", "advanced_features_enabled", c.stored_on);
    open(1280, 720);
    auto* advanced = row<widgets::SwitchRow>("ToggleAdvancedFeatures");
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(PicoVideoStreamer::get_advanced_features_enabled(), c.shown_on);
    EXPECT_EQ(advanced->is_on(), c.shown_on);
    // The switch is locked only where the size is wrong. In the second case the feature is off by
    // the user's choice, so `enabled` is false and the switch still has to be usable.
    EXPECT_EQ(advanced->is_disabled(), !c.enabled && c.size != OptionsMenu::PICO8_0_2_7_SIZE);
    // The next store writes what is in force.
    menu->persist_settings();
    // The fallback is the opposite of the expected value, so a missing key fails. In the third
    // case the stored true has now become false.
    EXPECT_EQ(stored("advanced_features_enabled").as_bool(!c.shown_on), c.shown_on);
    // Takes away this case's executable, so that the next one is judged by its own size, or by
    // having none as in the last case.
    std::filesystem::remove_all(package() + "/rootfs");
  }
}

// Goes through a whole life of the settings: stored values reach the controls and the live state,
// changes are stored on closing, and a second start brings them back.
TEST_F(MenuFixture, LoadsEveryStoredSettingAndStoresItBackOnClose) {
  PicoBootManager::set_setting("settings", "integer_scaling_enabled", false);
  PicoBootManager::set_setting("settings", "shader_type", 3);
  PicoBootManager::set_setting("settings", "orientation_mode", 1);
  PicoBootManager::set_setting("settings", "saturation", 0.5);
  PicoBootManager::set_setting("settings", "swap_zx_enabled", true);
  PicoBootManager::set_setting("settings", "start_with_splore", false);
  PicoBootManager::set_setting("settings", "bg_color", platform::settings::Color{0.25f, 0.5f, 0.75f, 1});
  PicoBootManager::set_setting("settings", "display_scale_landscape", 1.5);
  PicoBootManager::set_setting("settings", "control_layout_landscape",
                               platform::settings::Dict{{"X", SettingValue(platform::settings::Vec2{100, 120})}});
  open(1280, 720);
  // The controls stood before the settings were read: they take their saved places.
  auto* x_key = hub->find_as<ui::Control>("LandscapeUI/Control/RightPad/X");
  ASSERT_NE(x_key, nullptr);
  EXPECT_EQ(x_key->position(), (Vec2{100, 120}));

  EXPECT_FALSE(row<widgets::SwitchRow>("ToggleIntegerScaling")->is_on());
  EXPECT_FALSE(PicoVideoStreamer::get_integer_scaling_enabled());
  // The selector's entries stand in the order of the stored numbers: 3 is the fourth entry, and
  // choosing entry 7 further down stores 7.
  EXPECT_EQ(row<widgets::SelectorRow>("ShaderSelect")->control()->selected_text(), "LCD 3x");
  EXPECT_EQ(PicoVideoStreamer::get_shader_type(), 3);
  EXPECT_EQ(row<widgets::SelectorRow>("OptionOrientation")->control()->selected_text(), "Landscape");
  EXPECT_NEAR(row<widgets::SliderRow>("SliderSaturation")->value(), 0.5, 1e-6);
  EXPECT_TRUE(row<widgets::SwitchRow>("ToggleSwapZX")->is_on());
  EXPECT_FALSE(menu->start_with_splore);
  EXPECT_NEAR(clear_color.b, 0.75f, 1e-6);
  // The argument true asks for the landscape scale, the one stored above.
  EXPECT_NEAR(PicoVideoStreamer::get_display_scale_modifier(true), 1.5f, 1e-6);

  // What changed elsewhere (the picture's zoom by pinching) and in the menu is stored on close.
  open_menu_now();
  PicoVideoStreamer::set_display_scale_modifier(2.0f, true);
  row<widgets::SelectorRow>("ShaderSelect")->choose(7);
  row<widgets::SwitchRow>("ToggleStartSplore")->set_on(true);
  // Closing is what writes the zoom: it was set on the streamer behind the menu's back, so no
  // control of the menu reported it.
  menu->close_menu();
  frames(30);
  EXPECT_NEAR(stored("display_scale_landscape").as_float(0), 2.0, 1e-6);
  EXPECT_EQ(stored("shader_type").as_int(0), 7);
  EXPECT_TRUE(stored("start_with_splore").as_bool(false));
  // Untouched since loading, so closing must write back the loaded false. The fallback true would
  // expose a lost key.
  EXPECT_FALSE(stored("integer_scaling_enabled").as_bool(true));

  // A restart shows what the menu showed.
  tree.reset();
  PicoBootManager::reset_for_tests();
  DisplayState::reset_for_tests();
  PicoVideoStreamer::set_shader_type(0);
  PicoVideoStreamer::set_display_scale_modifier(1.0f, true);
  open(1280, 720);
  EXPECT_EQ(PicoVideoStreamer::get_shader_type(), 7);
  EXPECT_EQ(row<widgets::SelectorRow>("ShaderSelect")->selected(), 7);
  EXPECT_NEAR(PicoVideoStreamer::get_display_scale_modifier(true), 2.0f, 1e-6);
  EXPECT_TRUE(menu->start_with_splore);
}

// Loads each value, spoils the stored copy, lets the menu write everything, and compares. A key
// the menu forgets, mixes up or converts on the way fails under its own name.
TEST_F(MenuFixture, EveryStoredSettingIsWrittenBackAsItWasRead) {
  namespace st = platform::settings;
  // Every key the menu owns, each away from its default (values a float holds exactly).
  const std::vector<std::pair<const char*, SettingValue>> keys = {
      {"haptic_enabled", true},
      {"swap_zx_enabled", true},
      {"trackpad_sensitivity", 0.75},
      {"integer_scaling_enabled", false},
      {"bezel_enabled", true},
      {"controls_mode", 2},
      {"ignored_devices_by_user", st::List{SettingValue("Pad A"), SettingValue("Pad C")}},
      {"controller_assignments", st::Dict{{"pad b", SettingValue(2)}, {"pad d", SettingValue(1)}}},
      {"shader_type", 5},
      {"orientation_mode", 3},
      {"shader_opacity", 0.5},
      {"saturation", 1.5},
      {"button_hue", 45.0},
      {"button_saturation", 0.5},
      {"button_lightness", 1.25},
      {"advanced_features_enabled", false},
      {"start_with_splore", false},
      {"swipe_menu_enabled", true},
      {"bg_color", st::Color{0.25f, 0.5f, 0.75f, 1}},
      {"display_drag_offset_portrait", st::Vec2{10, -20}},
      {"display_drag_offset_landscape", st::Vec2{-30, 40}},
      {"display_scale_portrait", 1.5},
      {"display_scale_landscape", 0.75},
      {"audio_backend", "stream"},
      {"custom_root_path", "/tmp/carts"},
      {"control_layout_portrait", st::Dict{{"kb_gaming", SettingValue(st::Vec2{80, 200})}}},
      {"control_layout_landscape", st::Dict{{"LeftPad", SettingValue(st::Vec2{-5, 7})}}},
  };
  // The gate open, so that the stored "off" is the user's.
  ASSERT_TRUE(platform::fs::make_dirs(package() + "/rootfs/home/pico/pico-8"));
  const std::string exe = package() + "/rootfs/home/pico/pico-8/pico8_64";
  testsupport::write_file(exe, "");
  // With any other size the menu would force the advanced features off, and the false expected
  // below would prove nothing about the stored one.
  std::filesystem::resize_file(exe, OptionsMenu::PICO8_0_2_7_SIZE);
  // Must come before open(), which is where the menu reads them.
  for (const auto& [key, value] : keys) PicoBootManager::set_setting("settings", key, value);
  open(1280, 720);
  // Nothing the user does: the write-back must hand every value through unchanged.
  for (const auto& [key, value] : keys) PicoBootManager::set_setting("settings", key, SettingValue("overwritten"));
  // Writes from what the menu and the live state hold. A key left out keeps the text "overwritten"
  // and fails the comparison below.
  menu->persist_settings();
  for (const auto& [key, value] : keys) EXPECT_EQ(stored(key), value) << key;
}

// Follows one menu through closed, open and closed again, using the length of the console's input
// queue to tell who received an event.
TEST_F(MenuFixture, OpenItTakesAllInputAndClosesFromBesideThePanelCancelOrBack) {
  open(1280, 720);
  EXPECT_FALSE(menu->is_open);
  // Closed, the panel stands off the left side, so its right edge lies at or before the screen's
  // left edge.
  EXPECT_LT(menu->frame()->global_rect().end().x, 1);
  // Closed, a key is the console's.
  const std::size_t idle = hub->link().input_queue_size();
  tree->push_event(pi::make_key("X", true, 0, U'x'));
  tree->push_event(pi::make_key("X", false));
  frames(2);
  // Shows that a key does lengthen the queue when the menu is closed. Without this the later
  // checks for an unchanged length could pass for the wrong reason.
  ASSERT_GT(hub->link().input_queue_size(), idle);

  open_menu_now();
  ASSERT_TRUE(menu->is_open);
  EXPECT_NEAR(menu->frame()->global_rect().x, 0, 0.5);
  // A controller has somewhere to start.
  ui::Control* focus = tree->focus_owner();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(menu->is_ancestor_of(focus));

  // Keys and buttons go to the menu, not to the console.
  const std::size_t queued = hub->link().input_queue_size();
  tree->push_event(pi::make_key("X", true, 0, U'x'));
  tree->push_event(pi::make_key("X", false));
  tree->push_event(pi::make_gamepad_button(0, "x", true));
  frames(2);
  // Neither the key nor the controller button added anything to the queue while the menu was open.
  EXPECT_EQ(hub->link().input_queue_size(), queued);

  // A press beside the panel closes it, and the press goes no further.
  const float right = menu->frame()->global_rect().end().x;
  tree->push_event(pi::make_touch(0, {right + 40, 360}, true));
  tree->push_event(pi::make_touch(0, {right + 40, 360}, false));
  frames(30);
  EXPECT_FALSE(menu->is_open);
  EXPECT_EQ(hub->link().input_queue_size(), queued);
  EXPECT_LT(menu->frame()->global_rect().end().x, 1);

  // A press on the panel does not close it.
  open_menu_now();
  // Near the lower left corner, inside the open panel.
  tree->push_event(pi::make_touch(0, {20, 700}, true));
  tree->push_event(pi::make_touch(0, {20, 700}, false));
  frames(2);
  EXPECT_TRUE(menu->is_open);

  // Cancel closes, and so does the back key (the hub's toggle) on both ways.
  tree->push_event(pi::make_key("Escape", true));
  tree->push_event(pi::make_key("Escape", false));
  frames(30);
  EXPECT_FALSE(menu->is_open);
  // The same event both opens and closes: the menu is closed before the first one and open before
  // the second.
  tree->push_event(pi::InputEvent(pi::BackRequestEvent{}));
  frames(30);
  EXPECT_TRUE(menu->is_open);
  tree->push_event(pi::InputEvent(pi::BackRequestEvent{}));
  frames(30);
  EXPECT_FALSE(menu->is_open);
}

// Uses swipes of equal length from different places, so that the starting point alone decides, and
// then varies the length and the setting.
TEST_F(MenuFixture, EdgeSwipeOpensFromTheEdgeButNotFromTheDpad) {
  PicoBootManager::set_setting("settings", "swipe_menu_enabled", true);
  PicoBootManager::set_setting("settings", "controls_mode", 1);  // always shown
  // A portrait window, since the d-pad looked up below belongs to the portrait arrangement.
  open(540, 960);
  auto* dpad = hub->find_as<ui::Control>("Arranger/kbanchor/kb_gaming/dpad");
  ASSERT_NE(dpad, nullptr);
  ASSERT_TRUE(dpad->is_visible_in_tree());
  const platform::Rect d = dpad->global_rect();
  // 270 is half of the 540 width. A d-pad further right would make the next swipe pass without
  // testing anything.
  ASSERT_LT(d.x, 270) << "the d-pad stands in the left half";

  // Playing on the d-pad with a slide to the right does not open the menu.
  swipe({d.x + 4, d.y + d.h / 2}, 200);
  EXPECT_FALSE(menu->is_open);
  // From the very edge above the d-pad it does.
  swipe({4, 100}, 200);
  EXPECT_TRUE(menu->is_open);
  menu->close_menu();
  frames(30);

  // A short slide is not a swipe, and switched off nothing opens it.
  swipe({4, 100}, 20);
  EXPECT_FALSE(menu->is_open);
  // Takes effect at once: the same swipe that opened the menu before is repeated with no restart
  // between.
  row<widgets::SwitchRow>("ToggleSwipeMenu")->set_on(false);
  swipe({4, 100}, 200);
  EXPECT_FALSE(menu->is_open);
}

// Two broken themes, one per orientation, show that both layout files are checked whichever way
// the screen lies and that their faults are gathered into one dialog.
TEST_F(MenuFixture, InvalidThemesAreLeftOutWithOneWarningForAll) {
  const std::string themes = display::ThemeManager::get_themes_dir();
  for (const char* name : {"Bad1", "Bad2", "Good"}) {
    ASSERT_TRUE(platform::fs::make_dirs(themes + "/" + name));
    // All three pictures measure 400 x 300; the layouts below differ only in the size they claim.
    write_bezel(themes + "/" + name + "/bezel.png", 400, 300);
  }
  // One too wide, 401 against 400; Bad2 is one too low, 299 against 300. So a difference of a
  // single pixel on either axis is enough, and Good matches exactly.
  testsupport::write_file(themes + "/Bad1/layout_landscape.json", R"({"bezel_size": [401, 300]})");
  testsupport::write_file(themes + "/Bad2/layout_portrait.json", R"({"bezel_size": [400, 299]})");
  testsupport::write_file(themes + "/Good/layout_landscape.json", R"({"bezel_size": [400, 300]})");
  open(1280, 720);

  ui::Selector* list = row<widgets::SelectorRow>("ThemeSelect")->control();
  std::vector<std::string> items;
  for (int i = 0; i < list->item_count(); ++i) items.push_back(list->item_text(i));
  // Default comes first without a folder of its own, followed by the valid theme.
  EXPECT_EQ(items, (std::vector<std::string>{"Default", "Good"}));
  const auto warnings = dialogs("Theme Warning");
  ASSERT_EQ(warnings.size(), 1u);
  const std::string& text = warnings[0]->text_label()->text();
  EXPECT_NE(text.find("Theme 'Bad1' (Landscape): Bezel size mismatch."), std::string::npos) << text;
  EXPECT_NE(text.find("Theme 'Bad2' (Portrait): Bezel size mismatch."), std::string::npos) << text;
}

// Presses the caption once for each entry. Starting from Default, three presses pass both themes
// and end on Default again.
TEST_F(MenuFixture, ChoosingAThemeWithABezelSwitchesTheBezelOnAndTheCaptionCycles) {
  const std::string themes = display::ThemeManager::get_themes_dir();
  ASSERT_TRUE(platform::fs::make_dirs(themes + "/Framed"));
  ASSERT_TRUE(platform::fs::make_dirs(themes + "/Plain"));
  write_bezel(themes + "/Framed/bezel.png", 256, 256);
  // Gives the theme a file but no bezel.png.
  testsupport::write_file(themes + "/Plain/readme.txt", "no pictures");
  open(1280, 720);
  auto* theme = row<widgets::SelectorRow>("ThemeSelect");
  auto* bezel = row<widgets::SwitchRow>("ToggleBezel");
  ASSERT_TRUE(theme && bezel);
  ASSERT_EQ(theme->control()->item_count(), 3);
  // Off before any choice, so the bezel seen on later is the theme's doing.
  EXPECT_FALSE(PicoVideoStreamer::get_bezel_enabled());

  // The caption steps through the themes and back to Default.
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    theme->caption()->pressed.emit();
    frames(2);
    seen.push_back(theme->control()->selected_text());
    const std::string now = display::ThemeManager::get_current_theme();
    if (seen.back() == "Framed") {
      EXPECT_EQ(now, "Framed");
      EXPECT_TRUE(PicoVideoStreamer::get_bezel_enabled());
      EXPECT_TRUE(bezel->is_on());
      // Read while the test is still choosing, so picking the theme must store the bezel switch
      // without waiting for the menu to close.
      EXPECT_TRUE(stored("bezel_enabled").as_bool(false));
    }
  }
  EXPECT_EQ(seen.back(), "Default");
  // No theme may be reported either as an empty name or as "Default"; both count.
  EXPECT_TRUE(display::ThemeManager::get_current_theme().empty() ||
              display::ThemeManager::get_current_theme() == "Default");
  // The order of the two folders is not part of the check, so the names are sorted before
  // comparing.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"Default", "Framed", "Plain"}));
}

// Customization is followed in two places, the shared drag flag and the switch in the menu, and
// opening an editor has to reset both.
TEST_F(MenuFixture, OpeningAnEditorEndsLayoutCustomization) {
  open(1280, 720);
  open_menu_now();
  auto* customize = row<widgets::SwitchRow>("ToggleReposition");
  ASSERT_NE(customize, nullptr);
  customize->set_on(true);
  EXPECT_TRUE(DisplayState::display_drag_enabled);

  // Emits the signal directly, so the button works here even though its section is closed.
  find<ui::Button>("ButtonFavourites")->pressed.emit();
  frames(30);
  EXPECT_FALSE(DisplayState::display_drag_enabled);
  EXPECT_FALSE(customize->is_on());
  EXPECT_FALSE(menu->is_open);
  bool editor = false;
  for (ui::Window* w : tree->windows()) editor |= w->name() == "FavouritesEditor";
  EXPECT_TRUE(editor);
}

TEST_F(MenuFixture, FocusStartsOnAVisibleControlAndTheStickMovesIt) {
  open(1280, 720);
  open_menu_now();
  ui::Control* first = tree->focus_owner();
  ASSERT_NE(first, nullptr);
  // The favourites button lives in a section that starts closed: the start is something visible.
  EXPECT_TRUE(first->is_visible_in_tree()) << first->name();
  // The stick is pushed fully down and let go before a frame runs, which makes one short push.
  tree->push_event(pi::make_gamepad_axis(0, "lefty", 1.0f));
  tree->push_event(pi::make_gamepad_axis(0, "lefty", 0.0f));
  frames(2);
  ui::Control* next = tree->focus_owner();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first);
  EXPECT_TRUE(menu->is_ancestor_of(next));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A game controller alone, through the real road: SDL's virtual joystick, the window's
// translator, the scene tree, the hub's left shoulder and the menu's focus.

namespace {

// Raw button numbers of the virtual joystick. They have to agree with the b0, b1, b9 and b11 to
// b14 of the mapping given in SetUp, or press() would reach another button.
enum Pad { A = 0, B = 1, L1 = 9, UP = 11, DOWN = 12, LEFT = 13, RIGHT = 14 };

// Puts a real window under the same menu. Button states set on the joystick become events when the
// window steps, pass through its sink into the tree, and the frame callback then advances the
// tree. Time moves with step_frame(), so each press needs settle() before its result can be read.
struct JoystickMenu : MenuFixture {
  std::unique_ptr<platform::window::AppWindow> window;
  // Borrowed from SDL, which has the device open already; closing goes through Gamepads.
  SDL_Joystick* joy = nullptr;
  std::string saved_host;

  void SetUp() override {
    MenuFixture::SetUp();
    // Both variables must be set before the window is made, as SDL reads them when it starts. The
    // first does without a display, the second lets controller events through to a window without
    // focus.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The importer asks a closed local port, never the real BBS.
    saved_host = library::bbs_host();
    library::bbs_host() = "http://127.0.0.1:9";
    window = platform::window::AppWindow::create({"menu pad", 1280, 720, false, true, false});
    // Skipping here leaves SetUp at once and the test body does not run, but TearDown still does,
    // with `window` null and no joystick attached.
    if (!window) GTEST_SKIP() << "no window could be made";
    open(window->size().x, window->size().y);
    window->set_event_sink([this](pi::InputEvent& e) { return tree->push_event(e); });
    window->set_frame_callback([this](double dt) {
      // Work queued for the UI runs before the step, so its effects belong to the same frame.
      platform::drain_ui_queue();
      tree->step(dt);
    });

    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    // Sixteen buttons cover the highest number used, 14.
    d.nbuttons = 16;
    d.name = "Tindral Menu Pad";
    // Gives a device index, negative on failure. The index serves only for the GUID; the joystick
    // itself is found later by its instance id.
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    // 32 hex digits and the closing zero.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // SDL finds a mapping by GUID, so it is built from the one just read. It names buttons only,
    // no axes.
    pi::Gamepads::add_mapping(std::string(guid) +
                              ",Tindral Menu Pad,a:b0,b:b1,leftshoulder:b9,dpup:b11,dpdown:b12,dpleft:b13,"
                              "dpright:b14,platform:Linux,");
    // The new device is announced through the event loop, so frames must pass before it is listed;
    // sixty is the limit.
    for (int i = 0; i < 60 && pi::Gamepads::connected().empty(); ++i) window->step_frame();
    ASSERT_FALSE(pi::Gamepads::connected().empty());
    // SDL finds only opened joysticks by instance id, so a null here would mean the pad was listed
    // but not open.
    joy = SDL_JoystickFromInstanceID(pi::Gamepads::connected()[0].device);
    ASSERT_NE(joy, nullptr);
    settle(3);
  }
  void TearDown() override {
    if (!window) return MenuFixture::TearDown();
    pi::Gamepads::close_all();
    // Backwards, because detaching a device moves the indices of those after it.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    library::bbs_host() = saved_host;
    MenuFixture::TearDown();
    // After the fixture's own teardown, so the window is still there while that runs.
    window.reset();
  }
  void settle(int n) {
    for (int i = 0; i < n; ++i) window->step_frame();
  }
  // SDL turns a virtual button's state into an event at its next update. Without frames between,
  // the release would overwrite the press and neither would be seen.
  void press(int button) {
    SDL_JoystickSetVirtualButton(joy, button, SDL_PRESSED);
    settle(2);
    SDL_JoystickSetVirtualButton(joy, button, SDL_RELEASED);
    settle(2);
  }
  ui::Control* focus() const { return tree->focus_owner(); }
  std::string focus_name() const { return focus() ? focus()->name() : std::string("(none)"); }
  ui::Window* window_named(const std::string& name) const {
    for (ui::Window* w : tree->windows())
      if (w->name() == name && !w->is_closing()) return w;
    return nullptr;
  }
  // The row a control belongs to: its setting row, or the control itself.
  static const ui::Node* row_of(const ui::Node* n) {
    // Climbs from the node itself to the nearest row. Two rows are known by name because the type
    // test does not cover them. A null node gives null.
    for (const ui::Node* p = n; p; p = p->parent())
      if (dynamic_cast<const widgets::SettingRow*>(p) || p->name() == "BgColorRow" || p->name() == "RootRow") return p;
    return n;
  }
  // Down, then up, until the focus is on `name` (or in its row), opening closed sections on the way.
  bool walk_to(const std::string& name, std::set<const ui::Node*>* visited = nullptr,
               const std::function<void()>& at_each = {}) {
    // Starts from wherever the focus is. Going down to the end and then up over the whole panel
    // finds a target on either side of the start.
    for (int direction : {DOWN, UP}) {
      // The limit ends the walk should the focus go round in a circle.
      for (int steps = 0; steps < 200; ++steps) {
        ui::Control* f = focus();
        if (!f || !menu->is_ancestor_of(f)) return false;
        if (visited) visited->insert(row_of(f));
        // May press buttons and move the focus, so the focus is read again right after.
        if (at_each) at_each();
        f = focus();
        if (f->name() == name) return true;
        // Sharing a row with the target is enough, so the focus may end on the target's neighbour.
        // A name that does not exist matches nothing here, which turns the walk into a full tour.
        if (auto* row = menu->find_descendant(name); row && row_of(row) == row_of(f)) return true;
        for (const char* s : {"Display", "Controls", "Audio", "Offline", "Tools"}) {
          // A closed section is opened while the focus is on its header, before the step, so that
          // its rows are next in the way.
          ui::CollapsibleSection* section = menu->section(s);
          if (f == section->header() && !section->is_open()) press(A);
        }
        press(direction);
        if (focus() == f) break;  // the end of the panel
      }
    }
    return false;
  }
};

// Tours the panel once with the d-pad and A, using one switch, one selector and one slider on the
// way, then opens each dialog and editor from its button and finally checks what was stored.
TEST_F(JoystickMenu, EveryRowIsReachedAndUsedWithTheControllerAlone) {
  press(L1);
  settle(30);
  ASSERT_TRUE(menu->is_open);

  // Down the whole panel: every row that shows is reached, and one of each kind is used.
  std::set<const ui::Node*> visited;
  bool switched = false, selected = false, slid = false;
  // Called at every stop of the tour. Each flag is set from the effect in the live state rather
  // than from the press, so a try without effect is repeated at the next stop that fits.
  auto use = [&] {
    const std::string n = focus_name();
    if (!switched && (n == "ButtonHaptic" || n == "ToggleHaptic")) {
      press(A);
      switched = input::get_haptic_enabled();
    } else if (!selected && (n == "ButtonShowControls" || n == "OptionShowControls")) {
      // On the caption, right moves over to the selector itself.
      if (n == "ButtonShowControls") press(RIGHT);
      press(A);  // the list opens
      settle(10);
      press(DOWN);
      press(A);  // and picks the next entry
      settle(10);
      selected = PicoVideoStreamer::get_controls_mode() == 1;
    } else if (!slid && row_of(focus()) == row_of(menu->find_descendant("SliderSaturation"))) {
      // The focus may enter the row on its caption; up to three steps right bring it to the
      // slider.
      for (int i = 0; i < 3 && focus_name() != "SliderSaturation"; ++i) press(RIGHT);
      // On the slider, right raises the value instead of moving the focus.
      press(RIGHT);
      slid = PicoVideoStreamer::get_saturation() > 1.0f;
    }
  };
  // No control has this name, so false is the expected end of a complete tour, not a failure.
  EXPECT_FALSE(walk_to("(nothing of that name)", &visited, use));
  EXPECT_TRUE(switched) << "a switch toggled";
  EXPECT_TRUE(selected) << "a selector chose";
  EXPECT_TRUE(slid) << "a slider moved";
  for (const char* s : {"Display", "Controls", "Audio", "Offline", "Tools"}) EXPECT_TRUE(menu->section(s)->is_open()) << s;
  std::vector<std::string> missed;
  // Goes through every node under the panel and keeps the visible controls that accept focus, to
  // be compared with the stops of the tour.
  std::vector<ui::Node*> stack{menu->frame()};
  while (!stack.empty()) {
    ui::Node* n = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
    auto* c = dynamic_cast<ui::Control*>(n);
    if (!c || !c->is_visible_in_tree() || c->focus_mode() != ui::FocusMode::ALL) continue;
    // The tour records rows, so a control counts as reached when its row was visited.
    if (!visited.count(row_of(c)) && !visited.count(c)) missed.push_back(c->name());
  }
  // Rows with two controls count once; a lone control must be reached itself.
  std::erase_if(missed, [&](const std::string& name) {
    ui::Node* n = menu->find_descendant(name);
    return n && visited.count(row_of(n));
  });
  EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);

  // The controllers dialog opens from its button and closes with B.
  press(L1);  // closed
  settle(30);
  // Wherever the focus starts after reopening, walk_to looks in both directions.
  press(L1);
  settle(30);
  ASSERT_TRUE(menu->is_open);
  ASSERT_TRUE(walk_to("ButtonConnectedControllers")) << focus_name();
  press(A);
  settle(10);
  ASSERT_NE(window_named(input::ConnectedControllersDialog::NODE_NAME), nullptr);
  EXPECT_FALSE(menu->is_open);
  press(B);
  settle(30);
  // A dialog still fading out would count as gone too, since window_named passes over closing
  // windows.
  EXPECT_EQ(window_named(input::ConnectedControllersDialog::NODE_NAME), nullptr);

  // Each editor: opened from its button, closed with the left shoulder, the menu back with it.
  for (const char* button : {"ButtonFavourites", "ButtonPlayStats", "ButtonImportBBS"}) {
    SCOPED_TRACE(button);
    // Each round begins with the menu closed: the shoulder press at the end of the last round
    // closed the editor, and this one opens the menu.
    press(L1);
    settle(30);
    ASSERT_TRUE(menu->is_open);
    ASSERT_TRUE(walk_to(button)) << focus_name();
    press(A);
    settle(30);
    EXPECT_FALSE(menu->is_open);
    bool editor = false;
    // Any visible window besides the menu counts, so the check needs no editor's name.
    for (ui::Window* w : tree->windows()) editor |= !w->is_closing() && w != menu && w->is_visible();
    EXPECT_TRUE(editor);
    press(L1);
    settle(60);
    for (ui::Window* w : tree->windows())
      EXPECT_TRUE(w == menu || w->is_closing() || !w->is_visible()) << w->name() << " still open";
  }

  // Closing the menu stores the changes.
  press(L1);
  settle(30);
  ASSERT_TRUE(menu->is_open);
  press(B);
  settle(30);
  EXPECT_FALSE(menu->is_open);
  // These three were changed during the tour and must have survived every opening and closing
  // since.
  EXPECT_TRUE(stored("haptic_enabled").as_bool(false));
  EXPECT_EQ(stored("controls_mode").as_int(0), 1);
  EXPECT_GT(stored("saturation").as_float(0), 1.0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A data directory on external storage (under /mnt/expand) forces the "stream" backend. The test
// runs itself again where /mnt is a private, empty file system of its own (a user and mount
// namespace), so nothing is written to the machine's /mnt.

#include "platform/sys/process.h"

namespace {

// Runs in two processes. The outer one starts this same test again inside a private /mnt and
// judges its exit code and output; the inner one, known by the environment variable, does the real
// checks.
TEST_F(MenuFixture, AForcedAudioBackendLocksItsSwitchAndCaption) {
  namespace proc = platform::process;
  if (!std::getenv("TINDRAL_TEST_IN_EXPAND")) {
    // Tries the namespaces with a command that does nothing else, so a machine that forbids them
    // skips the test instead of failing it.
    if (proc::run("unshare -rm true").exit_code != 0) GTEST_SKIP() << "no user and mount namespaces here";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The && chain stops at the first failing step, and exec replaces the shell, so the exit code
    // seen outside is the test's own. The filter repeats this test's name and must change with it.
    const std::string inner = "mount -t tmpfs tindral-test /mnt && mkdir -p /mnt/expand && TINDRAL_TEST_IN_EXPAND=1 exec " +
                              proc::shell_quote(self) + " --gtest_filter=MenuFixture.AForcedAudioBackendLocksItsSwitchAndCaption";
    // Quoted a second time: the whole inner script, with the quoted path already in it, has to
    // reach sh as one argument.
    const proc::Result r = proc::run("unshare -rm sh -c " + proc::shell_quote(inner));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // A filter that matches nothing also exits with 0, so the output must show that one test did
    // pass.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
    return;
  }
  // Inside: the app's data directory on external storage.
  setenv("XDG_DATA_HOME", "/mnt/expand/data", 1);
  PicoBootManager::reset_for_tests();
  ASSERT_TRUE(PicoBootManager::is_audio_backend_forced());
  // The opposite of the forced backend: the "stream" seen below cannot have come from the store.
  PicoBootManager::set_setting("settings", "audio_backend", "sles");
  open(1280, 720);
  auto* backend = row<widgets::SwitchRow>("ToggleAudioBackend");
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(menu->audio_backend, "stream");
  EXPECT_TRUE(backend->is_on());
  EXPECT_TRUE(backend->is_disabled());
  EXPECT_TRUE(backend->caption()->is_disabled());
  EXPECT_EQ(backend->control()->tooltip(), "Audio backend locked on External Storage");
  // Neither the caption nor a click on the switch changes it.
  backend->caption()->pressed.emit();
  open_menu_now();
  // Taken with the menu open, when the switch is in its place on the screen; the touch goes to its
  // centre.
  const platform::Rect r = backend->control()->global_rect();
  tree->push_event(pi::make_touch(0, {r.x + r.w / 2, r.y + r.h / 2}, true));
  tree->push_event(pi::make_touch(0, {r.x + r.w / 2, r.y + r.h / 2}, false));
  frames(3);
  EXPECT_TRUE(backend->is_on());
  EXPECT_EQ(menu->audio_backend, "stream");
  // No restart was offered, so neither attempt counted as a change of backend.
  EXPECT_TRUE(dialogs("Restart Required").empty());
}

}  // namespace

#include "input/physkb/physkb.h"

namespace {

// The binding editor belongs to PhysKb, not to the menu, so the test adds that node itself before
// pressing the button.
TEST_F(MenuFixture, KeyboardMappingClosesTheMenuAndOpensTheBindingEditor) {
  open(1280, 720);
  tree->root()->add_child(std::make_unique<input::PhysKb>());  // as the app has it
  // Gives the added node frames in the tree before the menu calls on it.
  frames(2);
  open_menu_now();
  find<ui::Button>("ButtonKeyboardMapping")->pressed.emit();
  frames(30);
  EXPECT_FALSE(menu->is_open);
  bool editor = false;
  // Found by its name among the windows; one already closing does not count as opened.
  for (ui::Window* w : tree->windows()) editor |= w->name() == input::PhysKb::EDITOR_NAME && !w->is_closing();
  EXPECT_TRUE(editor);
}

}  // namespace
