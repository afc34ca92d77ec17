// The setting rows against a real settings.cfg in a temporary data folder: the value mapping of
// sliders, the caption rules, minus/plus at the ends of the range, the value caption, rows that
// are not stored, loading without acting, the focus neighbours, the sizes of the layout pass,
// and the keyboard and controller inside a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/events.h"
#include "platform/sys/files.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"
#include "widgets/setting_rows.h"

namespace {

using namespace platform;
using namespace platform::ui;
using runtime::PicoBootManager;
using runtime::SettingValue;
using widgets::SelectorRow;
using widgets::SliderRow;
using widgets::SwitchRow;
namespace pin = platform::input;

// A window holding a column of rows, with the app's data folder in a fresh temporary folder.
class SettingRowsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so this initializer gives each test a
  // folder of its own and no settings.cfg carries over.
  std::string data = testsupport::make_temp_dir("xdg-data");
  // Owns the window and the rows; window, column and the pointers returned by add() are plain
  // pointers into it and must not outlive it.
  std::unique_ptr<SceneTree> tree;
  Window* window = nullptr;
  VBox* column = nullptr;

  // The variable is set before the reset, so that the manager starts over with the temporary
  // folder and not with the one of the test before.
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    PicoBootManager::reset_for_tests();
    tree = std::make_unique<SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({800, 900});
    window = tree->add_window(std::make_unique<Window>("Menu"));
    column = window->make_child<VBox>("Column");
    column->set_rect({0, 0, 500, 900});
  }
  void TearDown() override { PicoBootManager::reset_for_tests(); }

  std::string file() const { return data + "/tindral/settings.cfg"; }
  // Gives an empty string when there is no file, so a before and after comparison also works for a
  // test that has stored nothing yet.
  std::string file_text() const { return fs::exists(file()) ? testsupport::read_file(file()) : std::string(); }
  void write_settings(const std::string& body) { testsupport::write_file(file(), "[settings]\n" + body); }
  // What a fresh start of the app reads.
  SettingValue stored(const char* key) {
    // Dropping the manager's state first means the answer has to come from settings.cfg; a value
    // that a row left only in memory would not pass. The rows in the tree stay as they are and can
    // go on acting afterwards.
    PicoBootManager::reset_for_tests();
    return PicoBootManager::get_setting("settings", key);
  }

  // Row cannot be deduced from typename Row::Params, so each call names it, as in add<SwitchRow>.
  // That also lets the caller pass the parameters as a bare braced list.
  template <class Row>
  Row* add(typename Row::Params params) {
    auto* row = column->add_child(std::make_unique<Row>(std::move(params)));
    // A step of zero time lets the tree take in the new row; tap() aims at the middle of a
    // control's rectangle, so the row has to be placed first.
    tree->step(0);
    return row;
  }
  SwitchRow* haptics() {
    return add<SwitchRow>({.caption_name = "ButtonHaptic", .switch_name = "ToggleHaptic", .caption = "Vibration",
                           .setting = widgets::stored("haptic_enabled")});
  }
  // Item ids are positions in the list: 0 is Auto, 1 is Always and 2 is Never. The tests store and
  // compare these numbers, so the order of the items matters.
  SelectorRow* controls_mode() {
    return add<SelectorRow>({.caption_name = "ButtonShowControls", .selector_name = "OptionShowControls",
                             .caption = "Show controls", .items = {"Auto", "Always", "Never"},
                             .setting = widgets::stored("controls_mode")});
  }
  // No mapping is given, so the slider shows the stored number itself. With no file it loads as
  // 1.0, and one step then leads to 0.95 or 1.05.
  SliderRow* saturation() {
    return add<SliderRow>({.slider_name = "SliderSaturation", .minus_name = "ButtonSaturationMinus",
                           .plus_name = "ButtonSaturationPlus", .value_name = "LabelSaturationValue",
                           .caption = "Saturation", .setting = widgets::stored("saturation"), .min = 0, .max = 2,
                           .step = 0.05});
  }

  // Both events go out before the results are joined. Written as one || of the two calls, a
  // handled press would skip the release and leave finger 0 down for the next tap.
  bool tap(const Control* c) {
    const Vec2 p = centre_of(c->global_rect());
    bool a = tree->push_event(pin::make_touch(0, p, true));
    bool b = tree->push_event(pin::make_touch(0, p, false));
    return a || b;
  }
  void key(const std::string& name) {
    tree->push_event(pin::make_key(name, true));
    tree->push_event(pin::make_key(name, false));
  }
  void pad(const std::string& button) {
    tree->push_event(pin::make_gamepad_button(0, button, true));
    tree->push_event(pin::make_gamepad_button(0, button, false));
  }
};

// The mapping is {factor, offset}: shown = stored / factor + offset, and stored = (shown - offset)
// * factor. For the hue, -90 / 180 + 1 shows 0.5, and moving to 1.25 stores (1.25 - 1) * 180 = 45.
TEST_F(SettingRowsTest, SliderShowsTheMappedValueAndStoresItsInverse) {
  struct Case {
    const char* key;
    const char* file_line;
    widgets::ValueMapping mapping;
    double shown;
    const char* label;
    double move_to;  // shown
    double stores;
  } cases[] = {
      // The trackpad sensitivity is shown at twice its value.
      {"trackpad_sensitivity", "trackpad_sensitivity = 0.3\n", {0.5, 0}, 0.6, "0.60", 0.8, 0.4},
      // The button hue is stored in degrees and shown as 0..2 around 1.
      {"button_hue", "button_hue = -90.0\n", {180, 1}, 0.5, "0.50", 1.25, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    write_settings(c.file_line);
    // The case before has already used the manager, so without a reset load() could answer from
    // what was read earlier instead of the line just written.
    PicoBootManager::reset_for_tests();
    auto* row = add<SliderRow>({.slider_name = std::string("Slider_") + c.key,
                                .value_name = std::string("Value_") + c.key,
                                .setting = widgets::stored(c.key),
                                .min = 0,
                                .max = 2,
                                .step = 0.01,
                                .mapping = c.mapping,
                                .buttons = false});
    std::vector<double> changes;
    row->changed.subscribe(row, [&](double v) { changes.push_back(v); });
    // Taken before load(), as the check below compares the whole file text: even rewriting the
    // same number in another notation, such as -90 for -90.0, would show up.
    const std::string before = file_text();
    row->load();
    EXPECT_DOUBLE_EQ(row->control()->value(), c.shown);
    EXPECT_EQ(row->value_label()->text(), c.label);
    EXPECT_EQ(file_text(), before) << "loading shows the value and writes nothing";
    EXPECT_TRUE(changes.empty());

    // The user moves the slider with the keyboard, one step a press.
    row->control()->grab_focus();
    // The quotient of two doubles can land just under a whole number, and a plain cast would then
    // lose a press. Rounding gives 20 presses for 0.6 to 0.8 and 75 for 0.5 to 1.25.
    const int presses = int(std::lround((c.move_to - c.shown) / 0.01));
    for (int i = 0; i < presses; ++i) key("Right");
    // Holds to within a few units in the last place after as many as 75 steps, so the slider may
    // not let the rounding errors of 0.01 add up.
    EXPECT_DOUBLE_EQ(row->control()->value(), c.move_to);
    ASSERT_EQ(int(changes.size()), presses) << "every step is a change";
    // Subscribers get the stored value and not the shown one: the last change is 0.4 where the
    // slider stands at 0.8.
    EXPECT_DOUBLE_EQ(changes.back(), c.stores);
    EXPECT_DOUBLE_EQ(row->value(), c.stores);
    // Compared exactly, unlike the values above: writing the number to the file and reading it
    // back must not change it.
    EXPECT_EQ(stored(c.key).as_float(), c.stores) << file_text();
    // The subscription refers to this pass's changes vector. The row is queued for freeing and the
    // step carries that out while the vector still exists, and before the next case adds its own
    // row.
    row->queue_free();
    tree->step(0);
  }
}

TEST_F(SettingRowsTest, SwitchCaptionFlipsUnlessTheSwitchIsDisabled) {
  SwitchRow* row = haptics();
  std::vector<bool> changes;
  row->changed.subscribe(row, [&](bool on) { changes.push_back(on); });
  // There is no settings.cfg yet, so this is the default: off.
  EXPECT_FALSE(row->load());
  tap(row->caption());
  EXPECT_TRUE(row->is_on());
  // The fallback given to as_bool is the opposite of what is expected, here and in the check for
  // off below, so a missing key fails the test instead of passing by its default.
  EXPECT_TRUE(stored("haptic_enabled").as_bool(false));
  tap(row->control());
  EXPECT_FALSE(row->is_on());
  EXPECT_FALSE(stored("haptic_enabled").as_bool(true));

  // A disabled row must refuse a tap on the caption, a tap on the switch and the Enter key on the
  // focused caption. All three are tried before the state, the file and the list of changes are
  // looked at once.
  row->set_disabled(true);
  row->set_tooltip("Requires PICO-8 0.2.7");
  const std::string before = file_text();
  tap(row->caption());
  tap(row->control());
  row->caption()->grab_focus();
  key("Enter");
  EXPECT_FALSE(row->is_on());
  EXPECT_EQ(file_text(), before);
  // Only the two taps made while the row was enabled are in the list; the three attempts on the
  // disabled row added nothing.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(row->control()->tooltip(), "Requires PICO-8 0.2.7");
  // The same tap that did nothing a moment ago works again, so disabling leaves no lasting mark on
  // the caption.
  row->set_disabled(false);
  tap(row->caption());
  EXPECT_TRUE(row->is_on());
}

TEST_F(SettingRowsTest, SwitchStoresItsOwnOnAndOffValues) {
  write_settings("audio_backend = \"stream\"\n");
  auto* row = add<SwitchRow>({.caption_name = "ButtonAudioBackendLabel", .switch_name = "ToggleAudioBackend",
                              .caption = "TCP Stream", .setting = widgets::stored("audio_backend"),
                              .on_value = "stream", .off_value = "sles"});
  // load() returns whether the stored value equals on_value, so the text "stream" reads as on.
  EXPECT_TRUE(row->load());
  tap(row->caption());
  // Turning the row off writes off_value as text and not a false, so code that reads the key as a
  // string keeps working.
  EXPECT_EQ(stored("audio_backend").as_string(), "sles");
  EXPECT_FALSE(row->load()) << "a value other than the on value reads as off";
  // Unlike set_on_no_signal(), this stores the new state: the key changes from "sles" back to
  // "stream".
  row->set_on(true);  // acts like the user
  EXPECT_EQ(stored("audio_backend").as_string(), "stream");
}

TEST_F(SettingRowsTest, SelectorCaptionStepsAndWraps) {
  write_settings("controls_mode = 1\n");
  SelectorRow* row = controls_mode();
  std::vector<int> changes;
  // The subscriber is added before the first load. The full list checked further down starts with
  // 2, so loading item 1 was not reported as a change.
  row->changed.subscribe(row, [&](int id) { changes.push_back(id); });
  EXPECT_EQ(row->load(), 1);
  EXPECT_EQ(row->control()->text(), "Always");
  tap(row->caption());
  EXPECT_EQ(row->selected(), 2);
  EXPECT_EQ(stored("controls_mode").as_int(), 2);
  // From id 2, the last of three items, the caption steps to 0; an id of 3 must not reach the
  // file.
  tap(row->caption());
  EXPECT_EQ(row->selected(), 0) << "after the last item comes the first";
  EXPECT_EQ(stored("controls_mode").as_int(), 0);
  // Picking from the list is a change too.
  row->control()->grab_focus();
  // Enter opens the list at the selected item 0, Down goes to item 1 and the second Enter picks
  // it. The result depends on the wrap above having left 0 selected.
  key("Enter");
  ASSERT_TRUE(row->control()->is_list_open());
  key("Down");
  key("Enter");
  EXPECT_EQ(row->selected(), 1);
  EXPECT_EQ(stored("controls_mode").as_int(), 1);
  EXPECT_EQ(changes, (std::vector<int>{2, 0, 1}));

  // The manager already holds the earlier value, so the reset that follows is needed for load() to
  // see the 7.
  write_settings("controls_mode = 7\n");  // no such item: the first is shown
  PicoBootManager::reset_for_tests();
  EXPECT_EQ(row->load(), 0);
}

TEST_F(SettingRowsTest, MinusAndPlusStayInTheRangeAndTheCaptionFollowsTheFormat) {
  auto* row = add<SliderRow>({.slider_name = "SliderShaderOpacity", .minus_name = "ButtonShaderOpacityMinus",
                              .plus_name = "ButtonShaderOpacityPlus", .value_name = "LabelShaderOpacityValue",
                              .caption = "Effect strength", .setting = widgets::stored("shader_opacity"),
                              .min = 0, .max = 1, .step = 0.1, .format = "%.0f %%"});
  int changes = 0;
  row->changed.subscribe(row, [&](double) { ++changes; });
  // Starting one step below the top makes the first tap on plus a real change and the next two
  // attempts to leave the range.
  row->set_value_no_signal(0.9);
  // The format gets the shown value as it is, with no scaling to percent: 0.9 printed with no
  // decimals is "1 %", not "90 %".
  EXPECT_EQ(row->value_label()->text(), "1 %");
  tap(row->plus());
  EXPECT_DOUBLE_EQ(row->value(), 1.0);
  EXPECT_EQ(stored("shader_opacity").as_float(), 1.0);
  const std::string at_top = file_text();
  tap(row->plus());
  tap(row->plus());
  EXPECT_DOUBLE_EQ(row->value(), 1.0);
  // The count is the stricter check here: a row that clamped to 1.0 but still reported each tap
  // would give 3.
  EXPECT_EQ(changes, 1) << "nothing moves past the end";
  EXPECT_EQ(file_text(), at_top);

  // Setting the value without a signal adds nothing to the count. Of the two taps on minus only
  // the first moves, from 0.1 to 0, which makes the total 2.
  row->set_value_no_signal(0.1);
  tap(row->minus());
  tap(row->minus());
  EXPECT_DOUBLE_EQ(row->value(), 0.0);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(stored("shader_opacity").as_float(), 0.0);

  auto* pct = add<SliderRow>({.slider_name = "SliderButtonSat", .value_name = "LabelButtonSatValue",
                              .min = 0, .max = 2, .step = 0.01, .format = "%.2f"});
  pct->set_value_no_signal(1.234);
  EXPECT_EQ(pct->value_label()->text(), "1.23");
  // set_value() takes numbers outside the range and clamps them, so 5 with a maximum of 2 becomes
  // 2 and the label follows.
  pct->set_value(5);
  EXPECT_EQ(pct->value_label()->text(), "2.00") << "clamped to the range";
}

// The two halves share one counter: three user actions bring it to 3, and everything done to the
// stored rows afterwards must leave it there.
TEST_F(SettingRowsTest, RowsWithoutAKeyAndLoadingWriteNothing) {
  auto* customize = add<SwitchRow>({.caption_name = "ButtonCustomizeLayout", .switch_name = "ToggleReposition",
                                    .caption = "Customize layout"});
  auto* mode = add<SelectorRow>({.caption_name = "ButtonMode", .selector_name = "OptionMode",
                                 .items = {"One", "Two"}});
  auto* level = add<SliderRow>({.slider_name = "SliderLevel", .minus_name = "ButtonLevelMinus",
                                .plus_name = "ButtonLevelPlus", .value_name = "LabelLevelValue"});
  int changes = 0;
  customize->changed.subscribe(customize, [&](bool) { ++changes; });
  mode->changed.subscribe(mode, [&](int) { ++changes; });
  level->changed.subscribe(level, [&](double) { ++changes; });
  EXPECT_FALSE(customize->is_stored());
  tap(customize->caption());
  tap(mode->caption());
  tap(level->plus());
  EXPECT_EQ(changes, 3) << "the screen still hears the user";
  EXPECT_TRUE(customize->is_on());
  // The file was never created, which is stricter than an unchanged text: an empty settings.cfg
  // would fail too.
  EXPECT_FALSE(fs::exists(file()));

  // Rows with a key, set without acting.
  SwitchRow* sw = haptics();
  SelectorRow* sel = controls_mode();
  SliderRow* sl = saturation();
  sw->changed.subscribe(sw, [&](bool) { ++changes; });
  sel->changed.subscribe(sel, [&](int) { ++changes; });
  sl->changed.subscribe(sl, [&](double) { ++changes; });
  // With no file present each load() falls back to its default, and it must not write that default
  // out.
  sw->load();
  sel->load();
  sl->load();
  sw->set_on_no_signal(true);
  sel->select_no_signal(2);
  sl->set_value_no_signal(1.5);
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(sw->is_on());
  // The visible text still follows the silent setters: id 2 shows "Never", and 1.5 shows "1.50"
  // although no format was given.
  EXPECT_EQ(sel->control()->text(), "Never");
  EXPECT_EQ(sl->value_label()->text(), "1.50");
}

// Each link is checked from both ends, since a neighbour set on one side says nothing about the
// way back. The slider forms a chain of three: minus, slider, plus.
TEST_F(SettingRowsTest, CaptionAndControlAreEachOthersSideNeighbours) {
  SwitchRow* sw = haptics();
  SelectorRow* sel = controls_mode();
  SliderRow* sl = saturation();
  EXPECT_EQ(sw->caption()->focus_neighbour(Side::RIGHT), sw->control());
  EXPECT_EQ(sw->control()->focus_neighbour(Side::LEFT), sw->caption());
  EXPECT_EQ(sel->caption()->focus_neighbour(Side::RIGHT), sel->control());
  EXPECT_EQ(sel->control()->focus_neighbour(Side::LEFT), sel->caption());
  EXPECT_EQ(sl->minus()->focus_neighbour(Side::RIGHT), sl->control());
  EXPECT_EQ(sl->control()->focus_neighbour(Side::LEFT), sl->minus());
  EXPECT_EQ(sl->control()->focus_neighbour(Side::RIGHT), sl->plus());
  EXPECT_EQ(sl->plus()->focus_neighbour(Side::LEFT), sl->control());
  // The names given in the parameters end up on the inner controls, so a search from the root
  // finds the switch itself and not the row around it.
  EXPECT_EQ(tree->root()->find_descendant("ToggleHaptic"), sw->control());
  EXPECT_EQ(tree->root()->find_descendant("LabelSaturationValue"), sl->value_label());
}

TEST_F(SettingRowsTest, KeyboardAndControllerInsideAWindow) {
  SwitchRow* sw = haptics();
  SelectorRow* sel = controls_mode();
  SliderRow* sl = saturation();
  // No file exists, so this puts the slider at its default of 1.0, the starting point for the
  // numbers at the end of the test.
  sl->load();

  // Keys: across a row and back, accept on the caption and on the switch.
  sw->caption()->grab_focus();
  key("Right");
  EXPECT_EQ(tree->focus_owner(), sw->control());
  key("Enter");
  EXPECT_TRUE(stored("haptic_enabled").as_bool(false));
  key("Left");
  EXPECT_EQ(tree->focus_owner(), sw->caption());
  key("Enter");
  EXPECT_FALSE(stored("haptic_enabled").as_bool(true));

  // The controller: the d-pad moves along the rows, a presses the caption.
  pad("dpdown");
  EXPECT_EQ(tree->focus_owner(), sel->caption());
  pad("a");
  EXPECT_EQ(stored("controls_mode").as_int(), 1);
  pad("dpright");
  EXPECT_EQ(tree->focus_owner(), sel->control());
  pad("a");
  EXPECT_TRUE(sel->control()->is_list_open()) << "a opens the selector's list";
  // The list opens at item 1, which the caption press has just selected, so one step down picks
  // item 2.
  pad("dpdown");
  pad("a");
  EXPECT_FALSE(sel->control()->is_list_open());
  EXPECT_EQ(stored("controls_mode").as_int(), 2);

  // On the slider the d-pad's sides move it a step; minus and plus sit beside it.
  sl->minus()->grab_focus();
  pad("dpright");
  ASSERT_EQ(tree->focus_owner(), sl->control());
  // Two steps of 0.05 down from 1.0 store 0.9. The first press also shows that left does not go
  // back to minus, as the second would then change nothing.
  pad("dpleft");
  pad("dpleft");
  EXPECT_DOUBLE_EQ(stored("saturation").as_float(), 0.9);
  pad("dpright");
  EXPECT_DOUBLE_EQ(stored("saturation").as_float(), 0.95);
  sl->plus()->grab_focus();
  pad("a");
  EXPECT_DOUBLE_EQ(stored("saturation").as_float(), 1.0);
  // On the plus button left moves the focus again, so the value stays at the 1.00 checked below.
  pad("dpleft");
  EXPECT_EQ(tree->focus_owner(), sl->control());
  EXPECT_EQ(sl->value_label()->text(), "1.00");
}

TEST_F(SettingRowsTest, LayoutSizesFollowTheFontSizeAndFactor) {
  SwitchRow* sw = haptics();
  SelectorRow* sel = controls_mode();
  SliderRow* sl = saturation();
  // Measured before scaling, as the checks below multiply it by k themselves.
  const Vec2 switch_natural = sw->control()->minimum_size();
  const float k = 2.0f;
  sw->apply_ui_scale(20, k);
  sel->apply_ui_scale(20, k);
  sl->apply_ui_scale(20, k);
  // The checks below read rectangles, and those are brought up to date by a layout pass after the
  // new sizes are set.
  tree->update_layout();

  EXPECT_EQ(sw->caption()->font_size(), 20);
  EXPECT_EQ(sel->caption()->font_size(), 20);
  EXPECT_EQ(sl->caption()->font_size(), 20);
  EXPECT_EQ(sl->minus()->font_size(), 20);
  // For a font size of 20 the value label gets 17 and the selector 10; as the selector is drawn at
  // 1.2, its text comes out at about 12.
  EXPECT_EQ(sl->value_label()->font_size(), 17);
  EXPECT_EQ(sel->control()->font_size(), 10);

  // The switch is drawn at k times its size in a slot of 70k by max(30, its height)k, centred
  // vertically; its drawn rectangle is what the pointer hits.
  const Control* slot = sw->control()->parent()->as_control();
  // rect() is the slot's own size, here 70 * 2 = 140, while global_rect() below includes the scale
  // the switch is drawn with.
  EXPECT_EQ(slot->rect().w, 140);
  EXPECT_EQ(slot->rect().h, std::round(std::max(30.0f, switch_natural.y) * k));
  const Rect drawn = sw->control()->global_rect();
  EXPECT_FLOAT_EQ(drawn.w, switch_natural.x * k);
  EXPECT_FLOAT_EQ(drawn.h, switch_natural.y * k);
  const Rect slot_rect = slot->global_rect();
  // The space above the switch equals the space below it, give or take one unit for rounding.
  EXPECT_NEAR(drawn.y - slot_rect.y, bottom_of(slot_rect) - bottom_of(drawn), 1.0f);
  // Two units inside the lower right corner of the drawn switch. At twice its size this point lies
  // beyond the unscaled rectangle, so a hit test that ignored the scale would miss it.
  const Vec2 far_corner{drawn.x + drawn.w - 2, drawn.y + drawn.h - 2};
  tree->push_event(pin::make_touch(0, far_corner, true));
  tree->push_event(pin::make_touch(0, far_corner, false));
  EXPECT_TRUE(sw->is_on());

  // The selector at 0.6k in a slot of 120k; the slider at k across the row.
  EXPECT_NEAR(sel->control()->parent()->as_control()->rect().w,
              std::max(240.0f, sel->control()->minimum_size().x * 1.2f), 0.5f);
  // 0.6 * 2 = 1.2, the same factor that the minimum width is multiplied by in the check above.
  EXPECT_FLOAT_EQ(sel->control()->global_transform().scale.x, 1.2f);
  EXPECT_FLOAT_EQ(sl->control()->global_transform().scale.y, k);
  EXPECT_NEAR(sl->control()->global_rect().h, sl->control()->minimum_size().y * k, 0.5f);
}

}  // namespace
