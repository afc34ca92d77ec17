/*
 * Serves the bridge's requests on a desktop. Launch data is made absolute at construction, and
 * later messages from the instance socket's thread go to post_launch_data(). Shortcuts are written
 * by write_desktop_entry(), and the settings request opens the data folder with xdg-open.
 * Vibration and keyboard hiding go to two process-wide hooks, which share one mutex and are copied
 * out under it before they are called.
 */
#include "platform/android/desktop_bridge.h"

#include "platform/android/desktop_entry.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/thread.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform::android {

namespace {
std::mutex g_hook_mutex;
RumbleHook g_rumble;
HideKeyboardHook g_hide_keyboard;

std::string default_program() {
  std::string beside = platform::paths::executable_dir() + "/tindral";
  return platform::fs::is_executable(beside) ? beside : std::string("tindral");
}

// Starts `program` found on PATH with exactly one argument, no shell in between; the child is
// reaped by a small thread.
bool spawn_with_one_argument(const char* program, const std::string& arg) {
  // An ignored signal stays ignored across exec, so SIGPIPE is set back to its default for the
  // child, whatever this process does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::string prog = program;
  std::string value = arg;
  char* argv[] = {prog.data(), value.data(), nullptr};
  pid_t pid = -1;
  // posix_spawnp returns the error number itself instead of reporting through errno, hence
  // strerror(rc) below.
  int rc = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    platform::log(std::string("Bridge: cannot start ") + program + ": " + std::strerror(rc));
    return false;
  }
  platform::start_detached_thread("reap-" + prog, [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  return true;
}
}  // namespace

void set_rumble_hook(RumbleHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_rumble = std::move(hook);
}

void set_hide_keyboard_hook(HideKeyboardHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hide_keyboard = std::move(hook);
}

DesktopBridge::DesktopBridge(const std::string& launch_data) : program_path_(default_program()) {
  set_launch_data(absolute_launch_data(launch_data, platform::fs::current_dir()));
}

DesktopBridge::~DesktopBridge() {
  // The listener thread calls into this object: it ends before anything here goes.
  listener_.stop();
}

bool DesktopBridge::start_instance_listener(const std::string& socket_path) {
  return listener_.start([this](const std::string& data) { post_launch_data(data); }, socket_path);
}

bool DesktopBridge::create_shortcut(const std::string& label, const std::string& cart_path,
                                    const std::string& icon_path) {
  DesktopEntry entry;
  entry.name = label;
  entry.program = program_path_;
  // The launcher may be started from any working directory, so both paths are stored absolute. An
  // empty icon path stays empty and later becomes the icon name "tindral".
  entry.cart_path = absolute_launch_data(cart_path, platform::fs::current_dir());
  entry.icon_path = icon_path.empty() ? std::string() : absolute_launch_data(icon_path, platform::fs::current_dir());
  auto path = write_desktop_entry(entry);
  if (!path) return false;
  last_shortcut_file_ = *path;
  return true;
}

bool DesktopBridge::open_app_settings() {
  std::string folder = platform::paths::appdata_folder();
  platform::fs::make_dirs(folder);
  // True means only that xdg-open was started; the reaping thread drops its exit status.
  return spawn_with_one_argument("xdg-open", folder);
}

void DesktopBridge::hide_keyboard() {
  // The copy lets the hook run without the lock, so it may itself call set_hide_keyboard_hook()
  // without a deadlock. A hook replaced in the meantime can still run this one time.
  HideKeyboardHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hide_keyboard;
  }
  if (hook) hook();
}

void DesktopBridge::vibrate(int duration_ms, float amplitude) {
  if (duration_ms <= 0) return;
  // Comparisons with NaN are false, so the negated test catches it along with negatives: -0.5 and
  // NaN become 0, and 1.7 becomes 1 below.
  if (!(amplitude >= 0.0f)) amplitude = 0.0f;  // also NaN
  if (amplitude > 1.0f) amplitude = 1.0f;
  RumbleHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_rumble;
  }
  if (hook) hook(duration_ms, amplitude);
}

std::vector<std::string> DesktopBridge::granted_permissions() {
  return {PERMISSION_MANAGE_EXTERNAL_STORAGE, PERMISSION_READ_EXTERNAL_STORAGE, PERMISSION_WRITE_EXTERNAL_STORAGE};
}

}  // namespace platform::android
