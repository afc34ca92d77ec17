/*
 * Checks the desktop bridge through its public calls. Launch data enters through the constructor,
 * post_launch_data or deliver_launch_data and is seen again through get_launch_data and the
 * subscribed listeners; posted data waits in the UI queue until a test drains it, while delivered
 * data reaches the listeners before the call returns. The bridge pointer, the rumble and keyboard
 * hooks and the environment belong to the whole process, so a test that changes one puts it back
 * before it ends.
 */
#include "platform/android/desktop_bridge.h"
#include "platform/android/test_bridge.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/ui_queue.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pa = platform::android;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The text is copied before setenv runs, because the pointer from getenv may stop being valid
    // once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // Unset and empty are different states: a variable that did not exist is removed again, while
    // one that was empty is set back to empty.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Holds the pointer without copying, so the name must outlive the object; the string literals
  // passed here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Bridge, AccessorIsEmptyUntilSet) {
  EXPECT_EQ(pa::bridge(), nullptr);
  pa::TestBridge b;
  pa::set_bridge(&b);
  EXPECT_EQ(pa::bridge(), &b);
  // The global holds a plain pointer to a local object, so it is cleared before b goes out of
  // scope.
  pa::set_bridge(nullptr);
  EXPECT_EQ(pa::bridge(), nullptr);
}

TEST(Bridge, LaunchDataNoticesReachListenersInOrderOnTheUiThread) {
  pa::DesktopBridge bridge("/first.p8");
  EXPECT_EQ(bridge.get_launch_data(), "/first.p8");
  std::vector<std::string> calls;
  // Declared ahead of the first listener, which captures it by reference and reads the id that is
  // assigned further down.
  int id_b = 0;
  int id_a = bridge.subscribe_launch_data([&](const std::string& s) {
    calls.push_back("a:" + s);
    if (s == "drop-b") bridge.unsubscribe_launch_data(id_b);  // a later listener leaves mid-notice
  });
  id_b = bridge.subscribe_launch_data([&](const std::string& s) { calls.push_back("b:" + s); });
  EXPECT_NE(id_a, id_b);
  // An empty callback gets 0 in place of an id.
  EXPECT_EQ(bridge.subscribe_launch_data(nullptr), 0);

  std::thread poster([&] { bridge.post_launch_data("/second.p8"); });
  poster.join();
  // The join proves that the post has returned, yet no listener may have run: that waits for the
  // drain on this thread.
  EXPECT_TRUE(calls.empty());
  platform::drain_ui_queue();
  EXPECT_EQ(calls, (std::vector<std::string>{"a:/second.p8", "b:/second.p8"}));
  EXPECT_EQ(bridge.get_launch_data(), "/second.p8");

  calls.clear();
  // Listener a removes b while this notice is being handed out, so b must miss this very notice as
  // well as the next: the record holds a:drop-b and a:/third.p8 and no entry from b.
  bridge.deliver_launch_data("drop-b");
  bridge.deliver_launch_data("/third.p8");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:drop-b", "a:/third.p8"}));

  calls.clear();
  bridge.unsubscribe_launch_data(id_a);
  bridge.deliver_launch_data("/fourth.p8");
  EXPECT_TRUE(calls.empty());

  // The current launch data is /fourth.p8 by now, so the two values differ and a getter that mixed
  // them up would fail.
  bridge.set_last_delivered_data("/third.p8");
  EXPECT_EQ(bridge.last_delivered_data(), "/third.p8");
}

TEST(Bridge, NoticeQueuedForABridgeThatIsGoneIsDropped) {
  int calls = 0;
  {
    auto bridge = std::make_unique<pa::DesktopBridge>();
    bridge->subscribe_launch_data([&](const std::string&) { ++calls; });
    // The notice is still in the queue when the scope ends and destroys the bridge.
    bridge->post_launch_data("/late.p8");
  }
  platform::drain_ui_queue();  // must not touch the freed bridge (the sanitizer build checks)
  EXPECT_EQ(calls, 0);
}

TEST(Bridge, CommandLineLaunchDataIsMadeAbsolute) {
  pa::DesktopBridge rel("carts/a.p8");
  EXPECT_EQ(rel.get_launch_data(), platform::fs::current_dir() + "/carts/a.p8");
  // Data with a scheme is no path, so the working directory is not put in front of it.
  pa::DesktopBridge url("https://example.org/a.p8.png");
  EXPECT_EQ(url.get_launch_data(), "https://example.org/a.p8.png");
  pa::DesktopBridge none;
  EXPECT_EQ(none.get_launch_data(), "");
}

TEST(DesktopBridge, FixedDesktopAnswers) {
  pa::DesktopBridge b;
  EXPECT_TRUE(b.has_physical_keyboard());
  EXPECT_FALSE(b.is_gesture_navigation());
  EXPECT_EQ(b.keyboard_height(), 0);
  b.set_keyboard_height(310);
  EXPECT_EQ(b.keyboard_height(), 310);
  const std::vector<std::string> all = {"android.permission.MANAGE_EXTERNAL_STORAGE",
                                        "android.permission.READ_EXTERNAL_STORAGE",
                                        "android.permission.WRITE_EXTERNAL_STORAGE"};
  EXPECT_EQ(b.granted_permissions(), all);
  // The permissions are granted from the start, so a request must neither add duplicates nor drop
  // entries.
  b.request_storage_permissions();
  EXPECT_EQ(b.granted_permissions(), all);
}

TEST(DesktopBridge, VibrationGoesToTheRumbleHook) {
  pa::DesktopBridge b;
  b.vibrate(35, 1.0f);  // no hook: nothing, no crash

  struct Rumble {
    int ms;
    float amp;
  };
  std::vector<Rumble> got;
  pa::set_rumble_hook([&](int ms, float amp) { got.push_back({ms, amp}); });
  struct Case {
    int ms;
    float amp;
    bool reaches;
    float want_amp;
  };
  // Strength is clamped to the range 0 to 1: 7.0 arrives as 1.0 and -3.0 as 0.0. NaN fails every
  // ordered comparison, so a plain clamp could let it through; it must arrive as 0.0. A duration
  // of zero or less never reaches the hook.
  const Case cases[] = {
      {35, 1.0f, true, 1.0f},   {50, 0.5f, true, 0.5f},  {20, 7.0f, true, 1.0f},
      {20, -3.0f, true, 0.0f},  {20, std::numeric_limits<float>::quiet_NaN(), true, 0.0f},
      {0, 1.0f, false, 0.0f},   {-5, 1.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    got.clear();
    b.vibrate(c.ms, c.amp);
    // Stops the test on a wrong count, because got[0] is read next and must exist.
    ASSERT_EQ(got.size(), c.reaches ? 1u : 0u) << c.ms << " " << c.amp;
    if (c.reaches) {
      EXPECT_EQ(got[0].ms, c.ms);
      EXPECT_EQ(got[0].amp, c.want_amp);
    }
  }
  // The hook refers to the local vector, so it must be gone before the test returns.
  pa::set_rumble_hook(nullptr);
  got.clear();
  b.vibrate(35, 1.0f);
  EXPECT_TRUE(got.empty());
}

TEST(DesktopBridge, HideKeyboardCallsTheToolkitHook) {
  pa::DesktopBridge b;
  b.hide_keyboard();  // no hook yet
  int hides = 0;
  pa::set_hide_keyboard_hook([&] { ++hides; });
  b.hide_keyboard();
  b.hide_keyboard();
  EXPECT_EQ(hides, 2);
  pa::set_hide_keyboard_hook(nullptr);
  b.hide_keyboard();
  EXPECT_EQ(hides, 2);
}

// A stand-in xdg-open on PATH that records its arguments, one per line between brackets.
std::string install_fake_xdg_open(const std::string& record) {
  // The script writes to a .tmp file and then renames it, so a test that polls for the record
  // finds either nothing or the complete text.
  std::string bin = testsupport::make_temp_dir("fakebin");
  testsupport::write_file(bin + "/xdg-open",
                          "#!/bin/sh\n"
                          "{ echo \"argc=$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                              record + ".tmp'\n"
                              "mv '" + record + ".tmp' '" + record + "'\n");
  platform::fs::set_mode(bin + "/xdg-open", 0755);
  return bin;
}

TEST(DesktopBridge, SettingsPageOpensTheDataDirectoryAsOneArgument) {
  const std::string work = testsupport::make_temp_dir("settings");
  const std::string record = work + "/args.txt";
  // The fake directory comes first so that it wins over an installed xdg-open; the system
  // directories stay because the script needs mv.
  ScopedEnv path("PATH", install_fake_xdg_open(record) + ":/usr/bin:/bin");
  // A data home whose name a shell would split and run.
  ScopedEnv data("XDG_DATA_HOME", work + "/my data; touch pwned $(touch pwned2) 'q'");
  // Read after XDG_DATA_HOME has changed, so that it names the awkward directory.
  const std::string folder = platform::paths::appdata_folder();

  pa::DesktopBridge b;
  ASSERT_TRUE(b.open_app_settings());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The script runs in its own process, so its record may appear late. After 5 seconds the loop
  // gives up and the comparison below fails.
  while (!platform::fs::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::read_file(record), "argc=1\n[" + folder + "]\n");
  EXPECT_TRUE(platform::fs::is_dir(folder));
  // A shell that expanded the directory name would run touch and leave these files behind.
  EXPECT_FALSE(platform::fs::exists(platform::fs::current_dir() + "/pwned"));
  EXPECT_FALSE(platform::fs::exists(platform::fs::current_dir() + "/pwned2"));
}

TEST(DesktopBridge, SettingsPageWithoutXdgOpenFailsQuietly) {
  // PATH holds one empty directory, so the lookup fails even on a machine that has xdg-open.
  ScopedEnv path("PATH", testsupport::make_temp_dir("emptybin"));
  platform::LogCapture log;
  pa::DesktopBridge b;
  EXPECT_FALSE(b.open_app_settings());
  EXPECT_TRUE(log.contains("xdg-open"));
}

}  // namespace
