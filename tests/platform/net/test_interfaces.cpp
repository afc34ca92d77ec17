#include "platform/net/interfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using platform::AddressFamily;

namespace {

TEST(NetworkInterfaces, ListsLoopbackWithItsAddressAndEachInterfaceOnce) {
  auto list = platform::list_network_interfaces();
  auto lo = std::find_if(list.begin(), list.end(), [](const auto& i) { return i.name == "lo"; });
  ASSERT_NE(lo, list.end());
  EXPECT_TRUE(std::any_of(lo->addresses.begin(), lo->addresses.end(), [](const auto& a) {
    return a.family == AddressFamily::IPV4 && a.text == "127.0.0.1";
  }));

  std::set<std::string> names;
  for (const auto& iface : list) {
    EXPECT_TRUE(names.insert(iface.name).second) << iface.name << " listed twice";
    for (const auto& a : iface.addresses) {
      // Each text reads back as an address of the family it claims.
      unsigned char raw[sizeof(in6_addr)];
      // The 16 bytes of `raw` fit both families, as IPv4 needs 4. inet_pton returns 1 for valid
      // text and 0 for text that is malformed for that family.
      int af = a.family == AddressFamily::IPV4 ? AF_INET : AF_INET6;
      EXPECT_EQ(::inet_pton(af, a.text.c_str(), raw), 1) << iface.name << " " << a.text;
    }
  }
}

}  // namespace
