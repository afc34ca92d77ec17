/*
 * Runs a private PulseAudio process inside one folder and records or queries it through parec and
 * pactl. The constructor writes the start script, launches the server and waits for its socket; it
 * reports no failure itself, so callers check running(). The server and the recorder are child
 * processes held as optional pids, and both end through stop().
 */
#include "session_sound_server.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace testsupport {

namespace fs = platform::fs;
namespace proc = platform::process;

namespace {

constexpr int START_TIMEOUT_MS = 10000;

// No display and no session bus: nothing of the machine's own desktop is found or touched.
std::string isolated_env(const std::string& dir) {
  // Suffixes may follow the quoted folder directly: the shell joins '/tmp/a b'/config into one
  // word.
  const std::string q = proc::shell_quote(dir);
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER HOME=" + q +
         " XDG_RUNTIME_DIR=" + q + " XDG_CONFIG_HOME=" + q + "/config PULSE_RUNTIME_PATH=" + q +
         "/pulse PULSE_STATE_PATH=" + q + "/state ";
}

}  // namespace

SessionSoundServer::SessionSoundServer(const std::string& dir) : dir_(dir) {
  fs::make_dirs(dir_ + "/pulse");
  fs::make_dirs(dir_ + "/state");
  fs::make_dirs(dir_ + "/config");
  const std::string config = dir_ + "/session.pa";
  // The protocol module comes last, so once the socket exists the sink is already loaded.
  fs::write_text(config, std::string("load-module module-null-sink sink_name=") + SINK +
                             " rate=48000 channels=2 format=s16le\n"
                             "set-default-sink " + SINK + "\n"
                             "load-module module-native-protocol-unix\n");
  proc::BackgroundOptions o;
  o.err_file = dir_ + "/server.log";
  // stop() signals a process group, so the child needs one of its own.
  o.new_session = true;
  server_ = proc::start_background(
      "exec " + isolated_env(dir_) + "pulseaudio -n -F " + proc::shell_quote(config) +
          " --exit-idle-time=-1 --daemonize=no --system=false --use-pid-file=no --log-target=stderr",
      o);
  const auto deadline = platform::now_ms() + START_TIMEOUT_MS;
  // Ends early when the server dies, not just at the deadline.
  while (server_ && proc::is_running(*server_) && !fs::exists(socket()) && platform::now_ms() < deadline)
    platform::sleep_ms(20);
}

SessionSoundServer::~SessionSoundServer() {
  // The recorder is a client of the server, so it goes first.
  stop(recorder_);
  stop(server_);
}

void SessionSoundServer::stop(std::optional<int>& pid) {
  if (!pid) return;
  proc::signal_group(*pid, proc::sig_term());
  if (!proc::wait_for(*pid, 3000)) {
    proc::signal_group(*pid, proc::sig_kill());
    proc::wait_for(*pid, 3000);
  }
  // Forgetting the pid makes a second stop() harmless; the number may belong to another process by
  // then.
  pid.reset();
}

// A killed server can leave its socket behind, hence both checks.
bool SessionSoundServer::running() const { return server_ && proc::is_running(*server_) && fs::exists(socket()); }

std::string SessionSoundServer::log() const { return fs::read_text(dir_ + "/server.log").value_or(""); }

bool SessionSoundServer::start_recording(const std::string& file, int rate) {
  stop(recorder_);
  proc::BackgroundOptions o;
  o.out_file = file;
  o.err_file = dir_ + "/parec.log";
  o.new_session = true;
  recorder_ = proc::start_background("exec " + isolated_env(dir_) + "parec --server=" + proc::shell_quote(address()) +
                                         " --device=" + SINK + ".monitor --raw --format=s16le --channels=1 --rate=" +
                                         std::to_string(rate) + " --latency-msec=20",
                                     o);
  // True means parec was launched, not that sound has arrived yet.
  return recorder_.has_value();
}

void SessionSoundServer::stop_recording() { stop(recorder_); }

// `args` reaches the shell unquoted, so several words work and special characters need quoting by
// the caller.
std::string SessionSoundServer::pactl(const std::string& args) const {
  return proc::run(isolated_env(dir_) + "pactl --server=" + proc::shell_quote(address()) + " " + args).out;
}

}  // namespace testsupport
