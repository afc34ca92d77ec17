#include "platform/sys/background_job.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace proc = platform::process;

TEST(ShellQuote, EveryValueArrivesUnchangedThroughARealShell) {
  const std::string values[] = {
      "",
      "plain",
      "with space",
      "it's",
      "'''",
      "$(touch /tmp/tindral-pwned)",
      "`id`",
      "a;b && c || d",
      "line\nbreak",
      "tab\there",
      "$HOME \\ \"double\"",
      "glob * ? [a]",
      "ünïcødé 名前 🎮",
      "-n",
      "--bind=/a b:/home/custom_mount",
  };
  for (const auto& v : values) {
    auto r = proc::run("printf '%s' " + proc::shell_quote(v));
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0) << v;
    EXPECT_EQ(r.out, v);
  }
  EXPECT_EQ(proc::shell_quote("it's"), "'it'\\''s'");
  EXPECT_FALSE(platform::fs::exists("/tmp/tindral-pwned"));
}

TEST(Process, RunCapturesStatusAndBothOutputs) {
  struct Case {
    std::string cmd;
    int code;
    std::string out, err;
  } cases[] = {
      {"echo out; echo err >&2; exit 3", 3, "out\n", "err\n"},
      {"true", 0, "", ""},
      {"kill -9 $$", 128 + 9, "", ""},
      {"exit 255", 255, "", ""},
  };
  for (const auto& c : cases) {
    auto r = proc::run(c.cmd);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.code) << c.cmd;
    EXPECT_EQ(r.out, c.out) << c.cmd;
    EXPECT_EQ(r.err, c.err) << c.cmd;
  }
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto r = proc::run("head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), 300000u);
  EXPECT_EQ(r.err.size(), 300000u);
}

TEST(Process, RunToFilesReplacesTheLogFiles) {
  const std::string dir = testsupport::make_temp_dir("logs");
  testsupport::write_file(dir + "/out.txt", "old old old old");
  auto r = proc::run_to_files("echo fresh; echo bad >&2; exit 1", dir + "/out.txt", dir + "/err.txt");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(testsupport::read_file(dir + "/out.txt"), "fresh\n");
  EXPECT_EQ(testsupport::read_file(dir + "/err.txt"), "bad\n");
}

TEST(Process, BackgroundChildIsSeenEndingAndIsReaped) {
  auto pid = proc::start_background("sleep 0.3; exit 4");
  ASSERT_TRUE(pid);
  EXPECT_TRUE(proc::is_running(*pid));
  auto status = proc::wait_for(*pid, 5000);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 4);
  EXPECT_FALSE(proc::is_running(*pid)) << "an ended child never reads as running";
  EXPECT_FALSE(proc::is_running(*pid));
  EXPECT_FALSE(proc::is_running(-1));
  EXPECT_FALSE(proc::is_running(0));
}

TEST(Process, BackgroundOutputGoesToFiles) {
  const std::string dir = testsupport::make_temp_dir("bg");
  proc::BackgroundOptions opt;
  opt.out_file = dir + "/o.txt";
  opt.err_file = dir + "/e.txt";
  auto pid = proc::start_background("echo to-out; echo to-err >&2", opt);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(proc::wait_for(*pid, 5000));
  EXPECT_EQ(testsupport::read_file(dir + "/o.txt"), "to-out\n");
  EXPECT_EQ(testsupport::read_file(dir + "/e.txt"), "to-err\n");
}

TEST(Process, GroupSignalReachesGrandchildrenOnly) {
  const std::string dir = testsupport::make_temp_dir("group");
  const std::string marker = dir + "/grandchild-marker";
  proc::BackgroundOptions opt;
  opt.new_session = true;
  // The shell starts a grandchild whose command line we can find, then waits on it.
  auto pid = proc::start_background("sh -c 'sleep 30; :' " + proc::shell_quote(marker) + " & wait", opt);
  ASSERT_TRUE(pid);
  // The grandchild: a process naming the marker other than the shell we started (whose own
  // command line names it too).
  auto grandchildren = [&] {
    std::vector<int> out;
    for (int p : proc::find_by_command_line(marker))
      if (p != *pid) out.push_back(p);
    return out;
  };
  std::vector<int> found;
  for (int i = 0; i < 200 && found.empty(); ++i) {
    found = grandchildren();
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(found.size(), 1u) << "the grandchild is found by its command line";
  EXPECT_EQ(proc::process_group_of(found[0]), *pid) << "it is in the group the shell leads";

  // An unrelated process in another group is left alone.
  auto other = proc::start_background("sleep 30", {});
  ASSERT_TRUE(other);

  ASSERT_TRUE(proc::signal_group(*pid, proc::sig_kill()));
  EXPECT_TRUE(proc::wait_for(*pid, 5000).has_value());
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = grandchildren().empty() && !proc::is_running(found[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the grandchild died with its group";
  EXPECT_TRUE(proc::is_running(*other));
  proc::signal_pid(*other, proc::sig_kill());
  proc::wait_for(*other, 5000);
  EXPECT_FALSE(proc::signal_group(1, proc::sig_kill())) << "never init's group";
  EXPECT_FALSE(proc::signal_group(0, proc::sig_kill())) << "never our own group";
}

TEST(Process, StopAndContinueAGroup) {
  proc::BackgroundOptions opt;
  opt.new_session = true;
  auto pid = proc::start_background("sleep 0.5", opt);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(proc::signal_group(*pid, proc::sig_stop()));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(proc::is_running(*pid)) << "a stopped process is still there";
  ASSERT_TRUE(proc::signal_group(*pid, proc::sig_cont()));
  EXPECT_TRUE(proc::wait_for(*pid, 5000).has_value());
}

namespace {
// Zombie children of this process (ended, never reaped).
int zombie_children() {
  const std::string self = std::filesystem::read_symlink("/proc/self").string();
  int n = 0;
  for (const auto& e : platform::fs::list("/proc").value_or(std::vector<platform::fs::DirEntry>{})) {
    const std::string stat = platform::fs::read_text("/proc/" + e.name + "/stat").value_or("");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%c %ld", &state, &parent) == 2 && state == 'Z' &&
        std::to_string(parent) == self)
      ++n;
  }
  return n;
}
}  // namespace

// The environment a child is given marks it and its children: found again by group and by entry.
TEST(Process, MarkedGroupsAreFoundByTheirEnvironment) {
  const std::string marker = "TINDRAL_TEST_MARK=" + proc::unique_marker();
  EXPECT_NE(proc::unique_marker(), proc::unique_marker());
  proc::BackgroundOptions opt;
  opt.new_session = true;
  opt.environment = {marker, "HOME=/replaced"};
  auto pid = proc::start_background("sleep 30 & printf %s \"$HOME\" > /dev/null; wait", opt);
  ASSERT_TRUE(pid);
  std::vector<int> members;
  for (int i = 0; i < 200 && members.size() < 2; ++i) {
    members = proc::group_members(*pid);
    if (members.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(members.size(), 2u) << "the shell and its sleep";
  for (int m : members) {
    EXPECT_TRUE(proc::environment_has(m, marker)) << m;
    EXPECT_TRUE(proc::environment_has(m, "HOME=/replaced")) << "an entry of the same name is replaced";
    EXPECT_FALSE(proc::environment_has(m, marker.substr(0, marker.size() - 1))) << "whole entries only";
  }
  auto stranger = proc::start_background("sleep 30");
  ASSERT_TRUE(stranger);
  EXPECT_FALSE(proc::environment_has(*stranger, marker));
  EXPECT_TRUE(proc::group_members(*stranger).empty()) << "not a group leader";

  proc::signal_group(*pid, proc::sig_kill());
  proc::wait_for(*pid, 5000);
  proc::signal_pid(*stranger, proc::sig_kill());
  proc::wait_for(*stranger, 5000);
  for (int i = 0; i < 200 && !proc::group_members(*pid).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(proc::group_members(*pid).empty()) << "zombies are not members";
}

TEST(Process, ChildrenNobodyAsksAboutAreReaped) {
  const int before = zombie_children();
  proc::BackgroundOptions opt;
  opt.reap_when_done = true;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(proc::start_background("exit 0", opt));
  int now = before + 3;
  for (int i = 0; i < 200 && now > before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = zombie_children();
  }
  EXPECT_LE(now, before);
}

TEST(BackgroundJob, OutcomesArriveWithoutWaitingAndCancelEndsTheWholeCommand) {
  using platform::BackgroundJob;
  auto outcome_of = [](BackgroundJob job) {
    for (int i = 0; i < 500; ++i) {
      if (auto o = job.poll()) return *o;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return BackgroundJob::Outcome{false, -99, "timed out"};
  };
  const auto failed = outcome_of(BackgroundJob::command("exit 3", "", ""));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_TRUE(outcome_of(BackgroundJob::command("true", "", "")).ok);
  const auto task_error = outcome_of(BackgroundJob::task([] { return std::string("disk full"); }));
  EXPECT_FALSE(task_error.ok);
  EXPECT_EQ(task_error.error, "disk full");
  EXPECT_TRUE(outcome_of(BackgroundJob::task([] { return std::string(); })).ok);

  BackgroundJob slow = BackgroundJob::command("sleep 30 & sleep 30 & wait", "", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(slow.poll()) << "still running: no outcome, and no wait for one";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_TRUE(slow.active());
  int group = -1;
  for (int i = 0; i < 200 && proc::group_members(group).size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int pid : proc::find_by_command_line("sleep 30 & sleep 30 & wait")) group = proc::process_group_of(pid);
  }
  ASSERT_EQ(proc::group_members(group).size(), 3u) << "the shell and its two sleeps, in a group of their own";
  slow.cancel();
  EXPECT_FALSE(slow.active());
  for (int i = 0; i < 200 && !proc::group_members(group).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(proc::group_members(group).empty()) << "what the command started ended with it";
}
