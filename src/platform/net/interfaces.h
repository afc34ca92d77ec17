#pragma once
// The machine's network interfaces and their IP addresses.
#include <string>
#include <vector>

namespace platform {

enum class AddressFamily { IPV4, IPV6 };

struct NetAddress {
  AddressFamily family = AddressFamily::IPV4;
  std::string text;  // numeric form: "127.0.0.1", "::1"
};

struct NetInterface {
  std::string name;                 // "lo", "eth0", ...
  std::vector<NetAddress> addresses;  // empty for an interface without an IP address
};

// Every interface once, in the system's order; empty (and a log line) when the list cannot be read.
std::vector<NetInterface> list_network_interfaces();

}  // namespace platform
