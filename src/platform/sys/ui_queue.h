#pragma once
// Calls queued onto the UI thread: any thread posts, the frame loop drains them in order.
#include <functional>

namespace platform {

// Queues `fn` to run on the UI thread at the next drain. Safe from any thread.
void post_to_ui(std::function<void()> fn);
// Runs every call queued before this drain began, in order; calls posted while draining wait for
// the next drain. Returns how many ran. UI thread only.
int drain_ui_queue();
// Number of calls waiting (for tests).
int ui_queue_size();

// Wakes the frame loop when it waits for work (a new picture is complete, a call was queued).
// Safe from any thread; nothing happens while no window installed its wake-up.
void wake_ui();
// The window's wake-up (null removes it); it must be callable from any thread.
void set_ui_wake_hook(void (*hook)());
// Number of wake-ups asked for since start (for tests).
long ui_wake_count();

}  // namespace platform
