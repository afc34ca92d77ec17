#pragma once
// A non-blocking TCP client for the UI thread: connect() starts the connection, poll() moves the
// status on without waiting, reads take only what has already arrived.
#include <cstddef>
#include <string>

namespace platform {

class TcpClient {
 public:
  enum class Status {
    NONE,        // not connected: never connected, disconnect(), or the peer closed the connection
    CONNECTING,  // connect() started, not yet answered
    CONNECTED,
    ERROR,       // refused, reset, or another socket error (see error_code())
  };

  TcpClient() = default;
  ~TcpClient();
  TcpClient(TcpClient&& other) noexcept;
  TcpClient& operator=(TcpClient&& other) noexcept;
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts connecting to a numeric IPv4 or IPv6 address (names are not resolved: that would block).
  // An open connection is closed first. False when the connection cannot even start (bad address
  // or port, no socket); error_code() then tells why and the status is ERROR. A refusal that comes
  // later shows as ERROR after poll().
  bool connect(const std::string& host, int port);
  void disconnect();

  // Advances CONNECTING to CONNECTED or ERROR, and CONNECTED to NONE once the peer has closed and
  // every byte it sent has been read (or to ERROR on a reset). Never blocks.
  void poll();
  Status status() const { return status_; }
  // errno value of the last failure, 0 when none.
  int error_code() const { return error_; }
  std::string error_text() const;

  // Bytes that can be read now without waiting (0 unless connected).
  int available_bytes() const;
  // Reads up to `size` bytes that have already arrived: the count read (0 when none is waiting),
  // or -1 on an error (status ERROR). Reading the peer's end of stream makes the status NONE.
  int read(void* buffer, std::size_t size);

  // TCP no-delay (no send coalescing); kept for later connections too. False when the socket
  // refuses it or there is no socket yet (the wish is still kept).
  bool set_no_delay(bool enabled);
  // What the socket really has, read back from the kernel; false without a socket.
  bool no_delay() const;

 private:
  void close_socket();
  void fail(int error);
  int fd_ = -1;
  Status status_ = Status::NONE;
  int error_ = 0;
  bool no_delay_ = false;
};

}  // namespace platform
