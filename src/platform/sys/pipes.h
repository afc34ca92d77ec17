#pragma once
// Named pipes (FIFOs). Opens block until the far side opens its end, as the hub's reader expects;
// a poke from the other side (open and close) wakes a blocked open. Reads never wait for data.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::pipes {

bool make_fifo(const std::string& path, unsigned mode);

// Opens for reading; blocks until a writer opens. The handle, or -1.
int open_read(const std::string& path);
// Opens for writing; blocks until a reader opens. The handle, or -1.
int open_write(const std::string& path);
// The same with a limit: -1 when the far side did not open within timeout_ms.
int open_read_timeout(const std::string& path, int timeout_ms);
int open_write_timeout(const std::string& path, int timeout_ms);

// Reads up to n bytes: the count read, 0 when nothing is there now (or the writer is gone),
// -1 on error.
long read(int handle, std::uint8_t* buffer, std::size_t n);
// Waits up to timeout_ms for data, then reads as `read` does.
long read_wait(int handle, std::uint8_t* buffer, std::size_t n, int timeout_ms);
// A wake-up that another thread gives a reader waiting in read_wait (an eventfd); -1 on failure.
int make_waker();
// Safe from any thread; wake-ups given while nobody waits are kept until the next wait.
void wake(int waker);
void close_waker(int waker);
// Waits up to timeout_ms for data on `handle` or a wake-up on `waker` (taken by the wait), then
// reads as `read` does. `hung_up` is set when the writer is gone and nothing is left to read.
long read_wait(int handle, int waker, std::uint8_t* buffer, std::size_t n, int timeout_ms, bool& hung_up);
// Waits up to timeout_ms for a wake-up alone; true when one came.
bool wait_for_wake(int waker, int timeout_ms);
// Writes all n bytes; false on error (the reader gone: never a signal, SIGPIPE is ignored).
bool write(int handle, const std::uint8_t* data, std::size_t n);
void close(int handle);
// Asks for a larger kernel buffer (Linux pipes hold 64 KiB by default, less than one video
// packet); returns the size granted, or -1.
int set_buffer_size(int handle, int bytes);

// Ignores SIGPIPE for the whole process (the app calls it at start).
void ignore_sigpipe();

}  // namespace platform::pipes
