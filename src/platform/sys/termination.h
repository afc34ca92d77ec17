#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a closed terminal, `kill`, Ctrl+C) ask the app to quit:
// the handler only notes the request, and the frame loop then shuts down the way the quit
// confirmation does, ending the console's processes on the way out.
namespace platform {

// Installs the handlers (once; later calls do nothing). Call before the window opens, so the
// toolkit keeps these instead of installing its own.
void catch_termination_signals();
// True once one of the signals arrived.
bool termination_requested();
// The signal that arrived first, 0 when none did.
int termination_signal();

}  // namespace platform
