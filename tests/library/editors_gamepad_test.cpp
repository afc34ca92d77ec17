// Each editor driven by a game controller alone: SDL's virtual joystick with a mapping, the
// window's translator, the tree (A/B swap), the editor and the hub's back rule. Open, walk the
// focus over every control, change the sort, move a row, save or import, close.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>

#include "input/key_events.h"
#include "library/activity_log_analyzer.h"
#include "library/favourites_editor.h"
#include "library/splore_importer.h"
#include "library/stats_editor.h"
#include "platform/android/test_bridge.h"
#include "platform/input/gamepads.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"
#include "widgets/ui_utils.h"

namespace {

namespace ui = platform::ui;
namespace pi = platform::input;
using library::FavouriteRecord;
using library::ListEditorBase;

// Button numbers of the mapping below.
enum Pad { A = 0, B, X, Y, BACK, GUIDE, START, L1 = 9, R1, UP, DOWN, LEFT, RIGHT };
// Starts with a comma because attach() puts the GUID and the name in front of it. The numbers have
// to agree with Pad: 7 and 8 are left out on both sides, so L1 is 9 and the d-pad runs from UP at
// 11 to RIGHT at 14.
constexpr const char* kMapping =
    ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftshoulder:b9,rightshoulder:b10,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,platform:Linux,";

// A press travels the whole way here: virtual button, SDL event, the window's sink, the tree, the
// focused control. The bridge is declared before the window and the tree and so outlives both, but
// its address is registered globally and TearDown has to clear it.
struct EditorsByController : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  std::unique_ptr<platform::window::AppWindow> window;
  std::unique_ptr<ui::SceneTree> tree;
  std::unique_ptr<testsupport::ShimEnd> shim;
  runtime::PicoVideoStreamer* hub = nullptr;
  SDL_Joystick* pad = nullptr;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    // Both SDL settings go into the environment before the window exists, as SDL reads the video
    // driver when video starts. The second keeps joystick events coming to a window without
    // keyboard focus.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    runtime::PicoBootManager::reset_for_tests();
    platform::android::set_bridge(&bridge);
    window = platform::window::AppWindow::create({"editors", 1280, 720, false, true, false});
    // A skip ends SetUp, but GoogleTest still runs TearDown, so everything there has to cope with
    // a null window, tree and shim.
    if (!window) GTEST_SKIP() << "no window could be made";
    const std::string pkg = runtime::PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({1280, 720});
    runtime::PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<runtime::PicoVideoStreamer>(o));
    window->set_event_sink([this](pi::InputEvent& e) { return tree->push_event(e); });
    // The window's own delta is ignored and the tree goes forward 1/60 s per frame, so hold times
    // in the tests follow from frame counts and not from the speed of the machine.
    window->set_frame_callback([this](double) {
      platform::drain_ui_queue();
      tree->step(1.0 / 60);
    });
    frames(2);
    library::ActivityLogAnalyzer::set_cached_data(nullptr);
    attach();
  }
  void TearDown() override {
    platform::WorkerPool::shared().wait_idle();
    input::set_swap_zx_enabled(false);
    // The pads are closed before their virtual devices are detached. Detaching shifts the indices
    // of later devices, so the loop counts down and skips none.
    pi::Gamepads::close_all();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    tree.reset();
    shim.reset();
    window.reset();
    platform::android::set_bridge(nullptr);
    library::ActivityLogAnalyzer::set_cached_data(nullptr);
    runtime::PicoBootManager::reset_for_tests();
  }
  void frame() { window->step_frame(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void attach() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 16;
    d.name = "Tindral Editor Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // SDL finds a mapping by its GUID, so the GUID is read from the attached device and written in
    // front of the name and the buttons.
    pi::Gamepads::add_mapping(std::string(guid) + ",Tindral Editor Pad" + kMapping);
    // Waits for the pad to be reported, 60 frames at most. A failed ASSERT leaves just attach(),
    // but as a fatal failure during SetUp it also keeps the test body from running with a null
    // pad.
    for (int i = 0; i < 60 && pi::Gamepads::connected().empty(); ++i) frame();
    ASSERT_FALSE(pi::Gamepads::connected().empty());
    pad = SDL_JoystickFromInstanceID(pi::Gamepads::connected().back().device);
    frames(2);
  }
  // Only sets the state of the virtual device; SDL makes an event of it when joysticks are next
  // updated, so frames have to follow. Press and release are separate so that a test can hold A
  // while another button goes down.
  void hold(int b, bool down) {
    SDL_JoystickSetVirtualButton(pad, b, down ? SDL_PRESSED : SDL_RELEASED);
    frames(2);
  }
  void tap(int b) {
    hold(b, true);
    hold(b, false);
  }
  ui::Control* focus() const { return tree->focus_owner(); }
  std::string focus_name() const { return focus() ? focus()->name() : "(none)"; }
  // Presses a direction and says where the focus went.
  std::string go(int b) {
    tap(b);
    return focus_name();
  }
  void write(const std::string& path, const std::string& text) { testsupport::write_file(path, text); }
  std::string pub() const { return platform::paths::public_folder() + "/data"; }
};

TEST_F(EditorsByController, FavouritesEditor) {
  // The names mix upper and lower case and are out of order, so a sort that ignores case (alpha,
  // bravo, Charlie, Delta) differs both from the file and from byte order, which would put Charlie
  // and Delta first.
  write(pub() + "/favourites.txt", "|1|||b|a.p8|Delta\n|2|||b|b.p8|alpha\n|3|||b|c.p8|Charlie\n|4|||b|d.p8|bravo\n");
  auto* e = library::FavouritesEditor::open(*tree);
  frames(3);
  EXPECT_TRUE(hub->input_blocked());
  EXPECT_EQ(e->list()->record_of(focus()), 0) << "the first row";
  // Every control: the header, the rows, the footer.
  EXPECT_EQ(go(UP), "OptionType");
  EXPECT_EQ(go(RIGHT), "BtnAscDesc");
  EXPECT_EQ(go(LEFT), "OptionType");
  EXPECT_EQ(go(LEFT), "BtnSave");
  EXPECT_EQ(go(RIGHT), "BtnShortcut");
  EXPECT_EQ(go(RIGHT), "OptionType");
  go(DOWN);
  EXPECT_EQ(e->list()->record_of(focus()), 0);
  go(DOWN);
  go(DOWN);
  go(DOWN);
  EXPECT_EQ(e->list()->record_of(focus()), 3);
  EXPECT_EQ(go(DOWN), "BtnClose");
  EXPECT_EQ(go(DOWN), "BtnSave");
  EXPECT_EQ(go(UP), "BtnClose");
  go(UP);
  EXPECT_EQ(e->list()->record_of(focus()), 3);
  EXPECT_EQ(go(LEFT), "BtnAscDesc");

  // The sort list: A opens it, the d-pad picks "Name", A chooses; B opens and B closes.
  EXPECT_EQ(go(LEFT), "OptionType");
  tap(A);
  ASSERT_TRUE(e->sort_control()->is_list_open());
  EXPECT_EQ(e->sort_control()->selected_text(), "Manual") << "the press that opened the list chose nothing";
  tap(DOWN);
  tap(A);
  frames(2);
  EXPECT_FALSE(e->sort_control()->is_list_open());
  EXPECT_EQ(e->sort_control()->selected_text(), "Name");
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& r : e->current_items) out.push_back(static_cast<const FavouriteRecord&>(*r).item.name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "bravo", "Charlie", "Delta"}));
  // B opens the list as A does, but with the list open it closes it and leaves the choice alone.
  tap(B);
  ASSERT_TRUE(e->sort_control()->is_list_open()) << "B works on the editor's own controls too";
  tap(B);
  frames(2);
  EXPECT_FALSE(e->sort_control()->is_list_open());
  EXPECT_EQ(e->sort_control()->selected_text(), "Name");

  // A row moved: A held on "bravo", down once.
  go(DOWN);
  go(DOWN);
  ASSERT_EQ(e->list()->record_of(focus()), 1);
  hold(A, true);
  // Down is held for two frames, about 0.03 s, far below the 0.4 s after which a held direction
  // steps again, so the row moves exactly one place.
  hold(DOWN, true);
  hold(DOWN, false);
  hold(A, false);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Charlie", "bravo", "Delta"}));
  EXPECT_EQ(e->sort_control()->selected_text(), "Manual");
  EXPECT_EQ(e->list()->record_of(focus()), 2) << "the focus went with the row";

  // Save, then close with the shoulder button (the hub's back rule): PICO-8 restarts.
  EXPECT_EQ(go(RIGHT), "BtnClose");
  EXPECT_EQ(go(DOWN), "BtnSave");
  tap(A);
  EXPECT_EQ(e->save_button()->text(), "Saved!");
  // Whole records move, not just names: the first field of each line still belongs to its cart,
  // giving 2, 3, 4, 1.
  EXPECT_EQ(testsupport::read_file(pub() + "/favourites.txt"),
            "|2|||b|b.p8|alpha\n|3|||b|c.p8|Charlie\n|4|||b|d.p8|bravo\n|1|||b|a.p8|Delta\n");
  tap(L1);
  EXPECT_NE(hub->launcher()->restart_state, runtime::RestartState::IDLE) << "the restart began";
  hub->launcher()->restart_state = runtime::RestartState::IDLE;  // no console here
  frames(20);
  for (ui::Window* w : tree->windows()) EXPECT_NE(w->name(), "FavouritesEditor");
  EXPECT_FALSE(hub->input_blocked());
}

TEST_F(EditorsByController, StatsEditor) {
  library::ActivityStats stats;
  // Each entry is launches, then seconds played, chosen so that the orders differ: by play time
  // one, two, three (300, 200, 100), by launches two, three, one (5, 3, 1).
  stats.carts["one"] = library::CartEntry{1, 300, {}};
  stats.carts["two"] = library::CartEntry{5, 200, {}};
  stats.carts["three"] = library::CartEntry{3, 100, {}};
  library::ActivityLogAnalyzer::set_cached_data(std::make_shared<const library::ActivityStats>(stats));
  auto* e = library::StatsEditor::open(*tree);
  frames(3);
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& r : e->current_items) out.push_back(static_cast<const library::StatItem&>(*r).name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(e->list()->record_of(focus()), 0);
  EXPECT_EQ(go(UP), "OptionType");
  EXPECT_EQ(go(LEFT), "BtnClose");
  EXPECT_EQ(go(RIGHT), "BtnReset");
  EXPECT_EQ(go(RIGHT), "OptionType");
  EXPECT_EQ(go(RIGHT), "BtnAscDesc");
  go(DOWN);
  EXPECT_EQ(e->list()->record_of(focus()), 0);
  EXPECT_EQ(go(RIGHT), "BtnClose");
  go(UP);
  EXPECT_EQ(e->list()->record_of(focus()), 2);
  EXPECT_EQ(go(DOWN), "BtnClose");

  // Launches through the sort list.
  EXPECT_EQ(go(DOWN), "OptionType");
  tap(A);
  ASSERT_TRUE(e->sort_control()->is_list_open());
  tap(UP);
  tap(A);
  frames(2);
  EXPECT_EQ(e->sort_control()->selected_text(), "Launches");
  EXPECT_EQ(names(), (std::vector<std::string>{"two", "three", "one"}));

  // A row one place down: A held, down held a moment.
  go(DOWN);
  hold(A, true);
  // The button is set directly because hold() would run only two frames. Thirteen frames are about
  // 0.22 s, long enough for one step of the row and too short for a second.
  SDL_JoystickSetVirtualButton(pad, DOWN, SDL_PRESSED);
  frames(13);
  SDL_JoystickSetVirtualButton(pad, DOWN, SDL_RELEASED);
  frames(2);
  hold(A, false);
  EXPECT_EQ(names(), (std::vector<std::string>{"three", "two", "one"}));
  EXPECT_EQ(e->sort_control()->selected_text(), "Name");

  // Reset: the question comes with Cancel focused; right to OK, A.
  go(RIGHT);
  EXPECT_EQ(go(RIGHT), "BtnReset");
  tap(A);
  frames(2);
  ASSERT_NE(e->reset_dialog(), nullptr);
  // Cancel has the focus first, so a second A by mistake deletes nothing; deleting takes a
  // deliberate move to the right.
  EXPECT_EQ(focus(), e->reset_dialog()->cancel_button());
  go(RIGHT);
  EXPECT_EQ(focus(), e->reset_dialog()->confirm_button());
  tap(A);
  frames(2);
  EXPECT_EQ(e->entry_count(), 0);
  EXPECT_EQ(focus_name(), "BtnReset");
  EXPECT_EQ(go(LEFT), "BtnClose");
  tap(A);
  frames(20);
  for (ui::Window* w : tree->windows()) EXPECT_NE(w->name(), "StatsEditor");
  EXPECT_EQ(hub->launcher()->restart_state, runtime::RestartState::IDLE) << "statistics are not PICO-8's files";
}

TEST_F(EditorsByController, SploreImporter) {
  const std::string bbs = pub() + "/bbs/";
  int age = 0;
  for (const char* name : {"alpha", "beta", "gamma"}) {  // newest first
    const std::string path = bbs + "carts/" + name + ".nfo";
    // The title is the name with a capital, 'a' - 32 being 'A' in ASCII, followed by the rest from
    // the second letter on; the author is the first letter alone. So "alpha" gives "Alpha" by "a".
    write(path, std::string("lid: ") + name + "\ntitle: " + char(name[0] - 32) + (name + 1) + "\nauthor: " + name[0] + "\n");
    // The times are set by hand, 10, 20 and 30 seconds back, since files written one after another
    // could share a time stamp and leave their order open.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age += 10));
  }
  write(pub() + "/favourites.txt", "|beta|||b||Beta\n");
  auto* e = library::SploreImporter::open(*tree);
  // The records come from worker jobs: wait_idle lets the jobs finish, and the frame drains the
  // queue that brings their results to the tree. With the limit of 100 rounds a failed scan ends
  // in the ASSERT below and not in an endless loop.
  for (int i = 0; i < 100 && e->current_items.size() < 3; ++i) {
    platform::WorkerPool::shared().wait_idle();
    frame();
  }
  frames(3);
  auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& r : e->current_items) out.push_back(static_cast<const library::CartRecord&>(*r).title);
    return out;
  };
  ASSERT_EQ(titles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(focus_name(), "InputUsername");
  EXPECT_EQ(go(RIGHT), "OptionType");
  EXPECT_EQ(go(RIGHT), "BtnSearch");
  EXPECT_EQ(go(LEFT), "OptionType");
  EXPECT_EQ(go(LEFT), "InputUsername");
  EXPECT_EQ(go(LEFT), "BtnCopyToFolder");
  EXPECT_EQ(go(LEFT), "BtnImportSelected");
  EXPECT_EQ(go(LEFT), "BtnClearSelection");
  EXPECT_EQ(go(LEFT), "BtnClose");
  go(LEFT);
  EXPECT_EQ(e->list()->record_of(focus()), 2) << "the close button leads to the last row";
  EXPECT_EQ(go(LEFT), "BtnSearch") << "and every row to the search button";

  // The type control: "By author".
  EXPECT_EQ(go(LEFT), "OptionType");
  tap(A);
  ASSERT_TRUE(e->type_control()->is_list_open());
  tap(DOWN);
  tap(DOWN);
  tap(A);
  frames(2);
  EXPECT_EQ(e->type_control()->selected_text(), "By author");
  EXPECT_EQ(e->user_label()->text(), "Author:");

  // Mark two rows (A on each); A held with down moves no row, only the focus.
  go(DOWN);
  EXPECT_EQ(e->list()->record_of(focus()), 0);
  tap(A);
  frames(2);
  go(DOWN);
  // The press marks the row, not the release: the focus is on Gamma by the time A is let go, yet
  // the import below finds Beta among the two marked rows. Twenty frames of Down move the focus
  // just once.
  hold(A, true);
  SDL_JoystickSetVirtualButton(pad, DOWN, SDL_PRESSED);
  frames(20);
  SDL_JoystickSetVirtualButton(pad, DOWN, SDL_RELEASED);
  frames(2);
  hold(A, false);
  frames(2);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(e->list()->record_of(focus()), 2);
  ASSERT_EQ(e->marked_records().size(), 2u);

  // Import: Alpha is new, Beta is listed already.
  EXPECT_EQ(go(DOWN), "BtnClose");
  EXPECT_EQ(go(RIGHT), "BtnClearSelection");
  EXPECT_EQ(go(RIGHT), "BtnImportSelected");
  tap(A);
  frames(2);
  auto* dialog = dynamic_cast<widgets::DialogOverlay*>(tree->top_modal_window());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text_label()->text(), "✓ Imported 1!\n Already in list: 1");
  tap(A);
  frames(3);
  EXPECT_EQ(focus_name(), "BtnClose");
  // The import writes the file itself, without a save button. The new cart goes in front, and the
  // line for Beta is neither changed nor doubled.
  EXPECT_EQ(testsupport::read_file(pub() + "/favourites.txt"), "|alpha|||a||Alpha\n|beta|||b||Beta\n");
  tap(A);  // close
  EXPECT_NE(hub->launcher()->restart_state, runtime::RestartState::IDLE) << "the restart began";
  hub->launcher()->restart_state = runtime::RestartState::IDLE;
  frames(20);
  for (ui::Window* w : tree->windows()) EXPECT_NE(w->name(), "SploreImporter");
}

}  // namespace
