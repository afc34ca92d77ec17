/*
 * Starts the PICO-8 environment through a shell, watches it, suspends and resumes it, and restarts
 * it when new launch data arrives. Launch data is decoded to a path, turned into a plan of
 * arguments and folder binds, and then into one shell command whose process group is kept for
 * signals and cleanup. frame_step() drives everything that has to wait: the release of old pipes,
 * queued launch data, and the restart from quit keys to exit to relaunch. A detached thread reads
 * web addresses from a pipe and posts them to the UI queue, sharing UrlThreadState with the
 * launcher.
 */
#include "runtime/run_pico_cmd.h"

#include "platform/android/bridge.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/pipes.h"
#include "platform/sys/process.h"
#include "platform/sys/thread.h"
#include "platform/sys/ui_queue.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/uri_text.h"

#include <algorithm>
#include <cctype>

namespace runtime {

namespace proc = platform::process;
namespace fs = platform::fs;
using platform::log;

namespace {

std::string lower(std::string s) {
  // The cast matters for bytes of 0x80 and above: tolower() is undefined for negative values other
  // than EOF.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
std::string q(const std::string& v) { return proc::shell_quote(v); }

std::string package_dir() { return PicoBootManager::PACKAGE_FOLDER(); }
std::string logs_dir() { return PicoBootManager::PUBLIC_FOLDER() + "/logs"; }

// Success without output leaves no log line. Callers get no result either, so a failed step is
// logged and the launch goes on.
void run_logged(const std::string& what, const std::string& command) {
  auto r = proc::run(command);
  if (!r.started || r.exit_code != 0 || !r.out.empty() || !r.err.empty())
    log(what + ": exit " + std::to_string(r.exit_code) + (r.out.empty() ? "" : " out: " + r.out) +
        (r.err.empty() ? "" : " err: " + r.err));
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

}  // namespace

const char* restart_state_name(RestartState s) {
  switch (s) {
    case RestartState::IDLE: return "IDLE";
    case RestartState::REQUESTED: return "REQUESTED";
    case RestartState::SENDING_CTRL_DOWN: return "SENDING_CTRL_DOWN";
    case RestartState::SENDING_Q_DOWN: return "SENDING_Q_DOWN";
    case RestartState::SENDING_Q_UP: return "SENDING_Q_UP";
    case RestartState::WAITING_FOR_EXIT: return "WAITING_FOR_EXIT";
    case RestartState::LAUNCHING: return "LAUNCHING";
  }
  return "?";
}

// Shared with the URL pipe thread, which may outlive the launcher.
struct RunPicoCmd::UrlThreadState {
  // Tested once per round of the thread's loop, so a read already under way still ends before the
  // thread does.
  std::atomic<bool> active{true};
  // False while a launch replaces the pipes; the thread then sleeps in steps of 200 ms instead of
  // opening the path.
  std::atomic<bool> connection_allowed{false};  // _xdg_url_connection_allowed
  std::string pipe_path;
  std::function<void(const std::string&)> open_url;  // UI thread only
};

RunPicoCmd::RunPicoCmd(LauncherHub* hub, Hooks hooks)
    : hub_(hub), hooks_(std::move(hooks)), url_(std::make_shared<UrlThreadState>()) {
  // Filled in before start() creates the thread, which then reads the path without a lock.
  url_->pipe_path = package_dir() + "/" + std::string(link::PIPE_XDG);
  url_->open_url = hooks_.open_url;
}

RunPicoCmd::~RunPicoCmd() {
  url_->active = false;
  // The thread may keep the state alive after this object is gone. With open_url empty, an address
  // already posted to the UI queue finds nothing to call.
  url_->open_url = nullptr;
  kill_all_pico_processes();
}

// --- arguments ---

std::string RunPicoCmd::bbs_subfolder(const std::string& file_name) {
  // Examples: 12345.png has a numeric stem of five digits and gives "1", 123.png is shorter and
  // gives "0", and a name with letters such as jump.p8 gives "carts".
  std::string stem = lower(file_name);
  if (auto dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
  const bool number = !stem.empty() && std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c); });
  if (!number) return "carts";
  return stem.size() >= 5 ? stem.substr(0, 1) : "0";
}

LaunchPlan RunPicoCmd::build_launch_plan(const std::string& target) {
  LaunchPlan plan;
  if (PicoBootManager::get_setting("settings", "start_with_splore").as_bool(true)) plan.args.push_back("-splore");
  if (target.empty()) {
    // Without a target the plan ends here, so custom_root_path is not consulted and no folder is
    // bound.
    plan.args.insert(plan.args.end(), {"-root_path", "/home/public/data/carts"});
    return plan;
  }
  const std::string name = fs::file_name(target);
  const std::string public_prefix = PicoBootManager::PUBLIC_FOLDER() + "/";
  const std::string lname = lower(name);
  if (lname == "splore.p8" || lname == "splore.p8.png") {
    // Assigned rather than appended, here and in the two branches below: the -splore that the
    // setting may have added gives way to what the target asks for.
    plan.args = {"-splore"};
  } else if (starts_with(target, public_prefix)) {
    // The environment sees the public folder as /home/public, so only the prefix changes:
    // data/carts/a.p8 below the public folder becomes /home/public/data/carts/a.p8.
    plan.args = {"-run", "/home/public/" + target.substr(public_prefix.size())};
  } else {
    const std::string folder = fs::parent_dir(target);
    plan.args = {"-run", "/home/custom_mount/" + name};
    // A cart outside the public folder is not visible inside the environment, so its whole parent
    // folder is bound and the cart is named below that mount. An unreadable folder is only logged;
    // the launch still goes ahead.
    plan.extra_bind = "--bind=" + folder + ":/home/custom_mount";
    if (!fs::list(folder)) log("ERROR: Cannot access external bind directory: " + folder);
  }
  const std::string custom = PicoBootManager::get_setting("settings", "custom_root_path").as_string();
  if (!custom.empty()) {
    std::string root = PicoBootManager::sanitize_uri(custom);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The root is used only if it can be listed. Trailing slashes went first so that its last part
    // is a name: /a/carts/ becomes /a/carts and is bound at /home/custom_mount/carts, the same
    // path that -root_path then receives.
    if (fs::list(root)) {
      const std::string last = fs::file_name(root);
      plan.root_bind = "--bind=" + root + ":/home/custom_mount/" + last;
      plan.bbs_bind = "--bind=" + root + ":/home/public/data/bbs/" + bbs_subfolder(name);
      plan.args.insert(plan.args.end(), {"-root_path", "/home/custom_mount/" + last});
    } else {
      log("Custom root path invalid or inaccessible: " + root);
    }
  } else {
    plan.args.insert(plan.args.end(), {"-root_path", "/home/public/data/carts"});
  }
  return plan;
}

std::string RunPicoCmd::build_command(const LaunchPlan& plan) {
  const std::string pkg = package_dir();
  // Each value goes through the shell quoting, since folder and cart names may hold spaces or
  // characters the shell would act on.
  std::string cmd = "export HOME=" + q(pkg) + "; ";
  // The environment's scripts find the public folder here (the desktop has no fixed /sdcard).
  cmd += "export TINDRAL_PUBLIC_FOLDER=" + q(PicoBootManager::PUBLIC_FOLDER()) + "; ";
  if (!plan.extra_bind.empty()) cmd += "export PROOT_EXTRA_BIND=" + q(plan.extra_bind) + "; ";
  if (!plan.root_bind.empty()) cmd += "export PROOT_ROOT_BIND=" + q(plan.root_bind) + "; ";
  if (!plan.bbs_bind.empty()) cmd += "export PROOT_BBS_BIND=" + q(plan.bbs_bind) + "; ";
  // The library path, busybox and the script are all relative, so they depend on the cd in front
  // of them.
  cmd += "cd " + q(pkg) + "; LD_LIBRARY_PATH=. ./busybox ash start_pico_proot.sh";
  // Quoted one by one, so a cart path with spaces still arrives as a single argument.
  for (const auto& a : plan.args) cmd += " " + q(a);
  return cmd;
}

// --- launch data ---

std::string RunPicoCmd::download_file_name(const std::string& url) {
  std::string path = url;
  if (auto cut = path.find_first_of("?#"); cut != std::string::npos) path = path.substr(0, cut);
  if (auto scheme = path.find("://"); scheme != std::string::npos) {
    auto slash = path.find('/', scheme + 3);
    // An address that ends at its host names no file. Emptying the path keeps the host, which
    // usually has a dot, from passing as a file name.
    path = slash == std::string::npos ? "" : path.substr(slash);
  }
  // A path ending in /a/my%20cart.p8 gives my%20cart.p8 here and "my cart.p8" after the decoding
  // below.
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::string fallback = "downloaded_cart.p8.png";
  if (name.empty() || name.find('.') == std::string::npos) return fallback;
  name = percent_decode(name);
  // Tested after decoding, because an escape can hide a separator: ..%2Fx.p8 turns into ../x.p8,
  // which would leave the download folder, and so gets the fallback name.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == ".." ||
      name.find('\0') != std::string::npos)
    return fallback;
  return name;
}

std::string RunPicoCmd::decode_launch_data(const std::string& data, bool* is_download) {
  if (is_download) *is_download = false;
  // A plain absolute path is returned undecoded, so a % that belongs to the file name survives.
  if (starts_with(data, "/")) return data;
  std::string d = percent_decode(data);
  if (d.find("file%3A") != std::string::npos || d.find("http%3A") != std::string::npos) d = percent_decode(d);
  d = percent_decode(d);
  if (starts_with(d, "http://") || starts_with(d, "https://")) {
    if (is_download) *is_download = true;
    return d;
  }
  if (auto f = d.find("file://"); f != std::string::npos) return d.substr(f + 7);
  return data;
}

// Calls done at once for a local path, but only when the transfer ends for a web address. A failed
// download passes an empty string, which build_launch_plan() treats as a launch without a cart.
void RunPicoCmd::_decode_and_fix_path(const std::string& data, std::function<void(std::string)> done) {
  bool is_download = false;
  std::string decoded = decode_launch_data(data, &is_download);
  if (!is_download) {
    done(decoded);
    return;
  }
  const std::string folder = PicoBootManager::PUBLIC_FOLDER() + "/data/carts";
  fs::make_dirs(folder);
  const std::string target = folder + "/" + download_file_name(decoded);
  // The address was decoded for its file name; characters a URL cannot carry go back to escapes.
  std::string url;
  for (unsigned char c : decoded) {
    if (c <= 0x20 || c >= 0x7f || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      static const char* hexd = "0123456789ABCDEF";
      // The two halves of the byte pick the digits: a space is 0x20, so hexd[2] and hexd[0] give
      // %20.
      url += '%';
      url += hexd[c >> 4];
      url += hexd[c & 15];
    } else {
      url += static_cast<char>(c);
    }
  }
  log("Downloading cart " + url + " to " + target);
  platform::HttpOptions options;
  options.timeout_ms = download_time_limit_ms;
  // Noted when the download begins, because cancel_download() must know whether a launch is still
  // owed or PICO-8 has already been launched once.
  download_for_first_launch_ = !launched_once_;
  download_ = platform::http_download(url, target, [done, target](platform::HttpResponse r) {
    if (r.ok()) {
      done(target);
    } else {
      log("Download failed (" + std::to_string(r.status) + "): " + r.error);
      done("");
    }
  }, options);
}

bool RunPicoCmd::cancel_download() {
  if (!download_.in_flight()) return false;
  download_.cancel();
  log("Download cancelled");
  // The first launch must still happen, as after a failed download; a hand-over is dropped.
  if (download_for_first_launch_) _launch_pico8("");
  return true;
}

// --- start and launch ---

void RunPicoCmd::start(const std::string& launch_data) {
  // A second call would launch again and add another pipe thread.
  if (started_) return;
  started_ = true;
  const std::string pkg = package_dir();
  run_logged("chmod", "chmod 755 " + q(pkg + "/busybox") + " " + q(pkg + "/start_pico_proot.sh"));
  if (execution_mode == ExecutionMode::TELNETSSH) {
    _start_telnet();
  } else if (!launch_data.empty()) {
    is_intent_session = true;
    _notify_intent();
    // Recorded before the launch so that the same data, delivered again through on_launch_data(),
    // counts as a duplicate and causes no restart.
    last_received_data = launch_data;
    if (auto* b = platform::android::bridge()) b->set_last_delivered_data(launch_data);
    _decode_and_fix_path(launch_data, [this](std::string target) { _launch_pico8(target); });
  } else {
    _launch_pico8(debug_cart_path);
  }

  // The thread holds its own reference to the state and never touches the launcher, so it needs no
  // join when the launcher is destroyed.
  auto st = url_;
  platform::start_detached_thread("url-pipe", [st] {
    while (st->active.load()) {
      if (!st->connection_allowed.load()) {
        platform::sleep_ms(200);
        continue;
      }
      int fd = platform::pipes::open_read(st->pipe_path);
      if (fd < 0) {
        log("URL Handler: Failed to open " + st->pipe_path + " - Retrying in 500ms");
        platform::sleep_ms(500);
        continue;
      }
      std::uint8_t buf[1024];
      long n = platform::pipes::read_wait(fd, buf, sizeof buf, 1000);
      platform::pipes::close(fd);
      if (n <= 0) continue;
      // Trimming takes off the newline a writer may add, which would otherwise end up in the
      // address and defeat the comparisons with the control words.
      const std::string text = trim(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)));
      if (text == "quit-daemon") continue;
      if (starts_with(text, "http")) {
        // open_url belongs to the UI thread, so the call is posted. The weak pointer keeps a
        // waiting post from extending the life of the state.
        std::weak_ptr<UrlThreadState> weak = st;
        platform::post_to_ui([weak, text] {
          if (auto s = weak.lock())
            if (s->open_url) s->open_url(text);
        });
      } else if (!text.empty() && text != "poke") {
        log("URL Handler: ignored " + text);
      }
    }
  });
}

void RunPicoCmd::_start_telnet() {
  const std::string pkg = package_dir();
  // busybox chooses its applet by the name it is started under, so a link called ash makes it a
  // shell for telnetd.
  run_logged("telnet link", "cd " + q(pkg) + " && ln -sf busybox ash");
  proc::BackgroundOptions opt;
  opt.out_file = logs_dir() + "/pico_out.txt";
  opt.err_file = logs_dir() + "/pico_err.txt";
  fs::make_dirs(logs_dir());
  // Loopback only: a shell without a password must never be reachable from the network.
  _start_environment("cd " + q(pkg) + " && LD_LIBRARY_PATH=. exec ./busybox telnetd -F -l ./ash -p 2323 -b 127.0.0.1",
                     opt);
}

void RunPicoCmd::_start_environment(const std::string& command, proc::BackgroundOptions opt) {
  // The marker travels in the environment, which child processes inherit, so processes of this
  // launch can still be recognised after the shell itself is gone.
  ConsoleGroup group = new_console_group_marker();
  opt.new_session = true;  // its own process group: every signal goes to that group only
  opt.environment.push_back(group.environment_entry());
  pico_pid = proc::start_background(command, opt);
  if (!pico_pid) return;
  // The shell leads its new session, so its pid is also the number of the process group.
  group.pgid = *pico_pid;
  console_group_ = group;
  remember_console_group(group);
}

void RunPicoCmd::_launch_pico8(const std::string& target) {
  launched_once_ = true;
  // The old environment has to end first: _start_environment() overwrites both pico_pid and
  // console_group_, and with them the means to reach it.
  if (pico_pid || console_group_) {
    kill_all_pico_processes();
    pico_pid.reset();
  }
  // A flag left from the previous process would make the next loss of focus return early without
  // stopping the new one.
  is_process_suspended = false;
  pending_plan_ = build_launch_plan(target);
  if (hub_) {
    // The hub and the URL thread are held back before the pipes are renamed, so that neither opens
    // a path that is about to be replaced.
    hub_->hold_connection();
    url_->connection_allowed = false;
    const std::string tmp = package_dir() + "/tmp";
    // Renaming frees the names for new pipes, while a reader blocked on an old one stays attached
    // to it and can be woken through the .old name.
    for (const char* name : {"pico8.vid", "pico8.in", "xdgopen"}) {
      const std::string p = tmp + "/" + name;
      if (fs::exists(p)) fs::rename(p, p + ".old");
    }
    // Wake a reader blocked opening an old pipe, so it can let go of it.
    const std::string pokes =
        "cd " + q(tmp) + "; " +
        "[ -p pico8.vid.old ] && (timeout 0.2 sh -c 'printf poke > pico8.vid.old' &) ; "
        "[ -p pico8.in.old ] && (timeout 0.2 sh -c 'cat pico8.in.old > /dev/null' &) ; "
        "[ -p xdgopen.old ] && (timeout 0.2 sh -c 'printf poke > xdgopen.old' &) ; true";
    // Opening a pipe waits for its other end, so each poke is limited to 0.2 seconds and runs in
    // the background, without holding up the UI thread.
    proc::BackgroundOptions poke_options;
    poke_options.reap_when_done = true;
    proc::start_background(pokes, poke_options);
    launch_step_ = LaunchStep::WAITING_FOR_PIPES;
    pipe_wait_started_ = platform::now_ms();
    // If the hub has already let go, the launch finishes in this call; otherwise frame_step() asks
    // again until PIPE_RELEASE_TIMEOUT_MS has passed.
    if (hub_->is_pipe_reset_complete()) _finish_launch();
    return;
  }
  _finish_launch();
}

void RunPicoCmd::_finish_launch() {
  launch_step_ = LaunchStep::NONE;
  const std::string pkg = package_dir();
  // The console runs as this user: nobody else may type into it, replace its picture or hand it
  // web addresses, so the pipes are 0600 in folders only this user can enter.
  run_logged("pipes",
             "cd " + q(pkg) + " && mkdir -p tmp ptmp && chmod 700 . tmp ptmp && "
             "rm -f tmp/pico8.vid tmp/pico8.in tmp/xdgopen && mkfifo -m 600 tmp/pico8.vid tmp/pico8.in tmp/xdgopen");
  // Comes after mkfifo, so the hub and the URL thread find the new pipes when they open the paths.
  if (hub_) hub_->allow_connection();
  url_->connection_allowed = true;
  fs::make_dirs(logs_dir());
  proc::BackgroundOptions opt;
  opt.out_file = logs_dir() + "/pico_out.txt";
  opt.err_file = logs_dir() + "/pico_err.txt";
  const std::string cmd = build_command(pending_plan_);
  log("Launching PICO-8: " + cmd);
  _start_environment(cmd, opt);
  if (!pico_pid) log("PICO-8 shell could not be started");
  process_check_timer_ = platform::now_ms() + PROCESS_CHECK_MS;
  // A restart ends only here, so _busy() keeps queueing new launch data until the new shell has
  // been started or has failed to start.
  if (restart_state == RestartState::LAUNCHING) restart_state = RestartState::IDLE;
}

// --- processes ---

void RunPicoCmd::kill_all_pico_processes() {
  // A shell the launcher was handed without a group of its own leads its group all the same.
  ConsoleGroup group = console_group_.value_or(ConsoleGroup{pico_pid.value_or(-1), ""});
  // -1 stands for nothing started. Values this low must not reach a signal call, where 0 means the
  // caller's own group and -1 every process it may signal.
  if (group.pgid <= 1) return;
  // Until its shell is reaped the group's number is ours; after that only marked processes are.
  const bool leader_unreaped = proc::is_running(group.pgid);
  end_console_group(group, leader_unreaped);
  proc::wait_for(group.pgid, 2000);
  if (console_group_) forget_console_group();
  console_group_.reset();
}

// Called from frame_step() only while restart_state is IDLE, so the exit that a restart asks for
// is not mistaken for a death that closes the app.
void RunPicoCmd::_process_watch() {
  if (!pico_pid) return;
  if (proc::is_running(*pico_pid)) return;
  log("PICO-8 Process died! (PID: " + std::to_string(*pico_pid) + ")");
  // What the shell leaves behind (a console whose proot was killed) goes with it.
  kill_all_pico_processes();
  // With the pid cleared, the next check returns at the top and the death is handled once.
  pico_pid.reset();
  // A death before PICO-8 came up is a failed start and gets a message; a later one means the
  // console has ended, and the app closes with it.
  if (hub_ && !hub_->has_pico_started())
    _show_start_failure();
  else if (hooks_.quit_app)
    hooks_.quit_app();
}

std::string RunPicoCmd::unsupported_console_text(const std::string& processor) {
  return "PICO-8 could not start.\n\nIts program pico8_64 is built for another kind of processor (" + processor +
         "), which this build of the app cannot run.\n\nClose the app, put the Raspberry Pi zip of PICO-8 "
         "into Documents/pico8 in place of this one and open the app again.";
}

void RunPicoCmd::_show_start_failure() {
  std::string text = START_FAILURE_TEXT;
  const std::string refused = package_dir() + "/" + UNSUPPORTED_CONSOLE_FILE;
  if (auto processor = fs::read_text(refused)) {
    // Unpacking the package again cannot help: it is kept. The next start unzips the user's zip
    // again, seeing the file (a zip that runs may be there by then).
    std::string name = trim(processor->substr(0, processor->find('\n')));
    // The name comes from a file, so its length is limited before it goes into the message.
    if (name.size() > 80) name.resize(80);
    text = unsupported_console_text(name.empty() ? "unknown" : name);
  } else {
    fs::remove(package_dir() + "/package_version");
  }
  if (hooks_.show_message)
    hooks_.show_message(text, "CLOSE", [this] {
      if (hooks_.quit_app) hooks_.quit_app();
    });
}

void RunPicoCmd::on_focus_changed(bool gained) {
  if (!pico_pid || *pico_pid <= 0) return;
  const int group = console_group_ ? console_group_->pgid : *pico_pid;
  // Matching by name alone could hit processes of another environment, so the group must match
  // too. The result is true if at least one signal was sent, and only then does the suspended flag
  // change; a failed resume is thus tried again at the next gain of focus.
  auto signal_env = [&](int sig) {
    int sent = 0;
    for (const char* name : {"proot", "pico8_64"})
      for (int pid : proc::find_by_command_line(name))
        if (proc::process_group_of(pid) == group && proc::signal_pid(pid, sig)) ++sent;
    return sent > 0;
  };
  if (!gained) {
    if (is_process_suspended || !proc::is_running(*pico_pid)) return;
    if (signal_env(proc::sig_stop())) is_process_suspended = true;
    else log("Suspend: no PICO-8 process to stop");
  } else {
    if (!is_process_suspended) return;
    if (!proc::is_running(*pico_pid)) {
      // The process ended while it was suspended, so there is nothing left to continue.
      is_process_suspended = false;
      return;
    }
    if (signal_env(proc::sig_cont())) is_process_suspended = false;
    else log("Resume: no PICO-8 process to continue");
  }
}

// --- restarts ---

void RunPicoCmd::_notify_intent() {
  for (auto& f : intent_session_started)
    if (f) f();
}

bool RunPicoCmd::_busy() const {
  return restart_state != RestartState::IDLE || launch_in_progress() || downloading();
}

void RunPicoCmd::on_launch_data(const std::string& data) {
  log("Received launch data: " + data);
  is_intent_session = true;
  _notify_intent();
  // Empty data still marks the session and notifies the listeners above, but causes no restart.
  if (data.empty()) return;
  if (_busy()) {
    // The sender was told it arrived: the newest data waits for the restart or download to end.
    log(std::string("Restart already in progress (State: ") + restart_state_name(restart_state) +
        "), the launch data waits for it to end");
    queued_launch_data_ = data;
    return;
  }
  _accept_launch_data(data);
}

void RunPicoCmd::_accept_launch_data(const std::string& data) {
  if (data == last_received_data) {
    log("Ignoring duplicate/redundant intent data.");
    return;
  }
  last_received_data = data;
  // The callback only records the request and frame_step() carries it out. After a failed download
  // the path is empty, so PICO-8 restarts without a cart.
  _decode_and_fix_path(data, [this](std::string target) {
    pending_restart_path = target;
    restart_state = RestartState::REQUESTED;
  });
}

void RunPicoCmd::restart_pico8() {
  if (restart_state != RestartState::IDLE || launch_in_progress()) {
    log("Restart already via generic input in progress.");
    return;
  }
  pending_restart_path.clear();
  restart_state = RestartState::REQUESTED;
}

void RunPicoCmd::_complete_restart() {
  // In this state frame_step() starts nothing new while the launch waits for its pipes;
  // _finish_launch() sets it back to IDLE.
  restart_state = RestartState::LAUNCHING;
  kill_all_pico_processes();
  pico_pid.reset();
  const std::string pkg = package_dir();
  fs::make_dirs(pkg + "/ptmp");
  if (auto entries = fs::list(pkg + "/ptmp"))
    for (const auto& e : *entries) fs::remove_all(pkg + "/ptmp/" + e.name);
  // The three pipes are spared because _launch_pico8() still has to rename them and wake their
  // readers. The .old ones from an earlier launch are removed.
  if (auto entries = fs::list(pkg + "/tmp"))
    for (const auto& e : *entries)
      if (e.name != "xdgopen" && e.name != "pico8.vid" && e.name != "pico8.in") fs::remove_all(pkg + "/tmp/" + e.name);
  _launch_pico8(pending_restart_path);
}

void RunPicoCmd::frame_step() {
  const std::int64_t now = platform::now_ms();
  if (launch_step_ == LaunchStep::WAITING_FOR_PIPES) {
    if (hub_ && hub_->is_pipe_reset_complete()) {
      _finish_launch();
    } else if (now - pipe_wait_started_ > PIPE_RELEASE_TIMEOUT_MS) {
      log("Pipe Release Timeout! Proceeding anyway...");
      _finish_launch();
    }
    // Nothing below runs during the wait, neither the process check nor queued data, because there
    // is no new process yet.
    return;
  }
  if (!queued_launch_data_.empty() && !_busy()) {
    const std::string data = std::move(queued_launch_data_);
    // A moved-from string has an unspecified value; without the clear the same data could be taken
    // again in a later frame.
    queued_launch_data_.clear();
    // A local path sets REQUESTED at once, so the switch below begins the restart in this same
    // frame.
    _accept_launch_data(data);
  }
  switch (restart_state) {
    case RestartState::IDLE:
      if (now >= process_check_timer_) {
        process_check_timer_ = now + PROCESS_CHECK_MS;
        _process_watch();
      }
      break;
    case RestartState::REQUESTED:
      if (hub_) {
        hub_->block_reconnect();
        // The quit is typed as keys: Ctrl down, Q down, Q up, Ctrl up, one per state. Each step
        // resets state_timer_, so every delay counts from the key before it.
        hub_->send_key(link::SCANCODE_LCTRL, true, false, 0);
        state_timer_ = now;
        restart_state = RestartState::SENDING_CTRL_DOWN;
      } else {
        log("Skipping graceful quit.");
        // Without a hub no quit keys can be sent, so the timer is set back and 5000 ms of the exit
        // wait already count as spent.
        state_timer_ = now - 5000;
        restart_state = RestartState::WAITING_FOR_EXIT;
      }
      break;
    case RestartState::SENDING_CTRL_DOWN:
      if (now - state_timer_ > RESTART_CTRL_MS) {
        if (hub_) hub_->send_key(link::SCANCODE_Q, true, false, link::MOD_CTRL);
        state_timer_ = now;
        restart_state = RestartState::SENDING_Q_DOWN;
      }
      break;
    case RestartState::SENDING_Q_DOWN:
      if (now - state_timer_ > RESTART_Q_MS) {
        if (hub_) hub_->send_key(link::SCANCODE_Q, false, false, link::MOD_CTRL);
        state_timer_ = now;
        restart_state = RestartState::SENDING_Q_UP;
      }
      break;
    case RestartState::SENDING_Q_UP:
      if (now - state_timer_ > RESTART_Q_UP_MS) {
        if (hub_) hub_->send_key(link::SCANCODE_LCTRL, false, false, 0);
        state_timer_ = now;
        restart_state = RestartState::WAITING_FOR_EXIT;
      }
      break;
    case RestartState::WAITING_FOR_EXIT:
      // A missing pid counts as an exit, so a restart also works when the last start failed.
      if (!pico_pid || !platform::process::is_running(*pico_pid)) {
        log("Process quit gracefully!");
        _complete_restart();
      } else if (now - state_timer_ > GRACEFUL_QUIT_MS) {
        log("Graceful quit timed out. Proceeding anyway.");
        // The console ignored the keys or is too slow; _complete_restart() ends its process group
        // before launching again.
        _complete_restart();
      }
      break;
    case RestartState::LAUNCHING:
      break;
  }
}

}  // namespace runtime
