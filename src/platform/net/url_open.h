#pragma once
// Opening a web address in the system browser.
#include <string>

namespace platform {

// Hands an http or https address to `xdg-open`, as its one argument (no shell is involved, so no
// character of the address has a meaning of its own). False, with a log line, for any other
// address or when the opener cannot be started. Does not wait for the browser.
bool open_url(const std::string& url);

// The same with another opener program (a path, or a name looked up in PATH).
bool open_url_with(const std::string& program, const std::string& url);

}  // namespace platform
