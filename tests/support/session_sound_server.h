#pragma once
// A PulseAudio server like the one of a user's desktop session, for tests and benchmarks: its own
// runtime folder (<dir>/pulse, so <dir> serves as an XDG_RUNTIME_DIR) and socket, a null sink
// "session_out" at 48000 Hz stereo as the default sink, clients authenticated as a desktop's are
// (by user, no anonymous access). Its monitor can be recorded with parec. Everything it starts
// ends with it.
#include <optional>
#include <string>

namespace testsupport {

class SessionSoundServer {
 public:
  static constexpr const char* SINK = "session_out";

  explicit SessionSoundServer(const std::string& dir);
  ~SessionSoundServer();
  SessionSoundServer(const SessionSoundServer&) = delete;
  SessionSoundServer& operator=(const SessionSoundServer&) = delete;

  // Whether the server came up (its socket exists) and still runs.
  bool running() const;
  const std::string& runtime_dir() const { return dir_; }
  std::string socket() const { return dir_ + "/pulse/native"; }
  std::string address() const { return "unix:" + socket(); }
  // The server's own log, for failure messages.
  std::string log() const;

  // Records the sink's monitor as headerless mono s16le at `rate` into `file` until
  // stop_recording(); false when parec does not start.
  bool start_recording(const std::string& file, int rate);
  void stop_recording();

  // pactl against this server; its standard output.
  std::string pactl(const std::string& args) const;

 private:
  void stop(std::optional<int>& pid);
  std::string dir_;
  std::optional<int> server_;
  std::optional<int> recorder_;
};

}  // namespace testsupport
