#pragma once
// The launcher: starts PICO-8 inside the bootstrap package's environment, watches it, restarts it
// on a new cart with a graceful Ctrl+Q, pauses it while the app is in the background, turns
// launch data from other apps into PICO-8 command lines, and serves the URL pipe. Around each
// start it renames and recreates the three pipes in step with the hub's reader thread.
#include "platform/net/http.h"
#include "platform/sys/process.h"
#include "runtime/console_group.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

// What the launcher needs of the hub; the hub may be absent.
class LauncherHub {
 public:
  virtual ~LauncherHub() = default;
  virtual void hold_connection() = 0;
  virtual void allow_connection() = 0;
  virtual void block_reconnect() = 0;
  virtual bool is_pipe_reset_complete() = 0;
  virtual bool has_pico_started() = 0;
  virtual void send_key(int scancode, bool pressed, bool repeat, int modifiers) = 0;
};

enum class ExecutionMode { PICO8, TELNETSSH };
enum class RestartState { IDLE, REQUESTED, SENDING_CTRL_DOWN, SENDING_Q_DOWN, SENDING_Q_UP, WAITING_FOR_EXIT, LAUNCHING };

const char* restart_state_name(RestartState s);

// The command-line pieces of one start.
struct LaunchPlan {
  std::vector<std::string> args;
  std::string extra_bind;  // PROOT_EXTRA_BIND, empty when unset
  std::string root_bind;   // PROOT_ROOT_BIND
  std::string bbs_bind;    // PROOT_BBS_BIND
};

class RunPicoCmd {
 public:
  static constexpr int RESTART_CTRL_MS = 50;
  static constexpr int RESTART_Q_MS = 100;
  static constexpr int RESTART_Q_UP_MS = 50;
  static constexpr int GRACEFUL_QUIT_MS = 3000;
  static constexpr int PROCESS_CHECK_MS = 1000;
  static constexpr int PIPE_RELEASE_TIMEOUT_MS = 2000;
  // A cart far larger than any real one still arrives within this on a slow line; a server that
  // trickles bytes forever does not hold the start for ever.
  static constexpr int DOWNLOAD_TIME_LIMIT_MS = 120000;
  static constexpr const char* START_FAILURE_TEXT =
      "PICO-8 could not start.\n\nClose the app and open it again: its files will be unpacked once more.\n\n"
      "If this keeps happening, check the files in Documents/pico8/logs.";
  // Written by start_pico_proot.sh into the package dir when it refuses a console built for a
  // processor it cannot run: the processor's name, one line.
  static constexpr const char* UNSUPPORTED_CONSOLE_FILE = "unsupported_console";
  // The start-failure text for a console built for `processor`.
  static std::string unsupported_console_text(const std::string& processor);

  struct Hooks {
    std::function<void(const std::string& text, const std::string& button, std::function<void()> on_close)>
        show_message;                                  // the start-failure dialog
    std::function<void()> quit_app;
    std::function<void(const std::string& url)> open_url;  // the system's URL handler
  };

  RunPicoCmd(LauncherHub* hub, Hooks hooks);
  ~RunPicoCmd();  // tells the URL pipe thread to stop; never joins it
  RunPicoCmd(const RunPicoCmd&) = delete;
  RunPicoCmd& operator=(const RunPicoCmd&) = delete;

  // Development switches, set before start().
  ExecutionMode execution_mode = ExecutionMode::PICO8;
  std::string debug_cart_path;
  int download_time_limit_ms = DOWNLOAD_TIME_LIMIT_MS;

  // Start, once when the main screen is set up: `launch_data` is the bridge's stored data.
  void start(const std::string& launch_data);
  // Once per displayed frame.
  void frame_step();
  // A launch-data notice at runtime.
  void on_launch_data(const std::string& data);
  void restart_pico8();
  void on_focus_changed(bool gained);
  // Gives up the cart download in progress (its partial file is removed). A download for the
  // first launch then starts PICO-8 without a cart; one handed over at runtime is dropped.
  // False when no download was in progress.
  bool cancel_download();

  // --- state, for the hub and tests ---
  bool is_intent_session = false;
  bool is_process_suspended = false;
  std::optional<int> pico_pid;
  RestartState restart_state = RestartState::IDLE;
  std::string pending_restart_path;
  std::string last_received_data;
  bool launch_in_progress() const { return launch_step_ != LaunchStep::NONE; }
  bool downloading() const { return download_.in_flight(); }
  // Launch data that arrived during a restart or download, applied when that ends (the newest).
  const std::string& queued_launch_data() const { return queued_launch_data_; }

  // Observers of `intent_session_started`, called in subscription order.
  std::vector<std::function<void()>> intent_session_started;

  // --- the pure pieces ---
  // The PICO-8 arguments and binds for a target (empty: no cart). Reads the settings store.
  static LaunchPlan build_launch_plan(const std::string& target);
  // The BBS subfolder of a cart's file name: "1" for 12345.p8, "0" for 123.p8, else "carts".
  static std::string bbs_subfolder(const std::string& file_name);
  // The shell command that starts the environment for a plan.
  static std::string build_command(const LaunchPlan& plan);
  // Launch data to a path; an http(s) address gives its download target instead (is_download).
  static std::string decode_launch_data(const std::string& data, bool* is_download = nullptr);
  // The file name a downloaded cart is stored under.
  static std::string download_file_name(const std::string& url);

  // Kills every process of the environment this launcher started: its process group, which the
  // launcher keeps from the start until the group is ended. Waited for.
  void kill_all_pico_processes();
  // The environment's process group while it may have processes (for tests).
  const std::optional<ConsoleGroup>& console_group() const { return console_group_; }

  struct UrlThreadState;

 private:
  enum class LaunchStep { NONE, WAITING_FOR_PIPES };
  void _decode_and_fix_path(const std::string& data, std::function<void(std::string)> done);
  bool _busy() const;
  void _accept_launch_data(const std::string& data);
  void _launch_pico8(const std::string& target);
  void _finish_launch();
  void _complete_restart();
  void _process_watch();
  void _show_start_failure();
  void _start_telnet();
  // Starts the environment's shell as leader of a new process group marked for this start.
  void _start_environment(const std::string& command, platform::process::BackgroundOptions options);
  void _notify_intent();

  LauncherHub* hub_;
  Hooks hooks_;
  std::shared_ptr<UrlThreadState> url_;
  std::int64_t state_timer_ = 0;
  std::int64_t process_check_timer_ = 0;
  LaunchStep launch_step_ = LaunchStep::NONE;
  std::int64_t pipe_wait_started_ = 0;
  LaunchPlan pending_plan_;
  bool started_ = false;
  platform::HttpRequest download_;
  bool download_for_first_launch_ = false;
  bool launched_once_ = false;
  std::string queued_launch_data_;
  std::optional<ConsoleGroup> console_group_;
};

}  // namespace runtime
