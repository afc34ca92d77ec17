/*
 * Starts an opener program for a web address and returns without waiting for it. The address is
 * checked first, then passed as a single argument to a spawned process, and a detached thread
 * collects the exit status. A true result means that the program was started, not that a page was
 * shown.
 */
#include "platform/net/url_open.h"

#include "platform/sys/log.h"
#include "platform/sys/thread.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

extern char** environ;

namespace platform {

namespace {

bool starts_with_nocase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The required scheme also keeps the argument from starting with "-" and being read as an option.
// Bytes from 0x80 up pass, so UTF-8 is accepted; as signed char they would be negative and fail
// the 0x20 test.
bool acceptable(const std::string& url) {
  if (!starts_with_nocase(url, "http://") && !starts_with_nocase(url, "https://")) return false;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return false;  // a line break would split it for the opener
  }
  return true;
}

}  // namespace

bool open_url_with(const std::string& program, const std::string& url) {
  if (!acceptable(url)) {
    platform::log("URL Handler: not an http(s) address, not opened: " + url);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The opener must not inherit the app's blocked or ignored signals.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags the mask and default set stored above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    platform::log("URL Handler: cannot start " + program + ": " + std::strerror(rc));
    return false;
  }
  // Reap the opener when it ends (it normally hands over to the browser and exits at once).
  try {
    // Without a waitpid the ended opener would stay as a zombie. If no thread can be started the
    // result is still true, since the opener is already running.
    start_detached_thread("url-open", [pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    });
  } catch (const std::exception& e) {
    platform::log(std::string("URL Handler: cannot watch the opener: ") + e.what());
  }
  return true;
}

bool open_url(const std::string& url) { return open_url_with("xdg-open", url); }

}  // namespace platform
