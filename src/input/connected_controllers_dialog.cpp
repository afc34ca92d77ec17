/*
 * Lists the connected gamepads in rows whose selectors write roles into ControllerUtils, store
 * them at once and then tell the streamer's arranger. fill_list throws the rows away and builds
 * new ones, from the constructor and again on a gamepad device event, and ends in fit, which
 * scales and centres the panel. on_ready blocks input through the streamer and on_exit_tree lifts
 * the block, so the two must stay paired. input turns a gamepad's accept into activating the
 * focused control and its cancel into closing. The row buttons open a test window for one device
 * number or append a commented template to a text file in the public folder.
 */
#include "input/connected_controllers_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "input/controller_test_dialog.h"
#include "input/controller_utils.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "widgets/ui_utils.h"

namespace input {

namespace ui = platform::ui;
namespace pi = platform::input;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;

namespace {

constexpr int kFont = 10;  // design units; the whole panel is scaled by the scale factor

// One choice of a row's selector. The role doubles as the item id, so a stored role is looked up
// by value and not by position.
struct RoleEntry {
  const char* caption;
  int role;
};
// Auto has to stay first, because fill_list falls back to item 0 when a role has no item of its
// own.
constexpr RoleEntry kRoles[] = {{"Auto", ControllerUtils::ROLE_AUTO},
                                {"Player 1", ControllerUtils::ROLE_P1},
                                {"Player 2", ControllerUtils::ROLE_P2},
                                {"Disabled", ControllerUtils::ROLE_DISABLED}};

// Without a streamer instance there is nothing to block and the call does nothing.
void set_blocked(bool on) {
  if (PicoVideoStreamer* hub = PicoVideoStreamer::instance) hub->set_input_blocked(on);
}

// The roles reach the settings file at once, so that a choice survives the app ending before
// the options menu next stores everything.
void store_roles() {
  // The dictionary is built from the whole map, not from the row that changed, so it also holds
  // the roles of controllers that are not connected now.
  platform::settings::Dict d;
  for (const auto& [name, role] : ControllerUtils::controller_assignments) d[name] = role;
  PicoBootManager::set_setting("settings", "controller_assignments", d);
}

}  // namespace

ConnectedControllersDialog::ConnectedControllersDialog() : Window(NODE_NAME) {
  set_background(platform::Color(0, 0, 0, 0.6f));
  auto* panel = make_child<ui::Panel>("Panel");
  panel->set_theme_type("DialogPanel");
  panel_ = panel;
  auto* margin = panel->make_child<ui::MarginContainer>("Margin", 10);
  auto* column = margin->make_child<ui::VBox>("Column");
  column->set_separation(8);
  auto* title = column->make_child<ui::Label>("Title", "Connected controllers");
  title->set_font_size(kFont + 2);
  title->set_align(ui::HAlign::CENTER);
  list_ = column->make_child<ui::VBox>("List");
  list_->set_separation(4);
  empty_ = column->make_child<ui::Label>("EmptyLabel", "No controllers connected.");
  empty_->set_font_size(kFont);
  empty_->set_theme_type("DimLabel");
  empty_->set_align(ui::HAlign::CENTER);
  close_ = column->add_child(widgets::UIUtils::create_pixel_button("Close", kFont));
  close_->set_name("CloseBtn");
  close_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  close_->pressed.subscribe(this, [this] { close(); });
  // This comes last because it uses list_, empty_ and close_. The fit at its end returns early
  // while the dialog is in no tree, which is why on_ready fits again.
  fill_list();
}

ConnectedControllersDialog::~ConnectedControllersDialog() = default;

// Counts UTF-8 code points, not bytes, in the lower-cased name. "Wireless Controller Pro" has 23,
// so it is cut after 20 and shown as "wireless controller ...", while a name of exactly 20 stays
// whole.
std::string ConnectedControllersDialog::shown_name(const std::string& name) {
  std::string s = ControllerUtils::key_of(name);
  // Cut between code points, never inside one.
  std::size_t cut = 0;
  int count = 0;
  while (cut < s.size() && count < SHOWN_NAME_MAX) {
    // One round steps over a lead byte and then over its continuation bytes, whose top bits are
    // 10. A two-byte letter moves cut by 2 but count by 1.
    ++cut;
    while (cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) ++cut;
    ++count;
  }
  return cut < s.size() ? s.substr(0, cut) + "..." : s;
}

void ConnectedControllersDialog::fill_list() {
  // Old rows are hidden at once and queued for freeing. Clearing rows_ afterwards keeps rows()
  // from handing out pointers to them.
  for (ui::Control* r : rows_) {
    r->hide();
    r->queue_free();
  }
  rows_.clear();
  int i = 0;
  for (const pi::GamepadInfo& d : pi::Gamepads::connected()) {
    // A disabled controller passes this test and keeps its row; without one the user could not
    // switch it on again here.
    if (ControllerUtils::is_system_ignored(d)) continue;
    platform::log("Found controller: " + ControllerUtils::key_of(d.name));
    platform::log("Info: " + d.info());
    // i counts rows and not devices, so the names run Row0, Row1 without a gap when a system
    // device is skipped.
    auto* row = list_->make_child<ui::HBox>("Row" + std::to_string(i++));
    row->set_separation(6);
    auto* name = row->make_child<ui::Label>("NameLabel", shown_name(d.name));
    name->set_font_size(kFont);
    name->set_custom_minimum_size({130, 0});
    name->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
    auto* role = row->make_child<ui::Selector>("RoleOption");
    role->set_font_size(kFont);
    for (const auto& r : kRoles) role->add_item(r.caption, r.role);
    // The role is matched by id: ROLE_P2 is 1 but sits at index 2. A negative index, for a role
    // without an item, becomes 0, which is Auto. Selecting before the handler is subscribed keeps
    // the building of a row from storing roles.
    role->select(std::max(0, role->index_of_id(ControllerUtils::get_controller_role(d))));
    // The device is captured by copy, so the handler does not depend on the list being looped over
    // here.
    role->item_selected.subscribe(this, [role, d](int index) {
      // The map has to be changed before store_roles, which writes out what the map holds at that
      // moment.
      ControllerUtils::set_controller_role(d, role->item_id(index));
      store_roles();
      if (PicoVideoStreamer* hub = PicoVideoStreamer::instance; hub && hub->arranger())
        hub->arranger()->update_controller_state();
    });
    auto* test = row->add_child(widgets::UIUtils::create_pixel_button("Test", kFont));
    test->set_name("TestBtn");
    // The device number is enough for the test window, which compares it with the number in
    // incoming events.
    const int device = d.device;
    test->pressed.subscribe(this, [this, device] { open_test_window(device); });
    auto* exp = row->add_child(widgets::UIUtils::create_pixel_button("Export", kFont));
    exp->set_name("ExportBtn");
    exp->pressed.subscribe(this, [d] { export_mapping_template(d); });
    // Within a row: name aside, the role selector and the two buttons side by side.
    role->set_focus_neighbour(ui::Side::RIGHT, test);
    test->set_focus_neighbour(ui::Side::LEFT, role);
    test->set_focus_neighbour(ui::Side::RIGHT, exp);
    exp->set_focus_neighbour(ui::Side::LEFT, test);
    rows_.push_back(row);
  }
  // rows_ holds just the rows made above, so a system device on its own still shows the empty
  // label.
  empty_->set_visible(rows_.empty());
  // The default focus is set anew on each fill, since the previous one may lie in a row that is
  // now queued for freeing. With no rows it goes to the close button, so a controller can still
  // leave the dialog.
  ui::Control* first = rows_.empty() ? static_cast<ui::Control*>(close_)
                                     : rows_.front()->find_as<ui::Control>("RoleOption");
  set_default_focus(first);
  // More or fewer rows change the panel's minimum size, so it has to be measured and centred
  // again.
  fit();
}

void ConnectedControllersDialog::set_scale_factor(float k) {
  // The lower bound keeps the scale above zero, so fit cannot collapse or mirror the panel.
  scale_factor_ = std::clamp(k, 0.1f, 10.0f);
  fit();
}

void ConnectedControllersDialog::fit() {
  ui::SceneTree* t = tree();
  if (!t) return;
  // The layout is brought up to date before measuring; otherwise the minimum size could miss rows
  // that were just added or removed.
  t->update_layout();
  const platform::Vec2 screen = t->viewport_size();
  const platform::Vec2 s = panel_->minimum_size();
  panel_->set_size(s);
  float scale = scale_factor_;
  // Keeps 20 units free at either side by shrinking below the wanted scale, never by enlarging. A
  // 300 × 200 panel at scale 3 on an 800 × 600 screen would be 900 wide, over the 760 allowed, so
  // the scale becomes min(3, 760/300, 560/200), about 2.53. The max with 1 avoids dividing by zero
  // for an empty panel.
  if (s.x * scale > screen.x - 40 || s.y * scale > screen.y - 40)
    scale = std::min({scale, (screen.x - 40) / std::max(1.0f, s.x), (screen.y - 40) / std::max(1.0f, s.y)});
  panel_->set_scale(scale);
  // The panel is centred by its scaled size, and floor keeps its corner on whole units.
  panel_->set_position({std::floor((screen.x - s.x * scale) / 2), std::floor((screen.y - s.y * scale) / 2)});
}

void ConnectedControllersDialog::on_ready() {
  set_blocked(true);
  // No focus lingers outside the dialog until its own arrives on the next frame.
  if (ui::SceneTree* t = tree()) {
    if (ui::Control* f = t->focus_owner(); f && !is_ancestor_of(f)) t->release_focus();
    t->viewport_size_changed.subscribe(this, [this](platform::Vec2) { fit(); });
  }
  // The scale may have been set before there was a tree to measure against, so the first real fit
  // happens here.
  fit();
}

void ConnectedControllersDialog::on_exit_tree() {
  // The block is tied to leaving the tree and not to close, so it is also lifted when the dialog
  // is removed in some other way.
  set_blocked(false);
  Window::on_exit_tree();
}

// Returns true when the event is taken. Gamepad buttons are handled here in full for accept and
// cancel; from other devices just cancel is taken, and the rest is left to the usual handling.
bool ConnectedControllersDialog::input(const ui::InputEvent& e) {
  // Once closing has begun, a second cancel must not start it again.
  if (is_closing()) return false;
  // Controllers coming and going: the rows follow.
  if (pi::is<pi::GamepadDeviceEvent>(e)) {
    fill_list();
    // The device event is passed on, so that others can follow the change as well.
    return false;
  }
  const auto a = ui_action(e);
  if (!a || !pi::is<pi::GamepadButtonEvent>(e)) {
    if (a && a->action == ui::UIAction::CANCEL) {
      // Key repeats and the release do not close anything, but they are still taken, so nothing
      // further along reacts to the rest of the same key press.
      if (a->pressed && !a->echo) close();
      return true;
    }
    return false;
  }
  // The controller's accept and cancel (after the swap), whatever window has the focus above.
  if (a->action == ui::UIAction::ACCEPT) {
    // With the focus outside the dialog the press is taken without effect, so a control behind it
    // cannot be activated.
    if (a->pressed)
      if (ui::Control* f = tree()->focus_owner(); f && is_ancestor_of(f)) f->activate();
    return true;
  }
  if (a->action == ui::UIAction::CANCEL) {
    if (a->pressed) close();
    return true;
  }
  return false;
}

void ConnectedControllersDialog::open_test_window(int device) {
  ui::SceneTree* t = tree();
  if (!t) return;
  // The tree takes ownership of the window, and w is just a borrowed pointer. setup follows the
  // push because it reads the viewport through the window's tree to choose a font size.
  auto* w = t->push_window(std::make_unique<ControllerTestDialog>());
  w->setup(device);
}

const std::vector<std::string>& ConnectedControllersDialog::mapping_file_header() {
  // Built on the first call and shared from then on. An entry is one line of the file without its
  // line break, and adjacent literals with no comma between them join into one entry, so a lost
  // comma would merge two lines. New entries need the leading # to stay comments.
  static const std::vector<std::string> lines = {
      "# Pico8 SDL Controllers mapping file",
      "# Created by Tindral",
      "# Button Name   Description",
      "# a             Bottom face button (Xbox A, PlayStation Cross)",
      "# b             Right face button (Xbox B, PlayStation Circle)",
      "# x             Left face button (Xbox X, PlayStation Square)",
      "# y             Top face button (Xbox Y, PlayStation Triangle)",
      "# dpup          D-pad up button (Xbox D-pad Up, PlayStation D-pad Up)",
      "# dpdown        D-pad down button (Xbox D-pad Down, PlayStation D-pad Down)",
      "# dpleft        D-pad left button (Xbox D-pad Left, PlayStation D-pad Left)",
      "# dpright       D-pad right button (Xbox D-pad Right, PlayStation D-pad Right)",
      "# start         Start/Options button (Xbox Start, PlayStation Options)",
      "# back          Back/Select button (Xbox Back, PlayStation Share/Create)",
      "# guide         Guide button (Xbox Guide, PlayStation PS button)",
      "# leftshoulder  Left shoulder button (Xbox LB, PlayStation L1)",
      "# rightshoulder Right shoulder button (Xbox RB, PlayStation R1)",
      "# lefttrigger   Left trigger button (Xbox LT, PlayStation L2)",
      "# righttrigger  Right trigger button (Xbox RT, PlayStation R2)",
      "# leftstick     Left stick button (Xbox LS, PlayStation L3)",
      "# rightstick    Right stick button (Xbox RS, PlayStation R3)",
      "# leftx         Left stick X axis (Xbox Left Stick X, PlayStation Left Stick X)",
      "# lefty         Left stick Y axis (Xbox Left Stick Y, PlayStation Left Stick Y)",
      "# rightx        Right stick X axis (Xbox Right Stick X, PlayStation Right Stick X)",
      "# righty        Right stick Y axis (Xbox Right Stick Y, PlayStation Right Stick Y)",
      "# ",
      "# A button name is associated with a physical button index. Ex. a:b0 Bottom face button action to button b0 "
      "of the controller.",
      "# Analog controls (a0-a3) are associated with a physical axis index. Ex.leftx:a0 Left stick X axis action to "
      "axis a0 of the controller.",
      "# Triggers can be analog or digital depending on your controller. Analog usually have reference a4 and a5. "
      "Digital triggers are mapped as buttons.",
      "# You don't have to map all buttons if you don't need to use them. If a button is not mapped, it will not send "
      "action if pressed.",
      "# Use the test utility to find the button and axis indices for your controller.",
      "# An example of button and axis mapping for a controller is: "
      "a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,leftstick:b7,lefttrigger:a4,"
      "leftx:a0,lefty:a1,rightshoulder:b10,rightstick:b8,righttrigger:a5,rightx:a2,righty:a3,start:b6,x:b2,y:b3",
      "# The complete configuration for a controller is: [GUID],[CONTROLLER NAME],[BUTTONS MAPPING "
      "HERE],platform:Android,",
      "# Example: 10000000000000000000000000000001,Random "
      "Controller,a:b0,b:b1,back:b4,dpdown:b12,dpleft:b13,dpright:b14,dpup:b11,leftshoulder:b9,leftstick:b7,"
      "lefttrigger:a4,leftx:a0,lefty:a1,rightshoulder:b10,rightstick:b8,righttrigger:a5,rightx:a2,righty:a3,start:"
      "b6,x:b2,y:b3,platform:Android,",
      "# ",
      "# ",
  };
  return lines;
}

bool ConnectedControllersDialog::export_mapping_template(const pi::GamepadInfo& d) {
  const std::string path = PicoBootManager::PUBLIC_FOLDER() + "/" + MAPPING_FILE;
  platform::log("Attempting export for: " + d.name + " [" + d.guid + "]");
  std::string text;
  const bool exists = platform::fs::exists(path);
  if (exists) {
    auto current = platform::fs::read_text(path);
    // The search covers the whole text, commented lines included, so exporting the same controller
    // twice adds nothing even if its template was never filled in. An empty GUID skips the test
    // because an empty string is found in any text.
    if (current && !d.guid.empty() && current->find(d.guid) != std::string::npos) {
      platform::log("Mapping for GUID " + d.guid + " already exists in " + path);
      return false;
    }
    if (current) text = *current;
  } else {
    for (const auto& line : mapping_file_header()) text += line + "\n";
  }
  // A file edited by hand may lack the final line break, and the first new line would then be
  // glued to its last entry.
  if (!text.empty() && text.back() != '\n') text += "\n";
  text += "# " + d.name + "\n";
  text += "# uncomment the line below (remove #) and fill in the mapping for your controller\n";
  // The leading # keeps the unfinished entry inactive. The GUID in it is what the search above
  // finds on the next export.
  text += "#" + d.guid + "," + d.name + ",[MAPPING HERE],platform:Android,\n";
  // The whole file is written anew (atomically), so a failed write never leaves half a file.
  if (!platform::fs::make_dirs(PicoBootManager::PUBLIC_FOLDER()) || !platform::fs::write_atomic(path, text)) {
    platform::log("Failed to open mapping file for writing: " + path);
    return false;
  }
  platform::log("Exported mapping template to: " + path);
  return true;
}

}  // namespace input
