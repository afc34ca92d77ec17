// The in-app chooser on its own, over real folders.
#include <gtest/gtest.h>

#include <functional>

#include "input/key_events.h"
#include "platform/input/events.h"
#include "platform/sys/files.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/zip_chooser.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"

namespace {

namespace fs = platform::fs;
namespace pin = platform::input;
namespace ui = platform::ui;
using runtime::ZipChooser;

// Each test calls open() first, which fills the pointers. The tree owns the chooser, so the plain
// pointer is good only until open() runs again or a step removes the closed window.
struct ChooserTest : ::testing::Test {
  std::unique_ptr<ui::SceneTree> tree;
  ZipChooser* chooser = nullptr;
  // A list and not a single string, so that a file reported twice would be noticed.
  std::vector<std::string> picked;
  bool closed = false;

  // Can be called again within one test: the former tree is destroyed together with its chooser,
  // and the recorded results are cleared before the new chooser can report anything.
  void open(const std::string& folder, float w = 800, float h = 600, const std::string& title = "Pick") {
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({w, h});
    picked.clear();
    closed = false;
    chooser = tree->add_window(std::make_unique<ZipChooser>(folder, std::vector<std::string>{".zip"}, title));
    chooser->picked.subscribe(tree->root(), [this](const std::string& p) { picked.push_back(p); });
    chooser->closed.subscribe(tree->root(), [this] { closed = true; });
    // One frame runs before the caller sends input or looks at the focus.
    tree->step(1.0 / 60);
  }
  void key(const std::string& name) {
    tree->push_event(pin::make_key(name, true));
    tree->push_event(pin::make_key(name, false));
  }
  void pad(const std::string& b) {
    tree->push_event(pin::make_gamepad_button(0, b, true));
    tree->push_event(pin::make_gamepad_button(0, b, false));
  }
  platform::Vec2 centre(const ui::Control* c) {
    // Positions may be out of date after the rows change, so the layout is brought up to date
    // before the rectangle is read.
    tree->update_layout();
    return ui::centre_of(c->global_rect());
  }
  void tap(platform::Vec2 p) {
    // Press and release share one finger and one point, so there is no movement between them that
    // could pass for a drag.
    tree->push_event(pin::make_touch(0, p, true));
    tree->push_event(pin::make_touch(0, p, false));
  }
  void click(platform::Vec2 p) {
    // The last argument is the set of buttons held after the event: the left one on the press,
    // none on the release.
    tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, true, p, pin::MASK_LEFT));
    tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, false, p, 0));
  }
};

TEST_F(ChooserTest, AZipIsPickedByEveryKindOfInput) {
  const std::string dir = testsupport::make_temp_dir("pick");
  fs::make_dirs(dir + "/sub");
  testsupport::write_file(dir + "/game.zip", "z");
  struct Way {
    const char* name;
    std::function<void(ChooserTest&)> pick;
  } ways[] = {
      {"keys", [](ChooserTest& t) { t.key("Down"), t.key("Enter"); }},
      {"gamepad", [](ChooserTest& t) { t.pad("dpdown"), t.pad(input::get_confirm_button()); }},
      {"touch", [](ChooserTest& t) { t.tap(t.centre(t.chooser->row("game.zip"))); }},
      {"mouse", [](ChooserTest& t) { t.click(t.centre(t.chooser->row("game.zip"))); }},
  };
  for (const auto& way : ways) {
    // A pick closes the chooser, so each way starts from a newly opened one.
    open(dir);
    // The folder comes first although "game.zip" sorts before "sub" by name. That is why the key
    // and gamepad ways need exactly one step down to reach the zip.
    ASSERT_EQ(chooser->entries(), (std::vector<std::string>{"sub", "game.zip"})) << way.name;
    way.pick(*this);
    EXPECT_EQ(picked, std::vector<std::string>{dir + "/game.zip"}) << way.name;
    EXPECT_TRUE(closed) << way.name;
    // The closed signal arrives while the input is handled, but the window is expected to be out
    // of the tree only after the next step. The chooser pointer must not be used beyond this
    // point.
    tree->step(1.0 / 60);
    EXPECT_TRUE(tree->windows().empty()) << way.name;
  }
}

TEST_F(ChooserTest, FoldersOpenByTouchAndUpLeadsBack) {
  const std::string dir = testsupport::make_temp_dir("walk");
  fs::make_dirs(dir + "/inner/deeper");
  testsupport::write_file(dir + "/inner/a.zip", "z");
  open(dir);
  // Rows are looked up by name at the moment of use, since opening a folder replaces the listing.
  tap(centre(chooser->row("inner")));
  EXPECT_EQ(chooser->folder(), dir + "/inner");
  // Folders again come before files: "deeper" is listed ahead of "a.zip".
  EXPECT_EQ(chooser->entries(), (std::vector<std::string>{"deeper", "a.zip"}));
  EXPECT_TRUE(chooser->is_folder_row(chooser->row("deeper")));
  EXPECT_FALSE(chooser->is_folder_row(chooser->row("a.zip")));
  tree->step(1.0 / 60);
  click(centre(chooser->find_as<ui::Control>("Frame/Column/Header/UpButton")));
  EXPECT_EQ(chooser->folder(), dir);
  // Moving between folders must neither report a pick nor close the chooser.
  EXPECT_TRUE(picked.empty());
  EXPECT_FALSE(closed);
  // Up stops at the root.
  chooser->open_folder("/");
  // The root has no parent, so going up from it must leave the folder as "/" and not turn it into
  // an empty path.
  chooser->go_up();
  EXPECT_EQ(chooser->folder(), "/");
}

TEST_F(ChooserTest, UnreadableAndEmptyFoldersSaySo) {
  const std::string dir = testsupport::make_temp_dir("odd");
  fs::make_dirs(dir + "/empty");
  testsupport::write_file(dir + "/plain.txt", "t");
  // The first folder shown may be unreadable too. The chooser still opens and keeps the missing
  // path as its folder, which is what makes going up from it possible.
  open(dir + "/missing");
  EXPECT_TRUE(chooser->entries().empty());
  // rfind with position 0 tests for a prefix. The system's reason follows the colon, and its
  // wording is left open.
  EXPECT_EQ(chooser->status().rfind("cannot open " + dir + "/missing: ", 0), 0u) << chooser->status();
  EXPECT_EQ(tree->focus_owner(), chooser->find("Frame/Column/Header/UpButton")) << "the way out has the focus";
  // The Up button has the focus, so Enter leads from the missing folder to its parent, which does
  // exist.
  key("Enter");
  EXPECT_EQ(chooser->folder(), dir);
  EXPECT_EQ(chooser->entries(), std::vector<std::string>{"empty"}) << "other files are not listed";
  EXPECT_EQ(chooser->status(), "");

  // Unlike a bad folder at the start, a failed move from a good listing returns false and changes
  // nothing.
  EXPECT_FALSE(chooser->open_folder(dir + "/plain.txt"));
  EXPECT_EQ(chooser->folder(), dir) << "a folder that cannot be read keeps the listing";
  EXPECT_EQ(chooser->entries(), std::vector<std::string>{"empty"});

  // Enter opens "empty" without any step down first, so the failed move also left the focus on
  // that row.
  key("Enter");
  EXPECT_EQ(chooser->folder(), dir + "/empty");
  // An empty folder gets a message of its own, distinct from the one for a folder that cannot be
  // opened.
  EXPECT_EQ(chooser->status(), "no folders or .zip files here");
}

TEST_F(ChooserTest, KeysScrollALongListToTheFocusedRow) {
  const std::string dir = testsupport::make_temp_dir("long");
  // The leading zero makes the order by name match the order by number; without it "cart10" would
  // sort before "cart2". Thirty steps down from cart00 therefore end at cart30.
  for (int i = 0; i < 40; ++i) testsupport::write_file(dir + "/cart" + (i < 10 ? "0" : "") + std::to_string(i) + ".zip", "z");
  open(dir);
  auto* scroll = chooser->find_as<ui::ScrollContainer>("Frame/Column/Scroll");
  ASSERT_NE(scroll, nullptr);
  for (int i = 0; i < 30; ++i) {
    key("Down");
    tree->step(0.5);  // lets the scroll animation finish
  }
  EXPECT_EQ(tree->focus_owner(), chooser->row("cart30.zip"));
  EXPECT_GT(scroll->scroll().y, 0);
  tree->update_layout();
  // Both rectangles are in global coordinates, so they compare directly. The row has to lie wholly
  // inside the scroll area, with half a pixel allowed for rounding.
  const platform::Rect area = scroll->global_rect();
  const platform::Rect row = chooser->row("cart30.zip")->global_rect();
  EXPECT_GE(row.y, area.y - 0.5f);
  EXPECT_LE(row.y + row.h, area.y + area.h + 0.5f);
  key("Enter");
  EXPECT_EQ(picked, std::vector<std::string>{dir + "/cart30.zip"});
}

// The whole listing, wrapped texts included, fits the window at any size.
TEST_F(ChooserTest, ListingScalesWithTheWindow) {
  const std::string dir = testsupport::make_temp_dir("scale");
  testsupport::write_file(dir + "/a.zip", "z");
  // The long title is there to wrap, since wrapped lines change height with the width and can push
  // the status line off the screen.
  open(dir, 800, 450, "Select your PICO-8 Raspberry Pi zip, a title long enough to wrap once or twice");
  tree->step(1.0 / 60);
  // The row height at 800x450 is the reference that the other sizes are measured against.
  const float small = chooser->row("a.zip")->global_rect().h;
  struct Size {
    int w, h;
  } sizes[] = {{800, 450}, {1600, 900}, {720, 1600}, {800, 450}};
  for (const auto& s : sizes) {
    tree->push_event(pin::WindowResizedEvent{s.w, s.h});
    tree->step(1.0 / 60);
    tree->step(1.0 / 60);
    const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
    const platform::Rect frame = chooser->find_as<ui::Control>("Frame")->global_rect();
    EXPECT_NEAR(frame.w, s.w, 0.5f) << at;
    EXPECT_NEAR(frame.h, s.h, 0.5f) << at;
    const platform::Rect status = chooser->find_as<ui::Control>("Frame/Column/Status")->global_rect();
    EXPECT_LE(status.y + status.h, s.h + 0.5f) << at << ": the status line stays on the screen";
    // The tighter side decides the scale. 1600x900 gives 2, and 720x1600 gives min(0.9, 3.56) =
    // 0.9, so the row there is slightly smaller than at the start.
    const float factor = std::min(s.w / 800.0f, s.h / 450.0f);
    EXPECT_NEAR(chooser->row("a.zip")->global_rect().h, factor * small, 0.5f) << at;
  }
}

// A type that is not known, or an empty one, gives an empty list and not a fallback to .zip.
TEST(ChooserMime, ExtensionsOfMimeTypes) {
  struct Case {
    const char* mime;
    std::vector<std::string> extensions;
  } cases[] = {
      {"application/zip", {".zip"}},
      {"application/x-zip-compressed", {".zip"}},
      {"image/png", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::extensions_for_mime(c.mime), c.extensions) << c.mime;
}

}  // namespace
