// The real app under Xvfb on a fresh home seeded with a demo console: first-run setup, the
// console's picture on screen, keys, the mouse, a cart handed over by a second start, and Ctrl+Q
// ending it, with no process of the environment left. The aarch64 demo console, as in the
// Raspberry Pi zip, goes the same way through qemu.
#include "../platform/net/loopback_http_server.h"
#include "e2e_home.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <functional>
#include <sstream>

namespace proc = platform::process;

namespace {

const std::string kApp = TINDRAL_BUILD_DIR "/bin/tindral";
constexpr std::uint32_t kDemoBackground = 0x1d2b53;

bool wait_for(const std::function<bool()>& cond, int ms) {
  const auto deadline = platform::now_ms() + ms;
  while (platform::now_ms() < deadline) {
    if (cond()) return true;
    platform::sleep_ms(100);
  }
  return cond();
}

struct AppE2E : ::testing::TestWithParam<e2e::DemoZip> {
  e2e::Home home{GetParam().path};
  e2e::XvfbSession x;
  std::optional<int> app;
  std::string log = testsupport::make_temp_dir("app-log") + "/app.txt";

  std::vector<int> strangers;  // processes of the "user" the test starts

  void TearDown() override {
    if (app && proc::is_running(*app)) {
      proc::signal_group(*app, proc::sig_term());
      proc::wait_for(*app, 5000);
      proc::signal_group(*app, proc::sig_kill());
    }
    home.kill_leftovers();
    for (int pid : strangers) {
      proc::signal_group(pid, proc::sig_kill());
      proc::wait_for(pid, 2000);
    }
  }

  std::string env() const {
    // The app's own leak report would be Mesa's; the behaviour is what this test checks.
    return home.env() + "DISPLAY=" + proc::shell_quote(x.display()) + " ASAN_OPTIONS=detect_leaks=0 ";
  }
  void start_app(const std::string& launch_data = "", const std::string& extra_env = "") {
    proc::BackgroundOptions opt;
    opt.new_session = true;
    opt.err_file = log;
    app = proc::start_background(env() + extra_env + "exec " + proc::shell_quote(kApp) +
                                     (launch_data.empty() ? "" : " " + proc::shell_quote(launch_data)),
                                 opt);
    ASSERT_TRUE(app);
  }
  std::string app_log() const { return platform::fs::read_text(log).value_or(""); }
  // The demo console's picture is on screen: its background fills the middle of the window.
  bool demo_on_screen() {
    auto s = x.screenshot();
    return s && s->at(640, 500) == kDemoBackground && s->at(330, 50) == 0xff004d;
  }
  // A probe pixel of the demo's bottom row, as drawn at scale 5 from (320, 40).
  std::uint32_t probe(int i) {
    auto s = x.screenshot();
    return s ? s->at(320 + i * 5 + 2, 40 + 127 * 5 + 2) : 0;
  }
  // The first process of this home's environment whose command line begins with `prefix`.
  int environment_process(const std::string& prefix) const {
    for (int pid : home.leftovers()) {
      std::string cmd = platform::fs::read_text("/proc/" + std::to_string(pid) + "/cmdline").value_or("");
      std::replace(cmd.begin(), cmd.end(), '\0', ' ');
      if (cmd.rfind(prefix, 0) == 0) return pid;
    }
    return -1;
  }
  std::string describe_leftovers() const {
    std::string text;
    for (int pid : home.leftovers()) {
      std::string cmd = platform::fs::read_text("/proc/" + std::to_string(pid) + "/cmdline").value_or("");
      std::replace(cmd.begin(), cmd.end(), '\0', ' ');
      text += std::to_string(pid) + ": " + cmd.substr(0, 120) + "\n";
    }
    return text;
  }
  std::string args_log() const {
    return platform::fs::read_text(home.pub + "/logs/demo_console_args.txt").value_or("");
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(DemoConsoles, AppE2E, ::testing::ValuesIn(e2e::demo_zips()), e2e::demo_zip_name);

TEST_P(AppE2E, FirstRunToTheConsoleAndBack) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  start_app();
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 60000)) << app_log();
  const std::string l = app_log();
  EXPECT_NE(l.find("Setup: extracting bootstrap package...done"), std::string::npos) << l;
  EXPECT_NE(l.find("Setup: extracting pico-8 zip...done"), std::string::npos) << l;
  EXPECT_EQ(args_log(), "-splore\n-root_path\n/home/public/data/carts\n");
  EXPECT_EQ(home.qemu_runs(), GetParam().emulated);

  // A typed key reaches the console (its key-down count in the probe row moves).
  const std::uint32_t before = probe(0);
  ASSERT_EQ(x.xdotool("search --sync --name Tindral windowfocus --sync key x"), 0);
  ASSERT_TRUE(wait_for([&] { return probe(0) != before && (probe(0) >> 16) == 27; }, 10000))
      << std::hex << probe(0) << " was " << before;

  // The pointer pressed over the picture's pixel (40, 60) reaches the console as its mouse.
  ASSERT_EQ(x.xdotool("mousemove 522 342 mousedown 1"), 0);
  EXPECT_TRUE(wait_for([&] { return probe(5) == 0x283c01u; }, 10000)) << std::hex << probe(5);
  ASSERT_EQ(x.xdotool("mouseup 1"), 0);
  EXPECT_TRUE(wait_for([&] { return probe(5) == 0x283c00u; }, 10000)) << std::hex << probe(5);

  // A second start hands a cart to this one, which restarts the console on it.
  const std::string cart_dir = testsupport::make_temp_dir("carts with space");
  testsupport::write_file(cart_dir + "/other.p8.png", "not really a cart");
  auto second = proc::run(env() + proc::shell_quote(kApp) + " " + proc::shell_quote(cart_dir + "/other.p8.png"));
  EXPECT_EQ(second.exit_code, 0) << second.err;
  ASSERT_TRUE(wait_for([&] { return args_log().find("/home/custom_mount/other.p8.png") != std::string::npos; }, 20000))
      << app_log();
  EXPECT_EQ(args_log(), "-run\n/home/custom_mount/other.p8.png\n-root_path\n/home/public/data/carts\n");
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 20000));
  EXPECT_EQ(home.qemu_runs(), GetParam().emulated);

  // Launch data too long for a hand-over is refused with its own message.
  auto too_long = proc::run(env() + proc::shell_quote(kApp) + " /" + std::string(9000, 'x'));
  EXPECT_EQ(too_long.exit_code, 1);
  EXPECT_NE(too_long.err.find("longer than the 8192 bytes the running instance takes"), std::string::npos) << too_long.err;
  EXPECT_EQ(too_long.err.find("another instance is already running"), std::string::npos) << too_long.err;

  // Ctrl+Q in the console ends it, and the app with it.
  ASSERT_EQ(x.xdotool("search --sync --name Tindral windowfocus --sync key ctrl+q"), 0);
  EXPECT_TRUE(proc::wait_for(*app, 20000).has_value()) << app_log();
  EXPECT_TRUE(wait_for([&] { return home.leftovers().empty(); }, 5000)) << "no process of the environment is left";
}

// However a part of the console's environment dies, and however the app is told to stop, no
// process of the environment outlives the app.
TEST_P(AppE2E, NoProcessOfTheEnvironmentOutlivesTheApp) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  const struct {
    const char* name;
    const char* victim;  // command-line start of the environment's process to kill; null: the app
    int signal;
  } cases[] = {
      {"proot killed", "", SIGKILL},  // filled in below: the package's proot
      {"the start script's shell killed", "./busybox ash start_pico_proot.sh", SIGKILL},
      {"the launcher's shell killed", "sh -c export HOME=", SIGKILL},
      {"the app hung up", nullptr, SIGHUP},
      {"the app terminated", nullptr, SIGTERM},
      {"the app interrupted", nullptr, SIGINT},
  };
  const std::string proot = home.pkg + "/proot ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log = testsupport::make_temp_dir("app-log") + "/app.txt";
    start_app();
    ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 60000)) << app_log();
    int victim = *app;
    if (c.victim) victim = environment_process(*c.victim ? c.victim : proot);
    ASSERT_GT(victim, 0) << describe_leftovers();
    ASSERT_TRUE(proc::signal_pid(victim, c.signal));
    EXPECT_TRUE(proc::wait_for(*app, 20000).has_value()) << "the app did not end\n" << app_log();
    EXPECT_TRUE(wait_for([&] { return home.leftovers().empty(); }, 5000)) << describe_leftovers() << app_log();
    home.kill_leftovers();
  }
}

// An app killed outright cannot end its console; the next start does, and ends nothing of the
// user's that merely looks like it.
TEST_P(AppE2E, AFreshStartEndsWhatAKilledAppLeftAndNothingElse) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  start_app();
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 60000)) << app_log();
  proc::BackgroundOptions own;
  own.new_session = true;
  auto lookalike = proc::start_background("exec tail -f " + proc::shell_quote(home.pkg + "/start_pico_proot.sh"), own);
  ASSERT_TRUE(lookalike);
  strangers.push_back(*lookalike);

  const std::vector<int> left = home.leftovers();
  ASSERT_FALSE(left.empty());
  ASSERT_TRUE(proc::signal_pid(*app, SIGKILL));
  ASSERT_TRUE(proc::wait_for(*app, 5000).has_value());
  platform::sleep_ms(500);
  EXPECT_EQ(home.leftovers().size(), left.size()) << "the environment outlived the killed app\n" << describe_leftovers();

  log = testsupport::make_temp_dir("app-log") + "/app.txt";
  start_app();
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 30000)) << app_log();
  EXPECT_NE(app_log().find("left by an earlier start"), std::string::npos) << app_log();
  const std::vector<int> now = home.leftovers();
  for (int pid : left) EXPECT_EQ(std::count(now.begin(), now.end(), pid), 0) << pid << " of the killed app lives on";
  EXPECT_TRUE(proc::is_running(*lookalike)) << "a process that only names the package was killed";

  ASSERT_TRUE(proc::signal_pid(*app, SIGTERM));
  EXPECT_TRUE(proc::wait_for(*app, 20000).has_value()) << app_log();
  EXPECT_TRUE(wait_for([&] { return home.leftovers().empty(); }, 5000)) << describe_leftovers();
  EXPECT_TRUE(proc::is_running(*lookalike));
}

// A cart address whose server trickles forever: Escape gives the download up and PICO-8 starts
// without it; quitting during such a download leaves no partial file either.
TEST_P(AppE2E, ATricklingDownloadIsCancelledByEscapeAndLeavesNoPartialFile) {
  if (GetParam().emulated) GTEST_SKIP() << "the download comes before any console runs: one console suffices";
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  nettest::LoopbackHttpServer server;
  const std::string carts = home.pub + "/data/carts";
  auto partial_files = [&] {
    int n = 0;
    for (const auto& e : platform::fs::list(carts).value_or(std::vector<platform::fs::DirEntry>{}))
      n += e.name.find(".part") != std::string::npos;
    return n;
  };
  start_app(server.url("/trickle/slow.p8.png"));
  ASSERT_TRUE(wait_for([&] { return partial_files() == 1; }, 60000)) << app_log();
  ASSERT_EQ(x.xdotool("search --sync --name Tindral windowfocus --sync key Escape"), 0);
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 20000)) << app_log();
  EXPECT_EQ(args_log(), "-splore\n-root_path\n/home/public/data/carts\n") << "started without the cart";
  EXPECT_EQ(partial_files(), 0);
  ASSERT_TRUE(proc::signal_pid(*app, SIGTERM));
  ASSERT_TRUE(proc::wait_for(*app, 20000).has_value()) << app_log();

  log = testsupport::make_temp_dir("app-log") + "/app.txt";
  start_app(server.url("/trickle/slow.p8.png"));
  ASSERT_TRUE(wait_for([&] { return partial_files() == 1; }, 30000)) << app_log();
  ASSERT_TRUE(proc::signal_pid(*app, SIGTERM));
  ASSERT_TRUE(proc::wait_for(*app, 20000).has_value()) << app_log();
  EXPECT_EQ(partial_files(), 0) << "quitting during the download";
  EXPECT_FALSE(platform::fs::exists(carts + "/slow.p8.png"));
}

// Without its fonts the app still starts, runs the console and shows its picture; the log says
// once that text is not drawn. The fonts are the app's, not the console's: the native console is
// enough.
using AppWithoutFonts = AppE2E;
INSTANTIATE_TEST_SUITE_P(NativeConsole, AppWithoutFonts, ::testing::Values(e2e::demo_zips().front()),
                         e2e::demo_zip_name);

TEST_P(AppWithoutFonts, StartsAndShowsTheConsole) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  // The build's assets, all but the fonts folder.
  const std::string assets = testsupport::make_temp_dir("assets-copy");
  const std::string build_assets = TINDRAL_BUILD_DIR "/assets";
  auto entries = platform::fs::list(build_assets);
  ASSERT_TRUE(entries);
  for (const auto& e : *entries) {
    if (e.name == "fonts") continue;
    auto r = proc::run("ln -s " + proc::shell_quote(build_assets + "/" + e.name) + " " +
                       proc::shell_quote(assets + "/" + e.name));
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  start_app("", "TINDRAL_ASSETS=" + proc::shell_quote(assets) + " ");
  ASSERT_TRUE(wait_for([&] { return demo_on_screen(); }, 60000)) << app_log();
  EXPECT_TRUE(proc::is_running(*app));
  std::istringstream lines(app_log());
  std::vector<std::string> about_fonts;
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("font") != std::string::npos) about_fonts.push_back(line);
  }
  ASSERT_EQ(about_fonts.size(), 1u) << app_log();
  EXPECT_EQ(about_fonts[0], "Fonts: no usable font in " + assets + "/fonts; text is not drawn");
}
