#pragma once
// The process group of the console's environment (the launcher's shell, the start script, proot,
// the console and its sound server), written down in the data directory while it runs. An app
// killed outright (SIGKILL, a crash) cannot end it; the next start reads the note and ends what
// is left, but only processes that carry the marker this app put into their environment: a
// process group number can be reused, and a look-alike command line proves nothing.
#include <optional>
#include <string>

namespace runtime {

inline constexpr const char* CONSOLE_GROUP_FILE = "console_group";
// The environment variable that marks the processes of one console start.
inline constexpr const char* CONSOLE_MARKER_VARIABLE = "TINDRAL_ENVIRONMENT";

struct ConsoleGroup {
  int pgid = -1;
  std::string marker;  // the value of CONSOLE_MARKER_VARIABLE in its processes
  // "TINDRAL_ENVIRONMENT=<marker>"
  std::string environment_entry() const;
};

// A new marker for the next start.
ConsoleGroup new_console_group_marker();
// <data dir>/console_group
std::string console_group_file();
// Writes the note (failures are logged: the group is then only ended by this run).
void remember_console_group(const ConsoleGroup& group);
// The note, or nullopt when there is none or it cannot be read.
std::optional<ConsoleGroup> remembered_console_group();
void forget_console_group();

// Ends (SIGKILL) the processes of the group that carry its marker, looking again until none is
// left; when `leader_unreaped` (the group's first process is this app's child and not yet
// reaped, so its number cannot belong to anyone else) the whole group is signalled first.
// Returns the number of marked processes signalled.
int end_console_group(const ConsoleGroup& group, bool leader_unreaped);

// Ends what is left of the remembered group (see end_console_group), then removes the note.
// Called at start, before this run launches a console of its own.
int end_leftover_console_group();

}  // namespace runtime
