// The engine's views driven headless: the remapping editor (capture, conflicts, reset, the modes,
// a rebuild on resize), the help window the first time game keys apply, and the toast.
#include "input/physkb/physkb.h"
#include "input/physkb/physkb_editor.h"
#include "input/physkb/physkb_help.h"
#include "input/physkb/physkb_toast.h"
#include "platform/input/keys.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "widgets/setting_rows.h"
#include "widgets/ui_utils.h"

#include <gtest/gtest.h>

#include "physkb_fixture.h"

namespace {

using input::PhysKb;
using input::PhysKbEditor;
using input::PhysKbHelp;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;
namespace pk = input::physkb;
namespace ui = platform::ui;
namespace pi = platform::input;

const platform::Color kOrange(1.0f, 0.64f, 0.0f, 1);

// Takes the same key names as press(), so a pushed key and the expected binding can be written
// alike.
int code(const char* name) { return pi::scancode_for_name(name); }

using PhysKbViews = physkbtest::Headless;

TEST_F(PhysKbViews, BindingSaveToF2ShowsF2AndTheWayBack) {
  start();
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(hub->input_blocked()) << "no key reaches PICO-8 while the editor is open";
  // A change of binding updates the row's widgets in place, so this pointer stays good while the
  // editor is open. After a resize or a new open_editor() the row has to be asked for again.
  const PhysKbEditor::Row* r = ed->row("sc_save");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->native, nullptr);
  EXPECT_EQ(r->native->text(), "PICO-8: Ctrl+S");
  EXPECT_EQ(r->bind->text(), "Ctrl+S");
  // The button back to the default is shown only while the binding differs from it.
  EXPECT_FALSE(r->def->is_visible());

  r->bind->press();
  EXPECT_EQ(ed->capturing(), "sc_save");
  EXPECT_EQ(r->bind->text(), PhysKbEditor::CAPTURE_TEXT);
  EXPECT_TRUE(r->bind->is_pressed());
  EXPECT_TRUE(press("F2"));
  press("F2", 0, false);
  EXPECT_EQ(ed->capturing(), "");
  EXPECT_EQ(engine->get_binding("sc_save"), pk::combo(0, code("F2")));
  EXPECT_EQ(r->bind->text(), "F2");
  EXPECT_FALSE(r->bind->is_pressed());
  EXPECT_TRUE(r->def->is_visible());
  EXPECT_EQ(r->native->text(), "PICO-8: Ctrl+S");

  r->def->press();
  EXPECT_EQ(r->bind->text(), "Ctrl+S");
  EXPECT_FALSE(r->def->is_visible());
  EXPECT_FALSE(r->clear->is_disabled());
  // An action without a key shows "-". Nothing is left to clear, so that button is disabled, but
  // an empty binding differs from the default and the way back is offered.
  r->clear->press();
  EXPECT_EQ(r->bind->text(), "-");
  EXPECT_TRUE(r->clear->is_disabled());
  EXPECT_TRUE(r->def->is_visible());

  ed->close();
  // The close takes effect with the next frame, and only then do keys reach PICO-8 again.
  frames();
  EXPECT_FALSE(hub->input_blocked());
}

TEST_F(PhysKbViews, AConflictWarnsOnBothRowsInOrange) {
  start();
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  const PhysKbEditor::Row* left = ed->row("game_left");
  const PhysKbEditor::Row* right = ed->row("game_right");
  // Taken from a row outside the conflict, as the colour the two rows must differ from now and
  // return to later.
  const platform::Color normal = ed->row("game_up")->bind->style().text;
  EXPECT_FALSE(left->warning->is_visible());

  // The game rows are on screen: a tap on the bind button starts the capture.
  tap(left->bind);
  ASSERT_EQ(ed->capturing(), "game_left");
  // D is the default of game_right, so both actions now share it. The key's press alone completes
  // the capture; no release is sent here.
  press("D");
  EXPECT_EQ(left->bind->text(), "D");
  EXPECT_TRUE(left->warning->is_visible());
  EXPECT_EQ(left->warning->text(), "⚠ also used by: Right");
  EXPECT_TRUE(right->warning->is_visible());
  EXPECT_EQ(right->warning->text(), "⚠ also used by: Left");
  for (const auto* r : {left, right}) {
    EXPECT_EQ(r->bind->style().text, kOrange);
    EXPECT_EQ(r->warning->color(), kOrange);
  }
  EXPECT_EQ(ed->row("game_up")->bind->style().text, normal);

  // Only Left changes, yet the warning has to go from Right as well, so each change makes the
  // editor work out the conflicts of all rows again.
  left->def->press();
  EXPECT_FALSE(left->warning->is_visible());
  EXPECT_FALSE(right->warning->is_visible());
  EXPECT_EQ(right->bind->style().text, normal);
}

TEST_F(PhysKbViews, ModifiersHeldFirstBelongToTheCombinationAlone) {
  start();
  hub->vkb_setstate("Alt", true);  // an on-screen modifier, held before the editor opened
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  const PhysKbEditor::Row* r = ed->row("sc_run");
  r->bind->press();
  // Ctrl alone binds nothing, neither pressed nor repeated nor let go.
  press("Ctrl", pi::MOD_CTRL);
  // Key repeat sends the held modifier again as a key-down, which must not be taken for a complete
  // combination either.
  tree->push_event(pi::make_key("Ctrl", true, pi::MOD_CTRL, 0, true));
  press("Ctrl", 0, false);
  EXPECT_EQ(ed->capturing(), "sc_run");
  // The old binding stays in force until a full combination arrives, so a capture given up half
  // way loses nothing.
  EXPECT_EQ(engine->get_binding("sc_run"), pk::combo(pk::M_CTRL, code("R")));
  EXPECT_EQ(r->bind->text(), PhysKbEditor::CAPTURE_TEXT);
  // Ctrl, then Q: Ctrl+Q, and the on-screen Alt counts as held.
  press("Ctrl", pi::MOD_CTRL);
  press("Q", pi::MOD_CTRL);
  EXPECT_EQ(ed->capturing(), "");
  // Ctrl comes with the key event and Alt from the hub's on-screen state, and the two are joined:
  // Q with Ctrl gives M_CTRL | M_ALT. The label puts Ctrl before Alt.
  EXPECT_EQ(engine->get_binding("sc_run"), pk::combo(pk::M_CTRL | pk::M_ALT, code("Q")));
  EXPECT_EQ(r->bind->text(), "Ctrl+Alt+Q");
  ed->close();
  frames();

  // With Alt off, the same two keys give plain Ctrl+Q. That is the default of sc_quit, so now both
  // rows warn.
  hub->vkb_setstate("Alt", false);
  ed = open_editor();
  r = ed->row("sc_run");
  r->bind->press();
  press("Ctrl", pi::MOD_CTRL);
  press("Q", pi::MOD_CTRL);
  EXPECT_EQ(engine->get_binding("sc_run"), pk::combo(pk::M_CTRL, code("Q")));
  EXPECT_EQ(r->warning->text(), "⚠ also used by: Quit PICO-8");
  EXPECT_EQ(ed->row("sc_quit")->warning->text(), "⚠ also used by: Run cart");
}

TEST_F(PhysKbViews, BackCancelsACaptureAndThenClosesTheEditor) {
  start();
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  const PhysKbEditor::Row* r = ed->row("game_up");
  r->bind->press();
  // The platform's back key: its key event, then the back request.
  press("F12");
  // F12 came in first as an ordinary key while the capture was running. It must not be stored, or
  // leaving a capture with the back key would bind that key; game_up is therefore still W below.
  tree->push_event(pi::BackRequestEvent{});
  press("F12", 0, false);
  frames();
  EXPECT_EQ(ed->capturing(), "");
  EXPECT_EQ(engine->get_binding("game_up"), pk::combo(0, code("W")));
  EXPECT_EQ(r->bind->text(), "W");
  ASSERT_EQ(window(PhysKbEditor::NODE_NAME), ed) << "the back request only ended the capture";

  // Starting a capture on another row moves it there.
  r->bind->press();
  // Only one capture runs at a time. The row that loses it shows its binding again instead of the
  // prompt, and nothing is stored for it.
  ed->row("game_down")->bind->press();
  EXPECT_EQ(ed->capturing(), "game_down");
  EXPECT_FALSE(r->bind->is_pressed());
  EXPECT_EQ(r->bind->text(), "W");
  ed->row("game_down")->bind->press();
  EXPECT_EQ(ed->capturing(), "") << "its own button again stops it";

  // With no capture left to cancel, the same request now closes the window.
  tree->push_event(pi::BackRequestEvent{});
  frames();
  EXPECT_EQ(window(PhysKbEditor::NODE_NAME), nullptr);
}

TEST_F(PhysKbViews, AResizeBuildsTheEditorAnewAndCancelsTheCapture) {
  start(1280, 720);
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  // The sizes fit 3 % of the shorter side, rounded down: 720 gives 21.6 and so 21, and 800 gives
  // 24 after the resize. The scale is a tenth of the font size, 2.1 and 2.4.
  EXPECT_EQ(ed->font(), 21);
  EXPECT_FLOAT_EQ(ed->scale(), 2.1f);
  // This section starts closed. Opening it makes the content longer and gives the rebuild an open
  // section to keep. The frames and the layout pass come before the scroll, whose range depends on
  // the content's size, and the check after it proves that 300 was not cut down.
  ed->section("chars")->header()->press();
  frames(20);
  tree->update_layout();
  ed->scroll()->set_scroll({0, 300});
  ASSERT_EQ(ed->scroll()->scroll().y, 300);
  ed->row("game_up")->bind->press();
  ASSERT_EQ(ed->capturing(), "game_up");

  // The editor object stays the same and builds its contents again, so ed is still good but rows,
  // sections and the body are looked up anew below.
  tree->set_viewport_size({800, 1200});
  frames(2);
  EXPECT_EQ(ed->capturing(), "");
  EXPECT_EQ(ed->row("game_up")->bind->text(), "W");
  EXPECT_FALSE(ed->row("game_up")->bind->is_pressed());
  EXPECT_EQ(ed->font(), 24);
  EXPECT_FLOAT_EQ(ed->scale(), 2.4f);
  EXPECT_EQ(ed->scroll()->scroll().y, 300) << "the scroll position survives";
  EXPECT_TRUE(ed->section("chars")->is_open()) << "and so do the open sections";
  auto* body = ed->find_as<ui::MarginContainer>("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->margin(ui::Side::LEFT), 48);
  EXPECT_EQ(body->margin(ui::Side::TOP), 96);
  // If the old capture were still listening, K would become the key for game_up.
  press("K");
  EXPECT_EQ(engine->get_binding("game_up"), pk::combo(0, code("W"))) << "no capture after the rebuild";
}

TEST_F(PhysKbViews, GroupsSectionsAndTheModeRows) {
  start();
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->no_keyboard_warning(), nullptr) << "a keyboard is there";
  const std::pair<const char*, bool> open_at_start[] = {
      {"game", true}, {"keys", true}, {"chars", false}, {"shortcuts", false}, {"app", false}};
  for (const auto& [group, open] : open_at_start) EXPECT_EQ(ed->section(group)->is_open(), open) << group;
  EXPECT_EQ(ed->section("game")->header()->text(), "🔽 🎮 GAME KEYS");
  EXPECT_EQ(ed->section("app")->header()->text(), "▶\uFE0F 📱 APP");
  ed->section("app")->header()->press();
  EXPECT_EQ(ed->section("app")->header()->text(), "🔽 📱 APP");
  EXPECT_FALSE(ed->is_collapsed("app"));
  // Counts the actions that have a row. An action added with its row makes this 97, so the number
  // has to be changed with the table; one without a row leaves the count as it is.
  int rows = 0;
  for (const pk::Action& a : pk::actions()) rows += ed->row(a.id) != nullptr;
  EXPECT_EQ(rows, 96);
  EXPECT_EQ(ed->row("sc_quit")->native->text(), "PICO-8: Ctrl+Q");
  // Game keys have no PICO-8 key of their own to show, so native is null on their rows and has to
  // be checked before use.
  EXPECT_EQ(ed->row("game_left")->native, nullptr);

  // The mode rows call the engine (which stores); the caption steps to the next entry.
  ed->remap_row()->caption()->press();
  EXPECT_EQ(engine->remap_mode(), PhysKb::Remap::ALWAYS);
  // The choices stand in the order of the stored numbers: entry 2 is OFF and is read back as 2
  // below, just as one step on from Auto is ALWAYS, stored as 1.
  ed->game_keys_row()->choose(2);
  EXPECT_EQ(engine->game_keys_mode(), PhysKb::GameKeys::OFF);
  ed->help_row()->caption()->press();
  EXPECT_FALSE(engine->show_help());
  // The fallbacks 0, 0 and true all differ from the values expected, so a setting that was never
  // stored would fail the check.
  EXPECT_EQ(PicoBootManager::get_setting(PhysKb::SECTION, "remap_mode", 0).as_int(), 1);
  EXPECT_EQ(PicoBootManager::get_setting(PhysKb::SECTION, "game_keys_mode", 0).as_int(), 2);
  EXPECT_FALSE(PicoBootManager::get_setting(PhysKb::SECTION, "show_help", true).as_bool(true));

  // A change made elsewhere shows at once; a second open_editor opens no second editor.
  engine->set_binding("tab", pk::combo(pk::M_ALT, code("T")));
  EXPECT_EQ(ed->row("tab")->bind->text(), "Alt+T");
  engine->open_editor();
  frames();
  int editors = 0;
  for (ui::Window* w : tree->windows()) editors += w->name() == PhysKbEditor::NODE_NAME;
  EXPECT_EQ(editors, 1);

  ed->close();
  frames();
  // The engine's clock stands still in this test, so the notice appears on opening without waiting
  // for the check made once a second.
  bridge.physical_keyboard = false;
  ed = open_editor();
  ASSERT_NE(ed->no_keyboard_warning(), nullptr);
  EXPECT_EQ(ed->no_keyboard_warning()->text(),
            "No physical keyboard detected. If you have one, set Remap keys to Always.");
  EXPECT_EQ(ed->no_keyboard_warning()->color(), kOrange);
}

TEST_F(PhysKbViews, ResetAllAsksFirst) {
  start();
  // Moves the key away from its default I, so that both a refused and a confirmed reset can be
  // seen.
  engine->set_binding("game_o", pk::combo(0, code("K")));
  PhysKbEditor* ed = open_editor();
  ASSERT_NE(ed, nullptr);
  ed->reset_button()->press();
  frames(2);
  auto* dialog = dynamic_cast<widgets::DialogOverlay*>(window(widgets::CONFIRM_DIALOG_NAME));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text_label()->text(), "RESET ALL KEY BINDINGS?");
  EXPECT_EQ(dialog->confirm_button()->text(), "YES");
  EXPECT_EQ(dialog->cancel_button()->text(), "NO");
  // The focus starts on NO, so a confirm key pressed by accident keeps the bindings.
  EXPECT_EQ(tree->focus_owner(), dialog->cancel_button());
  ed->reset_button()->press();
  int dialogs = 0;
  for (ui::Window* w : tree->windows())
    dialogs += w->name() == widgets::CONFIRM_DIALOG_NAME && w->is_visible() && !w->is_closing();
  EXPECT_EQ(dialogs, 1) << "one confirmation at a time";

  dialog->cancel_button()->press();
  frames();
  EXPECT_EQ(window(widgets::CONFIRM_DIALOG_NAME), nullptr);
  EXPECT_EQ(engine->get_binding("game_o"), pk::combo(0, code("K")));

  // The first dialog is closed, so its pointer is not used again and the new one is looked up.
  ed->reset_button()->press();
  frames();
  dialog = dynamic_cast<widgets::DialogOverlay*>(window(widgets::CONFIRM_DIALOG_NAME));
  ASSERT_NE(dialog, nullptr);
  dialog->confirm_button()->press();
  frames();
  EXPECT_EQ(window(widgets::CONFIRM_DIALOG_NAME), nullptr);
  EXPECT_EQ(engine->get_binding("game_o"), pk::combo(0, code("I")));
  // The open editor shows the restored key without being opened again.
  EXPECT_EQ(ed->row("game_o")->bind->text(), "I");
}

TEST_F(PhysKbViews, HelpOpensOnceARunUntilDontShowAgain) {
  start();
  show_screen(PhysKb::NAV_GAME);
  auto* help = dynamic_cast<PhysKbHelp*>(window(PhysKbHelp::NODE_NAME));
  ASSERT_NE(help, nullptr) << "game keys applied for the first time";
  EXPECT_EQ(help->field("move"), "W A S D");
  EXPECT_EQ(help->field("o"), "I");
  EXPECT_EQ(help->field("x"), "O");
  EXPECT_EQ(help->field("pause"), "P");
  EXPECT_EQ(help->font_size(), 21);
  EXPECT_EQ(help->panel()->custom_minimum_size().x, 792);  // min(0.85 × 1280, 1.1 × 720)
  EXPECT_TRUE(hub->input_blocked());
  EXPECT_EQ(tree->focus_owner(), help->ok_button());
  EXPECT_EQ(help->check_button()->text(), "[ ] Don't show again");
  // No frame is run before the next checks, so the window has to follow the new size at once. The
  // width is now min(0.85 × 800, 1.1 × 600) = min(680, 660) = 660.
  tree->set_viewport_size({800, 600});
  EXPECT_EQ(help->font_size(), 18);
  EXPECT_EQ(help->panel()->custom_minimum_size().x, 660);

  help->ok_button()->press();
  frames();
  EXPECT_EQ(window(PhysKbHelp::NODE_NAME), nullptr);
  EXPECT_FALSE(hub->input_blocked());
  // Game keys apply on this screen as well, so the window would open again if the engine did not
  // remember that it was shown in this run.
  show_screen(PhysKb::NAV_SPLORE);
  EXPECT_EQ(window(PhysKbHelp::NODE_NAME), nullptr) << "once a run";
  EXPECT_TRUE(PicoBootManager::get_setting(PhysKb::SECTION, "show_help").as_bool(false)) << "left unticked";

  // Left unticked: the next start shows it again; ticked and cancelled by a controller: never.
  start();
  // The second start() has dropped the old tree, so help is looked up afresh. The settings file is
  // the same one, with show_help still on.
  show_screen(PhysKb::NAV_GAME);
  help = dynamic_cast<PhysKbHelp*>(window(PhysKbHelp::NODE_NAME));
  ASSERT_NE(help, nullptr);
  help->check_button()->press();
  EXPECT_EQ(help->check_button()->text(), "[X] Don't show again");
  // The tick has to be saved when the window is cancelled too, not only on OK. The file is read
  // below because the next start() depends on what was written there.
  tree->push_event(pi::make_gamepad_button(0, "b", true));
  tree->push_event(pi::make_gamepad_button(0, "b", false));
  frames();
  EXPECT_EQ(window(PhysKbHelp::NODE_NAME), nullptr);
  EXPECT_NE(stored_file().find("show_help = false"), std::string::npos) << stored_file();

  start();
  show_screen(PhysKb::NAV_GAME);
  EXPECT_EQ(window(PhysKbHelp::NODE_NAME), nullptr);
  EXPECT_TRUE(engine->toast()->is_visible()) << "the toast tells instead";
}

TEST_F(PhysKbViews, TheKeyboardIsLookedForOnceASecond) {
  platform::LogCapture logs;
  // Has to exist before start(), because the first line is logged during the frames run there.
  start();
  EXPECT_TRUE(engine->has_keyboard()) << "looked for on the first frame";
  EXPECT_TRUE(engine->is_active());
  EXPECT_EQ(logs.count("PhysKb: physical keyboard detected"), 1);
  bridge.physical_keyboard = false;
  // The last look was at 50000. At 50999 the three frames must not look again, and with 1 ms more
  // the full 1000 ms are reached and the removal is noticed.
  now += 999;
  frames(3);
  EXPECT_TRUE(engine->has_keyboard());
  now += 1;
  frames();
  EXPECT_FALSE(engine->has_keyboard());
  EXPECT_FALSE(engine->is_active()) << "Auto follows the keyboard";
  EXPECT_EQ(logs.count("PhysKb: physical keyboard removed"), 1);
  // More looks fall due here but nothing has changed. The text counted is the common beginning of
  // both messages, so 2 means one line for detected and one for removed.
  now += 5000;
  frames();
  EXPECT_EQ(logs.count("PhysKb: physical keyboard"), 2) << "a line per change only";
}

TEST_F(PhysKbViews, TheToastShowsFadesAndRestarts) {
  start();
  input::PhysKbToast* toast = engine->toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->parent(), hub);
  EXPECT_FALSE(toast->is_visible());
  toast->show_message("GAME KEYS ON\nDOUBLE-TAP SHIFT TO SWITCH OFF");
  tree->update_layout();
  EXPECT_TRUE(toast->is_visible());
  EXPECT_EQ(toast->label()->font_size(), 21);
  EXPECT_EQ(toast->position().y, 43);  // 6 % of 720
  // Centred across the width, 1280 / 2 = 640, with one pixel allowed for rounding.
  EXPECT_NEAR(toast->position().x + toast->size().x / 2, 640, 1);
  EXPECT_EQ(toast->size(), toast->minimum_size());

  frames(38, 0.05);  // 1.9 s
  EXPECT_FLOAT_EQ(toast->opacity(), 1);
  frames(6, 0.05);  // 2.2 s: half way out
  // The values fit a message that stays for 2 s and then fades over 0.4 s: 0.2 / 0.4 leaves 0.5
  // here, and 0.1 / 0.4 leaves 0.75 further down. One frame of 0.05 s is worth 0.125, so the
  // tolerance of 0.13 allows for a slip of one frame.
  EXPECT_NEAR(toast->opacity(), 0.5, 0.13);
  EXPECT_TRUE(toast->is_visible());

  // A new message in the middle of the fade brings back full opacity and starts the time from
  // zero. Without that the toast would be gone long before the 2.1 s below.
  toast->show_message("GAME KEYS OFF\nDOUBLE-TAP SHIFT TO SWITCH ON");
  EXPECT_FLOAT_EQ(toast->opacity(), 1);
  frames(42, 0.05);  // 2.1 s after the new message
  EXPECT_TRUE(toast->is_visible());
  EXPECT_NEAR(toast->opacity(), 0.75, 0.13);
  // In all 50 frames, 2.5 s after the second message, which is past the end of the fade.
  frames(8, 0.05);
  EXPECT_FALSE(toast->is_visible());
}

}  // namespace
