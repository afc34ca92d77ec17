#pragma once
// Threads that are never joined: they may be blocked inside a pipe open at teardown, so they are
// told to stop and left to end at their next turn. Shared state must be held by shared_ptr.
#include <functional>
#include <string>

namespace platform {

void start_detached_thread(const std::string& name, std::function<void()> body);

}  // namespace platform
