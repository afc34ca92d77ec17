#pragma once
// Child processes, always through the system shell: `<bin_path>/sh -c <command>`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

// Quotes one value for a shell command line: single quotes, an inner ' written as '\''.
std::string shell_quote(std::string_view value);

struct Result {
  bool started = false;  // false when the shell could not be started at all
  int exit_code = -1;    // exit status; 128 + signal number when killed by a signal
  std::string out;       // captured standard output (run only)
  std::string err;       // captured standard error (run only)
};

// Runs the command and waits, capturing both outputs.
Result run(const std::string& command);
// Runs the command and waits, standard output and error replaced into the named files
// (empty name: discarded).
Result run_to_files(const std::string& command, const std::string& out_file, const std::string& err_file);

struct BackgroundOptions {
  std::string out_file;   // standard output (empty: /dev/null)
  std::string err_file;   // standard error (empty: /dev/null)
  bool new_session = false;  // leader of a new session and process group (pgid == pid)
  // "NAME=value" entries added to (or replacing those in) the child's environment.
  std::vector<std::string> environment;
  // Nobody will ask about this child: a helper thread reaps it when it ends, so it never lingers
  // as a zombie. Its pid must then not be passed to is_running or wait_for.
  bool reap_when_done = false;
};
// Starts the command without waiting; the shell's pid, or nullopt when it could not start.
std::optional<int> start_background(const std::string& command, const BackgroundOptions& options = {});

// True while `pid` runs. Children of this process are reaped here, so an ended child reads as ended.
bool is_running(int pid);
// Waits up to timeout_ms for a child to end; its exit status, or nullopt on timeout.
std::optional<int> wait_for(int pid, int timeout_ms);

// Sends a signal to the process group led by `pgid` (only groups this process started).
bool signal_group(int pgid, int signal_number);
// Signal numbers, so callers need no system headers.
int sig_kill();
int sig_stop();
int sig_cont();
int sig_term();

// Pids of processes whose command line contains `fragment` (from /proc), this process excluded.
std::vector<int> find_by_command_line(std::string_view fragment);
// The process group of a process, or -1 when it is gone.
int process_group_of(int pid);
// Pids of the live (not zombie) processes in the process group `pgid`, this process excluded.
std::vector<int> group_members(int pgid);
// True when the environment the process started with holds exactly the entry "NAME=value"
// (readable for this user's own processes only).
bool environment_has(int pid, std::string_view entry);
// Sends a signal to one process.
bool signal_pid(int pid, int signal_number);

// A value that no other call, here or in another process, returns (random hex), for marking the
// processes one start of the app owns.
std::string unique_marker();

}  // namespace platform::process
