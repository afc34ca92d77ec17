/*
 * Keeps a one-line note of the console's process group on disk, so that a later start can kill
 * what an earlier run left behind. A new marker goes into the processes' environment and, with the
 * group number, into the note as "<pgid> <marker>". At the next start the note is read back and
 * checked, the matching processes are ended and the note is removed. The number only says where to
 * look; the marker decides which processes are killed one by one.
 */
#include "runtime/console_group.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/process.h"
#include "runtime/pico_boot_manager.h"

#include <charconv>
#include <set>

namespace runtime {

namespace proc = platform::process;
namespace fs = platform::fs;

std::string ConsoleGroup::environment_entry() const { return std::string(CONSOLE_MARKER_VARIABLE) + "=" + marker; }

ConsoleGroup new_console_group_marker() {
  ConsoleGroup g;
  g.marker = proc::unique_marker();
  return g;
}

std::string console_group_file() { return PicoBootManager::APPDATA_FOLDER() + "/" + CONSOLE_GROUP_FILE; }

void remember_console_group(const ConsoleGroup& group) {
  std::string error;
  if (!fs::make_dirs(PicoBootManager::APPDATA_FOLDER(), &error) ||
      !fs::write_atomic(console_group_file(), std::to_string(group.pgid) + " " + group.marker + "\n", &error))
    platform::log("Launcher: cannot note the console's process group: " + error);
}

std::optional<ConsoleGroup> remembered_console_group() {
  auto text = fs::read_text(console_group_file());
  // A note written here is one short line, so anything over 256 bytes is refused unparsed.
  if (!text || text->size() > 256) return std::nullopt;
  const auto space = text->find(' ');
  if (space == std::string::npos) return std::nullopt;
  ConsoleGroup g;
  auto [end, ec] = std::from_chars(text->data(), text->data() + space, g.pgid);
  // The number must fill the whole text before the space: "4321 abc" passes, "43x1 abc" does not.
  // Numbers up to 1 are refused here as in end_console_group.
  if (ec != std::errc() || end != text->data() + space || g.pgid <= 1) return std::nullopt;
  g.marker = text->substr(space + 1);
  while (!g.marker.empty() && (g.marker.back() == '\n' || g.marker.back() == '\r')) g.marker.pop_back();
  // The marker must be a single word, since it is compared as part of one environment entry.
  if (g.marker.empty() || g.marker.find_first_of(" \t\n") != std::string::npos) return std::nullopt;
  return g;
}

void forget_console_group() {
  if (fs::exists(console_group_file())) fs::remove(console_group_file());
}

int end_console_group(const ConsoleGroup& group, bool leader_unreaped) {
  if (group.pgid <= 1) return 0;
  if (leader_unreaped) proc::signal_group(group.pgid, proc::sig_kill());
  const std::string entry = group.environment_entry();
  // A set, because a dying process can be signalled again in a later pass and must count once.
  std::set<int> signalled;
  // A shell may start a process of the group while its siblings are being ended: look again
  // until a pass finds none (a killed process takes a moment to go).
  for (int pass = 0; pass < 100; ++pass) {
    bool any = false;
    for (int pid : proc::group_members(group.pgid)) {
      if (!proc::environment_has(pid, entry)) continue;
      any = true;
      if (proc::signal_pid(pid, proc::sig_kill())) signalled.insert(pid);
    }
    if (!any) break;
    // With 100 passes at most, the waits add up to about two seconds, so a process that will not
    // go cannot hold up the caller for good.
    platform::sleep_ms(20);
  }
  return static_cast<int>(signalled.size());
}

int end_leftover_console_group() {
  auto group = remembered_console_group();
  if (!group) {
    // A note that exists but did not parse is removed too, or each later start would trip over it
    // again.
    forget_console_group();
    return 0;
  }
  // The earlier leader is not a child of this run, so the group number may have been reused: no
  // signal to the whole group, only to marked members.
  const int ended = end_console_group(*group, false);
  if (ended > 0)
    platform::log("Launcher: ended " + std::to_string(ended) + " process(es) left by an earlier start (group " +
                  std::to_string(group->pgid) + ")");
  forget_console_group();
  return ended;
}

}  // namespace runtime
