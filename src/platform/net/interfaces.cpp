/*
 * Turns the flat, address-by-address list of getifaddrs into one record per interface name. Each
 * entry is matched by name against the records built so far, and its IPv4 or IPv6 address, if it
 * has one, is added as numeric text. The system's list is freed once the needed parts are copied
 * out.
 */
#include "platform/net/interfaces.h"

#include "platform/sys/log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

std::vector<NetInterface> list_network_interfaces() {
  std::vector<NetInterface> result;
  ifaddrs* head = nullptr;
  if (::getifaddrs(&head) != 0) {
    platform::log(std::string("Network: cannot list interfaces: ") + std::strerror(errno));
    return result;
  }
  for (ifaddrs* it = head; it; it = it->ifa_next) {
    if (!it->ifa_name) continue;
    auto iface = std::find_if(result.begin(), result.end(),
                              [&](const NetInterface& i) { return i.name == it->ifa_name; });
    if (iface == result.end()) {
      result.push_back(NetInterface{it->ifa_name, {}});
      // push_back may have moved the storage, which ends the old iterator, so a new one is taken.
      iface = result.end() - 1;
    }
    // The record already exists here, so an interface without an address is still listed.
    if (!it->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (it->ifa_addr->sa_family == AF_INET) {
      auto* a = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
      if (::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text))
        iface->addresses.push_back(NetAddress{AddressFamily::IPV4, text});
    } else if (it->ifa_addr->sa_family == AF_INET6) {
      auto* a = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
      if (::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text))
        iface->addresses.push_back(NetAddress{AddressFamily::IPV6, text});
    }
  }
  ::freeifaddrs(head);
  return result;
}

}  // namespace platform
