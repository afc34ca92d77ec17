#pragma once
// One app instance per user: a second start hands its launch data to the running instance through
// a Unix socket in the data directory, and the running instance's listener thread receives it.
//
// Wire format, one message per connection: a 4-byte little-endian length, then that many bytes of
// launch data; the listener answers "OK\n" when it took the data, "ERR\n" when it refused it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform::android {

inline constexpr std::size_t MAX_LAUNCH_DATA_BYTES = 8192;

// <data directory>/instance.sock
std::string instance_socket_path();

// Launch data as given on a command line, made independent of the working directory: a relative
// path is joined to `cwd`; absolute paths, URIs ("scheme://...") and empty data stay as they are.
std::string absolute_launch_data(const std::string& data, const std::string& cwd);

enum class HandOver {
  TAKEN,        // the running instance took the data
  NO_INSTANCE,  // no instance listens: this process may become the instance
  TOO_LONG,     // an instance listens, but the data is longer than MAX_LAUNCH_DATA_BYTES
  REFUSED,      // an instance listens and did not take the data (or did not answer in time)
};

// Sends the data (made absolute against this process's working directory) to the running instance.
HandOver hand_to_running_instance(const std::string& data);
HandOver hand_to_running_instance(const std::string& data, const std::string& socket_path);

class InstanceListener {
 public:
  // Runs on the listener thread, once per message taken.
  using Handler = std::function<void(const std::string& data)>;

  InstanceListener();
  ~InstanceListener();  // stops
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Binds the socket and starts the thread. A socket file without a listener behind it is replaced;
  // false when another instance listens there, something else is in the way, or the socket cannot
  // be made. Only connections from `allowed_uid` are served (-1: this process's user).
  bool start(Handler on_data, const std::string& socket_path = instance_socket_path(), long allowed_uid = -1);
  // Ends the thread (waited for) and removes the socket file when it is still the one bound here.
  void stop();
  bool running() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::android
