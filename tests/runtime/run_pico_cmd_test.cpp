/*
 * Runs the launcher RunPicoCmd against real child processes, named pipes and a loopback web
 * server, inside temporary home folders. The fixture installs a start script that writes down its
 * arguments, so a test reads back what a launch really passed. Dialogs, quitting and opened
 * addresses go to hooks that just record them. Results from background work come in through the UI
 * queue, which wait_until drains, while the restart sequence and the watch on the console process
 * advance when a test calls frame_step. The timing test installs a manual clock, which TearDown
 * removes.
 */
#include "support/launcher_doubles.h"
#include "../platform/net/loopback_http_server.h"
#include "platform/android/test_bridge.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"
#include "test_shim_end.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace runtime;
namespace proc = platform::process;
namespace fs = platform::fs;

namespace {

// The real link behind the launcher's view of the hub.
// A package directory whose start script records its arguments, one per line, then runs the
// command in $TEST_CONSOLE_CMD (default: exit at once).
void make_recording_package(const std::string& pkg, const std::string& args_file) {
  fs::make_dirs(pkg + "/tmp");
  fs::make_dirs(pkg + "/ptmp");
  // ln -sf replaces an existing link, so a test may call this again for the same package. A failed
  // ASSERT_EQ returns from this helper only, and the caller goes on.
  ASSERT_EQ(proc::run("ln -sf /bin/busybox " + proc::shell_quote(pkg + "/busybox")).exit_code, 0);
  // The file gets one line per argument, then one line with the three binds and HOME joined by
  // "|". It is rewritten at each launch, so it shows the latest one.
  testsupport::write_file(pkg + "/start_pico_proot.sh",
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + proc::shell_quote(args_file) +
                              "\nprintf '%s\\n' \"$PROOT_EXTRA_BIND|$PROOT_ROOT_BIND|$PROOT_BBS_BIND|$HOME\" >> " +
                              proc::shell_quote(args_file) + "\n" + "eval \"${TEST_CONSOLE_CMD:-true}\"\n");
  testsupport::write_file(pkg + "/package_version", "26\n");
}

// A missing file gives an empty list, so tests that index into the result wait for the script to
// end first.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Polls every 5 ms and drains the UI queue before each check, so results posted by other threads
// can make the condition true. The limit adds up the sleeps only: 5000 means 1000 rounds, and a
// slow condition stretches the real time. A last check follows the final sleep.
bool wait_until(const std::function<bool()>& cond, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    platform::drain_ui_queue();
    if (cond()) return true;
    platform::sleep_ms(5);
  }
  return cond();
}

// Gives each test its own home, package folder and recording script, plus hooks whose calls end up
// in the fields below. The launcher itself is made by the test, so a test can choose its hub and
// set it up before the start.
struct LauncherFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::string pkg, pub, args_file;
  std::vector<std::string> messages;
  // Holds the dialog's close callback, so a test presses the button by calling it and can look at
  // the state before and after.
  std::function<void()> dialog_close;
  int quits = 0;
  std::vector<std::string> opened;
  RunPicoCmd::Hooks hooks{
      [this](const std::string& text, const std::string& button, std::function<void()> on_close) {
        messages.push_back(text + "|" + button);
        dialog_close = on_close;
      },
      [this] { ++quits; },
      [this](const std::string& url) { opened.push_back(url); },
  };

  void SetUp() override {
    // Both variables are set before the folders are asked for, so that these resolve inside the
    // temporary home.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    PicoBootManager::reset_for_tests();
    pkg = PicoBootManager::PACKAGE_FOLDER();
    pub = PicoBootManager::PUBLIC_FOLDER();
    args_file = testsupport::make_temp_dir("args") + "/args.txt";
    make_recording_package(pkg, args_file);
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so a console command left set would run
    // in the next test too. A manual clock lived in the test body and is gone by now, so its
    // pointer is dropped before the reset.
    unsetenv("TEST_CONSOLE_CMD");
    platform::set_clock(nullptr);
    PicoBootManager::reset_for_tests();
  }
};

}  // namespace

TEST_F(LauncherFixture, ArgumentsAndBinds) {
  const std::string ext = testsupport::make_temp_dir("Downloads");
  const std::string root = testsupport::make_temp_dir("Carts");
  // A target under the public folder needs no bind, while one elsewhere has its parent folder
  // bound at /home/custom_mount. A cart is run even when starting with splore is set, and a file
  // named splore.p8.png in any letter case selects -splore even when it is not. An empty custom
  // root falls back to the public carts folder, but a root that does not exist drops -root_path
  // altogether.
  struct Case {
    bool splore;
    std::string custom_root, target;
    std::vector<std::string> args;
    std::string extra, root_bind, bbs;
  } cases[] = {
      {true, "", "", {"-splore", "-root_path", "/home/public/data/carts"}, "", "", ""},
      {false, "", "", {"-root_path", "/home/public/data/carts"}, "", "", ""},
      {true, "", pub + "/data/carts/a.p8", {"-run", "/home/public/data/carts/a.p8", "-root_path", "/home/public/data/carts"}, "", "", ""},
      {false, "", "/x/y/Splore.P8.PNG", {"-splore", "-root_path", "/home/public/data/carts"}, "", "", ""},
      {false, "", ext + "/game.p8", {"-run", "/home/custom_mount/game.p8", "-root_path", "/home/public/data/carts"}, "--bind=" + ext + ":/home/custom_mount", "", ""},
      {false, root, ext + "/12345.p8", {"-run", "/home/custom_mount/12345.p8", "-root_path", "/home/custom_mount/" + fs::file_name(root)},
       "--bind=" + ext + ":/home/custom_mount", "--bind=" + root + ":/home/custom_mount/" + fs::file_name(root), "--bind=" + root + ":/home/public/data/bbs/1"},
      {false, root, ext + "/123.p8", {"-run", "/home/custom_mount/123.p8", "-root_path", "/home/custom_mount/" + fs::file_name(root)},
       "--bind=" + ext + ":/home/custom_mount", "--bind=" + root + ":/home/custom_mount/" + fs::file_name(root), "--bind=" + root + ":/home/public/data/bbs/0"},
      {false, root, ext + "/12345.p8.png", {"-run", "/home/custom_mount/12345.p8.png", "-root_path", "/home/custom_mount/" + fs::file_name(root)},
       "--bind=" + ext + ":/home/custom_mount", "--bind=" + root + ":/home/custom_mount/" + fs::file_name(root), "--bind=" + root + ":/home/public/data/bbs/carts"},
      {false, "/no/such/root", pub + "/data/carts/game.p8", {"-run", "/home/public/data/carts/game.p8"}, "", "", ""},
  };
  for (const auto& c : cases) {
    // build_launch_plan reads both settings, so each case writes both; otherwise the values of the
    // case before would carry over.
    PicoBootManager::set_setting("settings", "start_with_splore", c.splore);
    PicoBootManager::set_setting("settings", "custom_root_path", c.custom_root);
    auto plan = RunPicoCmd::build_launch_plan(c.target);
    EXPECT_EQ(plan.args, c.args) << c.target;
    EXPECT_EQ(plan.extra_bind, c.extra) << c.target;
    EXPECT_EQ(plan.root_bind, c.root_bind) << c.target;
    EXPECT_EQ(plan.bbs_bind, c.bbs) << c.target;
  }
  // A number goes to a folder by its ten thousands: 12345 gives 1, 123 gives 0 and 99999 gives 9,
  // with the extension in any case. Other names, and numbered .p8.png files, go to carts.
  EXPECT_EQ(RunPicoCmd::bbs_subfolder("game.p8"), "carts");
  EXPECT_EQ(RunPicoCmd::bbs_subfolder("99999.P8"), "9");
}

TEST_F(LauncherFixture, OddCartNamesArriveAsOneUnchangedArgument) {
  // The folder name carries a quote, a semicolon and a substitution as well, because it travels
  // both in the bind and in front of the cart name.
  const std::string dir = testsupport::make_temp_dir("it's a dir; $(x)");
  for (std::string name : {"a b.p8", "it's.p8", "x;rm -rf ~.p8", "$(touch pwned).p8", "`id`.p8", "tab\there.p8", "ünï 🎮.p8.png"}) {
    PicoBootManager::set_setting("settings", "start_with_splore", false);
    auto plan = RunPicoCmd::build_launch_plan(dir + "/" + name);
    // Runs the finished command line through a real shell, so a quoting mistake shows as a split,
    // expanded or missing argument.
    auto r = proc::run(RunPicoCmd::build_command(plan));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto got = lines_of(args_file);
    // Four arguments and the line of binds; a name broken at its space would add a line.
    ASSERT_EQ(got.size(), 5u) << name;
    EXPECT_EQ(got[0], "-run");
    EXPECT_EQ(got[1], "/home/custom_mount/" + name);
    // The empty root and bbs binds leave the three bars next to each other, and HOME is the
    // package folder.
    EXPECT_EQ(got[4], "--bind=" + dir + ":/home/custom_mount|||" + pkg);
  }
  EXPECT_FALSE(fs::exists(pkg + "/pwned"));
}

TEST(LaunchData, Decoding) {
  // Data may be encoded twice: "file%253A%252F" becomes "file%3A%2F" and then "file:/". A file
  // address loses its scheme and a web address is marked for download with its query kept, while a
  // content address passes through unchanged.
  struct Case {
    std::string data, path;
    bool download;
  } cases[] = {
      {"/storage/emulated/0/Download/x.p8", "/storage/emulated/0/Download/x.p8", false},
      {"file%253A%252F%252F%252Fstorage%252Femulated%252F0%252FDownload%252Fx.p8", "/storage/emulated/0/Download/x.p8", false},
      {"file:///storage/emulated/0/a%20b.p8", "/storage/emulated/0/a b.p8", false},
      {"https://www.lexaloffle.com/bbs/get_cart.php?cat=7&lid=celeste", "https://www.lexaloffle.com/bbs/get_cart.php?cat=7&lid=celeste", true},
      {"http%3A%2F%2F127.0.0.1%2Fc.p8.png", "http://127.0.0.1/c.p8.png", true},
      {"content://some.provider/doc/42", "content://some.provider/doc/42", false},
  };
  for (const auto& c : cases) {
    bool dl = false;
    EXPECT_EQ(RunPicoCmd::decode_launch_data(c.data, &dl), c.path) << c.data;
    EXPECT_EQ(dl, c.download) << c.data;
  }
  // The last path segment is picked before it is decoded, and query and fragment are cut off. So
  // "..%2F..%2Fevil.p8" is one segment that decodes to a name with slashes, which is refused for
  // the default name, as is "%2E%2E", which decodes to "..". A segment without a cart extension,
  // like get_cart, gets the default too.
  const std::pair<const char*, const char*> names[] = {
      {"http://h/carts/game.p8.png", "game.p8.png"},
      {"http://h/carts/My%20Game.p8", "My Game.p8"},
      {"http://h/", "downloaded_cart.p8.png"},
      {"http://h", "downloaded_cart.p8.png"},
      {"http://h/get_cart?lid=5", "downloaded_cart.p8.png"},
      {"http://h/x/..%2F..%2Fevil.p8", "downloaded_cart.p8.png"},
      {"http://h/x/%2E%2E", "downloaded_cart.p8.png"},
      {"http://h/a.b/c.p8?x=1#frag", "c.p8"},
  };
  for (const auto& [url, name] : names) EXPECT_EQ(RunPicoCmd::download_file_name(url), name) << url;
}

TEST_F(LauncherFixture, WebAddressesAreDownloadedIntoTheCartsFolder) {
  nettest::LoopbackHttpServer server;
  RunPicoCmd launcher(nullptr, hooks);
  launcher.on_launch_data(server.url("/files/My%20Game.p8.png"));
  // The test never calls frame_step, so the restart stays at REQUESTED and the path it will use
  // can be read without a process being started.
  ASSERT_TRUE(wait_until([&] { return launcher.restart_state == RestartState::REQUESTED; }));
  EXPECT_EQ(launcher.pending_restart_path, pub + "/data/carts/My Game.p8.png");
  // The server answers with the path it was asked for: the request keeps its %20, while the saved
  // file has a plain space.
  EXPECT_EQ(testsupport::read_file(launcher.pending_restart_path), "file:/files/My%20Game.p8.png");

  RunPicoCmd other(nullptr, hooks);
  // Nothing listens on this port, so the download fails at once instead of running into a time
  // limit.
  other.on_launch_data("http://127.0.0.1:" + std::to_string(nettest::closed_port()) + "/files/x.p8");
  ASSERT_TRUE(wait_until([&] { return other.restart_state == RestartState::REQUESTED; }));
  EXPECT_EQ(other.pending_restart_path, "") << "a failed download starts PICO-8 without a cart";
  EXPECT_FALSE(fs::exists(pub + "/data/carts/x.p8"));
}

TEST_F(LauncherFixture, RestartSequenceKeysAndTimers) {
  platform::ManualClock clock;
  // Installed before the launcher is made, so that its timers run on this clock from the
  // beginning; real time then has no influence on the steps below.
  platform::set_clock(&clock);
  testsupport::LinkHub hub(pkg);
  RunPicoCmd launcher(&hub, hooks);
  proc::BackgroundOptions opt;
  opt.new_session = true;
  // Put in by hand instead of through start, so there is an old console to quit that does not
  // react to keys. Its own session makes it a process group that can be killed whole.
  launcher.pico_pid = proc::start_background("sleep 30", opt);  // a console that ignores Ctrl+Q
  const int old_pid = *launcher.pico_pid;
  platform::LogCapture log;

  launcher.on_launch_data("/carts/next.p8");
  EXPECT_EQ(launcher.restart_state, RestartState::REQUESTED);

  // Reduces the records the hub sent to key, pressed or released, and modifier state. They are
  // read from the link itself, so no process has to read the pipe.
  auto keys = [&] {
    std::vector<std::array<int, 3>> out;
    for (auto& r : hub.link.frame_records()) out.push_back({r[1], r[2], r[4]});
    return out;
  };
  // The first frame after the request sends the first key at once; later frames send at most one
  // step each, when enough time has passed since the step before.
  launcher.frame_step();
  EXPECT_EQ(keys(), (std::vector<std::array<int, 3>>{{224, 1, 0}}));
  clock.advance_ms(50);
  launcher.frame_step();
  EXPECT_EQ(keys().size(), 1u) << "50 ms is not yet more than 50";
  clock.advance_ms(1);
  launcher.frame_step();
  clock.advance_ms(101);
  launcher.frame_step();
  clock.advance_ms(51);
  launcher.frame_step();
  // The modifier key goes down first and up last, so that 20 is pressed and released while 224 is
  // held; the 64 on both records of 20 says the same. The release of 224 also starts the wait for
  // the console to exit.
  EXPECT_EQ(keys(), (std::vector<std::array<int, 3>>{{224, 1, 0}, {20, 1, 64}, {20, 0, 64}, {224, 0, 0}}));
  EXPECT_EQ(launcher.restart_state, RestartState::WAITING_FOR_EXIT);

  clock.advance_ms(3000);
  launcher.frame_step();
  EXPECT_EQ(launcher.restart_state, RestartState::WAITING_FOR_EXIT) << "3000 ms is not more than 3000";
  clock.advance_ms(1);
  // One frame does all the rest: it gives up waiting, kills the old console, makes the pipes again
  // and starts the new one.
  launcher.frame_step();
  EXPECT_TRUE(log.contains("Graceful quit timed out. Proceeding anyway."));
  EXPECT_FALSE(proc::is_running(old_pid)) << "the old console was killed";
  EXPECT_EQ(launcher.restart_state, RestartState::IDLE) << "no reader held the pipes, so the launch finished";
  ASSERT_TRUE(launcher.pico_pid);
  // The script writes its arguments before it ends, so waiting for the process makes the file
  // complete before it is read.
  ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
  EXPECT_EQ(lines_of(args_file)[1], "/home/custom_mount/next.p8");
  for (const char* p : {"pico8.vid", "pico8.in", "xdgopen"}) EXPECT_TRUE(fs::is_fifo(pkg + "/tmp/" + p)) << p;

  // The path equals the data handled last, so it is dropped and no second restart begins.
  launcher.on_launch_data("/carts/next.p8");
  EXPECT_TRUE(log.contains("Ignoring duplicate/redundant intent data."));
  EXPECT_EQ(launcher.restart_state, RestartState::IDLE);
}

TEST_F(LauncherFixture, RestartWithoutAHubCompletesAfterOneFrame) {
  RunPicoCmd launcher(nullptr, hooks);
  platform::LogCapture log;
  launcher.restart_pico8();
  // The second request changes nothing but the log; the restart under way goes on as if it had
  // been asked for once.
  launcher.restart_pico8();
  EXPECT_TRUE(log.contains("Restart already via generic input in progress."));
  // With no hub there is nobody to send keys to, so this frame skips the key sequence. The next
  // one launches at once, because no old console is running that would have to exit first.
  launcher.frame_step();
  EXPECT_TRUE(log.contains("Skipping graceful quit."));
  EXPECT_EQ(launcher.restart_state, RestartState::WAITING_FOR_EXIT);
  launcher.frame_step();
  EXPECT_EQ(launcher.restart_state, RestartState::IDLE);
  EXPECT_TRUE(launcher.pico_pid.has_value());
  ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
  // No setting was written and no cart was given, so the default start applies, which is splore.
  EXPECT_EQ(lines_of(args_file)[0], "-splore");
}

// A console that ends before it connected: unpacking everything again may help, unless the start
// script refused the console for its processor (it then names it in unsupported_console).
TEST_F(LauncherFixture, AConsoleThatDiesBeforeConnectingShowsTheStartFailure) {
  // Each case has the command the console runs before it dies, the dialog text expected, and
  // whether package_version survives. Removing that file is how the launcher asks for the package
  // to be unpacked again, which cannot help when the processor is wrong.
  const struct {
    const char* name;
    const char* console;
    std::string text;
    bool version_kept;
  } cases[] = {
      {"it failed", "exit 1", std::string(RunPicoCmd::START_FAILURE_TEXT), false},
      {"refused for its processor", "printf '32-bit ARM\\n' > unsupported_console; exit 1",
       "PICO-8 could not start.\n\nIts program pico8_64 is built for another kind of processor (32-bit ARM), which "
       "this build of the app cannot run.\n\nClose the app, put the Raspberry Pi zip of PICO-8 into Documents/pico8 in "
       "place of this one and open the app again.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    quits = 0;
    // The first case ends with package_version deleted, so the package is written again; the note
    // about the console is removed for the same reason, as it would change the text.
    make_recording_package(pkg, args_file);
    fs::remove(pkg + "/" + RunPicoCmd::UNSUPPORTED_CONSOLE_FILE);
    setenv("TEST_CONSOLE_CMD", c.console, 1);
    testsupport::LinkHub hub(pkg);
    hub.link.start();
    RunPicoCmd launcher(&hub, hooks);
    launcher.start("");
    ASSERT_TRUE(launcher.pico_pid);
    ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
    // The dead console is noticed by the watch inside frame_step, so the condition has to step
    // frames as well as look at the messages.
    ASSERT_TRUE(wait_until([&] {
      launcher.frame_step();
      return !messages.empty();
    }));
    EXPECT_EQ(messages[0], c.text + "|CLOSE");
    EXPECT_EQ(fs::exists(pkg + "/package_version"), c.version_kept) << "only unpacking that may help is asked for";
    // The app quits when the dialog is closed, not when it is shown, so that the user can read the
    // text.
    EXPECT_EQ(quits, 0);
    dialog_close();
    EXPECT_EQ(quits, 1);
  }
}

TEST_F(LauncherFixture, AConsoleThatDiesAfterConnectingQuitsTheApp) {
  // One second of life is enough for the pipes to be opened below; after it the console ends
  // without an error of its own.
  setenv("TEST_CONSOLE_CMD", "sleep 1", 1);
  testsupport::LinkHub hub(pkg);
  hub.link.start();
  RunPicoCmd launcher(&hub, hooks);
  launcher.start("");
  // The console's end of the pipes connects, as the shim does.
  testsupport::ShimEnd shim(pkg);
  // The shim can open the pipes only once the launcher has made them, so their existence is
  // awaited first.
  ASSERT_TRUE(wait_until([&] {
    launcher.frame_step();
    return fs::is_fifo(pkg + "/tmp/pico8.in");
  }));
  ASSERT_TRUE(shim.open());
  ASSERT_TRUE(wait_until([&] { return hub.link.has_pico_started(); }));
  ASSERT_TRUE(wait_until([&] {
    launcher.frame_step();
    return quits == 1;
  }));
  // Once it has connected, an ending console counts as the user leaving PICO-8: no dialog, and the
  // unpacked package is kept.
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(fs::exists(pkg + "/package_version"));
}

TEST_F(LauncherFixture, SuspendAndResumeSignalOnlyTheEnvironment) {
  const std::string bin = testsupport::make_temp_dir("bin");
  testsupport::write_file(bin + "/pico8_64", "#!/bin/sh\nexec sleep 30\n");
  fs::set_mode(bin + "/pico8_64", 0755);
  proc::BackgroundOptions opt;
  opt.new_session = true;
  auto env = proc::start_background(proc::shell_quote(bin + "/pico8_64") + " & wait", opt);
  // Runs the same program path in a session of its own, so that a launcher which picked its
  // processes by name would hit it as well.
  auto stranger = proc::start_background(proc::shell_quote(bin + "/pico8_64"), opt);  // another session
  ASSERT_TRUE(env && stranger);
  // Reads the state letter from /proc. The process name in parentheses may itself hold spaces or
  // brackets, so the last ")" is searched and the letter stands two places after it: "123 (sleep)
  // S 1" gives S. A process that is gone gives "?".
  auto state = [](int pid) {
    auto stat = fs::read_text("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return '?';
    return (*stat)[stat->rfind(')') + 2];
  };
  auto env_console = [&] {
    // Both sessions have the path in a command line, so the process group decides which one
    // belongs to the environment.
    for (int pid : proc::find_by_command_line(bin + "/pico8_64"))
      if (proc::process_group_of(pid) == *env) return pid;
    return -1;
  };
  ASSERT_TRUE(wait_until([&] { return env_console() > 0; }));
  const int console = env_console();
  RunPicoCmd launcher(nullptr, hooks);
  launcher.pico_pid = env;

  launcher.on_focus_changed(false);
  EXPECT_TRUE(launcher.is_process_suspended);
  // A stop signal takes effect a little after it is sent, so the state is polled; T means stopped.
  EXPECT_TRUE(wait_until([&] { return state(console) == 'T'; }));
  EXPECT_NE(state(*stranger), 'T') << "a process outside the environment is never signalled";
  launcher.on_focus_changed(false);  // already stopped: nothing happens
  EXPECT_TRUE(launcher.is_process_suspended);
  launcher.on_focus_changed(true);
  EXPECT_FALSE(launcher.is_process_suspended);
  EXPECT_TRUE(wait_until([&] { return state(console) != 'T'; }));

  // Stopped again and then killed, so that the focus returns to a launcher which is marked
  // suspended but has no console left to continue.
  launcher.on_focus_changed(false);
  launcher.kill_all_pico_processes();
  EXPECT_TRUE(proc::is_running(*stranger)) << "killing the environment spares other sessions";
  launcher.on_focus_changed(true);
  EXPECT_FALSE(launcher.is_process_suspended) << "a console that died clears the mark";
  // Started in its own session, so its pid is also its group number and the whole group can be
  // ended and reaped through it.
  proc::signal_group(*stranger, proc::sig_kill());
  proc::wait_for(*stranger, 2000);
}

TEST_F(LauncherFixture, LaunchDataAtStartIsTheTargetAndIsRecorded) {
  platform::android::TestBridge bridge;
  platform::android::set_bridge(&bridge);
  RunPicoCmd launcher(nullptr, hooks);
  int notices = 0;
  // Registered before start, because the notice is given while start runs.
  launcher.intent_session_started.push_back([&] { ++notices; });
  const std::string cart = testsupport::make_temp_dir("Download") + "/x.p8";
  launcher.start(cart);
  EXPECT_TRUE(launcher.is_intent_session);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(launcher.last_received_data, cart);
  // The bridge is told which data was taken, so that the platform side knows it as delivered.
  EXPECT_EQ(bridge.last_delivered_data(), cart);
  ASSERT_TRUE(launcher.pico_pid);
  ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
  // The cart was the target of the first launch itself, with no start of a plain console and
  // restart in between.
  EXPECT_EQ(lines_of(args_file)[1], "/home/custom_mount/x.p8");
  launcher.on_launch_data(cart);  // the same data again at runtime changes nothing
  EXPECT_EQ(launcher.restart_state, RestartState::IDLE);
  // The bridge is a local of this test, so the global pointer to it is taken back before it goes
  // out of scope.
  platform::android::set_bridge(nullptr);
}

TEST_F(LauncherFixture, TelnetModeListensOnLoopbackOnly) {
  RunPicoCmd launcher(nullptr, hooks);
  launcher.execution_mode = ExecutionMode::TELNETSSH;
  launcher.start("");
  ASSERT_TRUE(launcher.pico_pid);
  EXPECT_TRUE(fs::is_symlink(pkg + "/ash"));
  // 2323 is 0x0913; the listener must be bound to 127.0.0.1 (0100007F), never to every address.
  auto listening = [] {
    // A row of this table has the local address and port in hex, then the remote one, which is all
    // zeros for a listener, then the state, where 0A means listening. The address is left out of
    // the search, so a listener on the wrong address is found too and fails the checks below
    // instead of running into the time limit.
    auto tcp = fs::read_text("/proc/net/tcp").value_or("");
    return tcp.find(":0913 00000000:0000 0A") != std::string::npos;
  };
  ASSERT_TRUE(wait_until(listening, 5000)) << fs::read_text("/proc/net/tcp").value_or("");
  auto tcp = fs::read_text("/proc/net/tcp").value_or("");
  EXPECT_NE(tcp.find("0100007F:0913 00000000:0000 0A"), std::string::npos);
  EXPECT_EQ(tcp.find("00000000:0913 00000000:0000 0A"), std::string::npos);
  // The telnet listener does not end by itself, so it is killed and then reaped here.
  launcher.kill_all_pico_processes();
  EXPECT_TRUE(proc::wait_for(*launcher.pico_pid, 5000).has_value());
}

TEST_F(LauncherFixture, UrlPipeHandsWebAddressesToTheUiThread) {
  RunPicoCmd launcher(nullptr, hooks);
  launcher.start("");
  ASSERT_TRUE(wait_until([&] { return fs::is_fifo(pkg + "/tmp/xdgopen"); }));
  // Opening a pipe for writing blocks until somebody reads it, so timeout turns a missing reader
  // into a failure instead of a hang. The text is quoted for the inner shell and the whole command
  // once more for the outer one.
  auto send = [&](const std::string& text) {
    return proc::run("timeout 3 sh -c " + proc::shell_quote("printf %s " + proc::shell_quote(text) + " > " +
                                                            proc::shell_quote(pkg + "/tmp/xdgopen")))
               .exit_code == 0;
  };
  // The spaces in front and the line break at the end are trimmed before the address is handed on.
  ASSERT_TRUE(send("  https://www.lexaloffle.com/bbs/?pid=1\n"));
  // This word and the next text are no web addresses, so they are passed over. Each send also
  // closes its end of the pipe, so the address sent last shows that the reader survives both.
  ASSERT_TRUE(send("quit-daemon"));
  ASSERT_TRUE(send("not a url"));
  ASSERT_TRUE(send("http://example.org/x"));
  ASSERT_TRUE(wait_until([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.lexaloffle.com/bbs/?pid=1", "http://example.org/x"}));
}

namespace {
// lstat looks at the path itself and does not follow a link. On failure the result is 0xffff,
// which no masked mode can equal, so a missing file never passes a comparison.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffu;
}
// Runs `command` as the user nobody, as another local user of the machine would.
proc::Result as_nobody(const std::string& command) {
  return proc::run("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " + proc::shell_quote(command));
}
}  // namespace

TEST_F(LauncherFixture, ThePipesArePrivateToTheUser) {
  if (proc::run("id -u").out != "0\n") GTEST_SKIP() << "needs root to run a process as another user";
  if (proc::run("command -v setpriv").exit_code != 0) GTEST_SKIP() << "setpriv is not installed";
  // Everything up to the data directory may be entered by others, as a home folder often is.
  for (std::string p = data; p.size() > 1; p = fs::parent_dir(p)) {
    if (p == "/tmp") break;
    // 0711 lets others pass through a folder without listing it. Without this the temporary
    // folders would refuse the other user by themselves, and the checks would say nothing about
    // the package.
    chmod(p.c_str(), 0711);
  }
  chmod(PicoBootManager::APPDATA_FOLDER().c_str(), 0711);
  const std::string reachable = PicoBootManager::APPDATA_FOLDER() + "/reachable";
  testsupport::write_file(reachable, "");
  chmod(reachable.c_str(), 0666);
  // The counter-test: the other user can write to a file next to the package, so a refusal further
  // down comes from the modes the launcher set.
  ASSERT_EQ(as_nobody("printf x > " + proc::shell_quote(reachable)).exit_code, 0) << "the test cannot reach the data dir";
  chmod(pkg.c_str(), 0755);  // as an older version left it

  RunPicoCmd launcher(nullptr, hooks);
  launcher.start("");
  ASSERT_TRUE(launcher.pico_pid);
  ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
  // The start has to tighten folders that already exist, not just create new ones with the right
  // mode: the package folder was 0755 a moment ago.
  for (const char* dir : {"", "/tmp", "/ptmp"}) EXPECT_EQ(mode_of(pkg + dir), 0700u) << dir;
  for (const char* pipe : {"pico8.vid", "pico8.in", "xdgopen"}) {
    const std::string path = pkg + "/tmp/" + pipe;
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(mode_of(path), 0600u) << pipe;
    // Opened for reading and writing at once, a pipe never waits for its far end.
    auto r = as_nobody("exec 3<> " + proc::shell_quote(path));
    EXPECT_NE(r.exit_code, 0) << pipe << " could be opened by another user";
    // The text tells a refusal apart from other failures, such as a missing pipe or setpriv itself
    // not working.
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  }
}

namespace {
// Ends a process group the test started when the test ends, failed or not.
struct EndGroupAtExit {
  // The group number is also the pid of the shell that leads it, which is why the destructor can
  // wait for it and reap it after the kill.
  int pgid;
  ~EndGroupAtExit() {
    proc::signal_group(pgid, proc::sig_kill());
    proc::wait_for(pgid, 2000);
  }
};

// A process group of the "user" or of an earlier start: a shell with one child, both carrying
// `environment`.
int start_group(const std::vector<std::string>& environment) {
  proc::BackgroundOptions opt;
  opt.new_session = true;
  opt.environment = environment;
  auto pid = proc::start_background("sleep 30 & wait", opt);
  // A failure is only noted, as ASSERT cannot be used in a function that returns a value; the
  // caller gets -1 and has to check it.
  EXPECT_TRUE(pid);
  // Waits up to two seconds for the child to exist, because the tests count the members and would
  // otherwise see the shell alone.
  for (int i = 0; pid && i < 200 && proc::group_members(*pid).size() < 2; ++i) platform::sleep_ms(10);
  return pid.value_or(-1);
}
}  // namespace

// The next start ends what a killed app left, but only processes carrying that start's marker.
TEST_F(LauncherFixture, LeftoversOfAnEarlierStartAreEndedOnlyWhenMarkedAsItsOwn) {
  const std::string marker = "0123456789abcdef";
  const std::string entry = std::string(CONSOLE_MARKER_VARIABLE) + "=" + marker;
  // The note names the same marker in each case and only the group's environment differs. A group
  // with no marker or with another one must survive, since a group number can be given out again
  // after its first owner has ended.
  const struct {
    const char* name;
    std::vector<std::string> environment;  // of the group the note names
    bool ended;
  } cases[] = {
      {"the earlier start's group", {entry}, true},
      {"a group of the user's that got the same number", {}, false},
      {"another start's group", {std::string(CONSOLE_MARKER_VARIABLE) + "=fedcba9876543210"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int group = start_group(c.environment);
    // Stops before -1 from a failed start could reach EndGroupAtExit, which signals whatever
    // number it holds.
    ASSERT_GT(group, 1);
    const EndGroupAtExit end_group{group};
    const auto members = proc::group_members(group);
    ASSERT_EQ(members.size(), 2u);
    // Writes the note as an app that was killed would have left it, naming a group that is still
    // running.
    remember_console_group({group, marker});
    ASSERT_TRUE(remembered_console_group());
    // The result counts the processes ended: the shell and its child, or none.
    EXPECT_EQ(end_leftover_console_group(), c.ended ? 2 : 0);
    EXPECT_FALSE(fs::exists(console_group_file())) << "the note is gone either way";
    // Gives a signal time to take effect, so that a group ended by mistake is not still seen
    // alive.
    platform::sleep_ms(50);
    EXPECT_EQ(proc::group_members(group).empty(), c.ended);
  }
  // A note that cannot be read ends nothing, and it is deleted too, so it does not come up again
  // at the next start.
  testsupport::write_file(console_group_file(), "not a note");
  EXPECT_EQ(end_leftover_console_group(), 0);
  EXPECT_FALSE(fs::exists(console_group_file()));
}

// The launcher ends its environment by the group it started and keeps, never by names: a
// process of the user's that names the package is left alone, and no shell is left unreaped.
TEST_F(LauncherFixture, TheEnvironmentIsEndedByItsGroupAndEveryShellIsReaped) {
  setenv("TEST_CONSOLE_CMD", "sleep 30 & wait", 1);
  proc::BackgroundOptions own;
  own.new_session = true;
  // tail has the start script's path in its command line, so a search by name would find it,
  // although it is not part of the environment.
  auto lookalike = proc::start_background("exec tail -f " + proc::shell_quote(pkg + "/start_pico_proot.sh"), own);
  ASSERT_TRUE(lookalike);
  const EndGroupAtExit end_lookalike{*lookalike};
  auto zombies = [] {
    // Zombie children of this process: ended, never reaped.
    const std::string me = std::filesystem::read_symlink("/proc/self").string();
    int n = 0;
    for (const auto& e : fs::list("/proc").value_or(std::vector<fs::DirEntry>{})) {
      const std::string stat = fs::read_text("/proc/" + e.name + "/stat").value_or("");
      const size_t close = stat.rfind(')');
      // After the last ")" the state stands at 2 and the parent's pid at 4. The comparison
      // includes the space behind the number, so that parent 12 does not match 123.
      if (close != std::string::npos && close + 4 < stat.size() && stat[close + 2] == 'Z' &&
          stat.compare(close + 4, me.size() + 1, me + " ") == 0)
        ++n;
    }
    return n;
  };
  // Other tests in the same process may have left some behind, so the count is compared with this
  // one and not with zero.
  const int zombies_before = zombies();
  testsupport::LinkHub hub(pkg);
  hub.link.start();
  {
    RunPicoCmd launcher(&hub, hooks);
    launcher.start("");
    ASSERT_TRUE(launcher.console_group());
    const int group = launcher.console_group()->pgid;
    EXPECT_EQ(remembered_console_group().value_or(ConsoleGroup{}).pgid, group) << "noted in the data directory";
    // Waits until the console's own processes are up as well, so that ending the group has more to
    // end than its shell.
    ASSERT_TRUE(wait_until([&] { return proc::group_members(group).size() >= 3; }));
    launcher.restart_pico8();
    // IDLE alone does not prove a new console, so a different group number is asked for too. The
    // limit is 10 seconds because nobody answers the quit keys, and the wait for the old console
    // alone takes more than three.
    ASSERT_TRUE(wait_until([&] {
      launcher.frame_step();
      return launcher.restart_state == RestartState::IDLE && launcher.console_group() &&
             launcher.console_group()->pgid != group;
    }, 10000));
    EXPECT_TRUE(proc::group_members(group).empty()) << "the first environment ended with its restart";
    const int second = launcher.console_group()->pgid;
    ASSERT_TRUE(wait_until([&] { return proc::group_members(second).size() >= 3; }));
    // The shell dies under the launcher: what it leaves goes at the next process watch.
    ASSERT_TRUE(proc::signal_pid(second, proc::sig_kill()));
    ASSERT_TRUE(wait_until([&] {
      launcher.frame_step();
      return !launcher.pico_pid;
    }));
    EXPECT_EQ(messages.size(), 1u) << "it had not connected: the start failure shows";
    EXPECT_TRUE(wait_until([&] { return proc::group_members(second).empty(); })) << "the orphaned console was ended";
    EXPECT_FALSE(launcher.console_group());
    EXPECT_FALSE(fs::exists(console_group_file()));
  }
  EXPECT_TRUE(proc::is_running(*lookalike)) << "a process that names the package is not the environment";
  // Counted after the block above has destroyed the launcher, so shells reaped at its end are
  // included; polled because reaping may come a little later.
  EXPECT_TRUE(wait_until([&] { return zombies() <= zombies_before; })) << "a shell was left unreaped";
}

// Launch data handed over while a download or a restart runs is not lost: the newest waits and is
// applied when that ends.
TEST_F(LauncherFixture, HandOversDuringADownloadOrARestartAreAppliedAfterIt) {
  nettest::LoopbackHttpServer server;
  platform::LogCapture log;
  RunPicoCmd launcher(nullptr, hooks);
  launcher.start("");
  ASSERT_TRUE(launcher.pico_pid);
  // Downloads report through the UI queue and restarts advance by frames, so each round has to
  // serve both.
  auto step_until = [&](const std::function<bool()>& cond) {
    return wait_until([&] {
      launcher.frame_step();
      return cond();
    });
  };
  auto ran = [&](const std::string& cart) {
    auto args = lines_of(args_file);
    // The script may be in the middle of writing the file, so the length is checked before the
    // second line is read.
    return args.size() > 1 && args[1] == "/home/custom_mount/" + cart;
  };

  launcher.on_launch_data(server.url("/slow/first.p8.png"));
  ASSERT_TRUE(launcher.downloading());
  launcher.on_launch_data("/carts/older.p8");
  launcher.on_launch_data("/carts/newer.p8");
  // There is room for one waiting item: the second hand-over replaced the first, and the running
  // download was not disturbed.
  EXPECT_EQ(launcher.queued_launch_data(), "/carts/newer.p8") << "the newest waits";
  // The download gets its own restart before the waiting cart is taken up, so first.p8.png is
  // launched although something newer was already there.
  ASSERT_TRUE(step_until([&] { return launcher.pending_restart_path == pub + "/data/carts/first.p8.png"; }));
  ASSERT_TRUE(step_until([&] { return ran("newer.p8"); })) << "applied after the download's restart";
  EXPECT_TRUE(launcher.queued_launch_data().empty());

  launcher.on_launch_data("/carts/during.p8");
  // With no download needed the restart begins inside on_launch_data, so the next hand-over meets
  // a restart under way and has to wait.
  ASSERT_NE(launcher.restart_state, RestartState::IDLE);
  launcher.on_launch_data("/carts/after.p8");
  ASSERT_TRUE(step_until([&] { return ran("after.p8"); })) << "applied after the restart";
  // The last restart has to finish before the launches are counted.
  ASSERT_TRUE(step_until([&] { return launcher.restart_state == RestartState::IDLE; }));
  EXPECT_EQ(log.count("Launching PICO-8:"), 5) << "the first start, then first, newer, during, after";
  EXPECT_FALSE(log.contains("older.p8'")) << "replaced by newer data before its turn";
}

// A server that trickles a cart forever neither holds the start for ever nor leaves its partial
// file: a time limit or a cancel ends the download, and PICO-8 starts without the cart.
TEST_F(LauncherFixture, ADownloadThatNeverEndsIsGivenUpWithoutATrace) {
  nettest::LoopbackHttpServer server;
  // The cancelled case keeps the normal limit, so that the cancel and not the time ends the
  // download.
  const struct {
    const char* name;
    int limit_ms;
    bool cancel;
  } cases[] = {{"time limit", 600, false}, {"cancelled", RunPicoCmd::DOWNLOAD_TIME_LIMIT_MS, true}};
  const std::string carts = pub + "/data/carts";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The arguments of the case before would otherwise pass for those of this one.
    fs::remove(args_file);
    RunPicoCmd launcher(nullptr, hooks);
    launcher.download_time_limit_ms = c.limit_ms;
    // The start holds the console back until the download is settled, so pico_pid stays empty
    // until then.
    launcher.start(server.url("/trickle/x.p8.png"));
    ASSERT_TRUE(launcher.downloading());
    // Without this wait the later checks for an empty folder could pass before the download had
    // written anything.
    ASSERT_TRUE(wait_until([&] { return fs::list(carts) && !fs::list(carts)->empty(); })) << "the partial file";
    if (c.cancel) {
      EXPECT_TRUE(launcher.cancel_download());
      // Checked with no waiting in between: the partial file has to be gone by the time
      // cancel_download returns.
      EXPECT_TRUE(fs::list(carts)->empty()) << "gone at once";
    }
    ASSERT_TRUE(wait_until([&] { return launcher.pico_pid.has_value(); }, 5000));
    ASSERT_TRUE(proc::wait_for(*launcher.pico_pid, 5000));
    EXPECT_EQ(lines_of(args_file)[0], "-splore") << "started without the cart";
    EXPECT_TRUE(fs::list(carts)->empty());
    EXPECT_FALSE(launcher.cancel_download()) << "nothing left to cancel";
  }
}
