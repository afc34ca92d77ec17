/*
 * Checks which addresses are handed to an opener program and that they reach it unchanged. A small
 * generated script plays the opener and appends its arguments to a log, which the test reads back.
 * The opener runs on its own, so the test waits for log lines before comparing them.
 */
#include "platform/net/url_open.h"

#include "net_test_util.h"
#include "support/temp_home.h"

#include "platform/sys/files.h"
#include "platform/sys/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An opener that records each call as "<argument count>|<first argument>" on its own line.
std::string make_recording_opener(const std::string& dir) {
  const std::string script = dir + "/opener";
  const std::string log = dir + "/calls";
  testsupport::write_file(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " +
                                      platform::process::shell_quote(log) + "\n");
  // Without the execute bit the opener could not be started, which is the case the second test
  // checks.
  platform::fs::set_mode(script, 0755);
  return script;
}

TEST(OpenUrl, HandsTheAddressOverAsOneArgumentWithoutAShell) {
  const std::string dir = testsupport::make_temp_dir("opener");
  const std::string opener = make_recording_opener(dir);
  // Every character that means something to a shell, and a space that would split it.
  const std::string url = "https://example.com/p a?x=1&y=$(touch " + dir + "/pwned)`touch " + dir +
                          "/pwned2`;|'\"*>" + dir + "/pwned3";
  const std::vector<std::string> rejected = {
      "file:///etc/passwd", "javascript:alert(1)", "-h", "--help", "", "ftp://example.com/",
      "https://example.com/\n--help", "httpx://example.com/", "example.com",
  };
  // These run first with the recording opener, so one that got through would also upset the exact
  // log comparison at the end.
  for (const auto& bad : rejected) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(platform::open_url_with(opener, bad));
  }
  const std::string calls = dir + "/calls";
  auto lines = [&] {
    std::string text = testsupport::read_file(calls);
    return std::count(text.begin(), text.end(), '\n');
  };
  // One at a time, so that the two openers cannot write their lines in either order.
  ASSERT_TRUE(platform::open_url_with(opener, url));
  ASSERT_TRUE(nettest::wait_until([&] { return lines() >= 1; }));
  // The scheme is matched without regard to case, and the address is passed on in its original
  // capitals.
  ASSERT_TRUE(platform::open_url_with(opener, "HTTP://EXAMPLE.COM/"));
  ASSERT_TRUE(nettest::wait_until([&] { return lines() >= 2; }));
  EXPECT_EQ(testsupport::read_file(calls), "1|" + url + "\n1|HTTP://EXAMPLE.COM/\n")
      << "only the two accepted addresses reach the opener, each as its only argument";
  // Any of these files would mean that a shell had interpreted part of the address.
  EXPECT_FALSE(platform::fs::exists(dir + "/pwned"));
  EXPECT_FALSE(platform::fs::exists(dir + "/pwned2"));
  EXPECT_FALSE(platform::fs::exists(dir + "/pwned3"));
}

TEST(OpenUrl, OpenerThatCannotStartGivesFalse) {
  const std::string dir = testsupport::make_temp_dir("no-opener");
  testsupport::write_file(dir + "/not-executable", "#!/bin/sh\n");
  // The failure must be known by the time the call returns, for a missing path, a file without the
  // execute bit and a bare name that no program has.
  EXPECT_FALSE(platform::open_url_with(dir + "/missing", "https://example.com/"));
  EXPECT_FALSE(platform::open_url_with(dir + "/not-executable", "https://example.com/"));
  EXPECT_FALSE(platform::open_url_with("tindral-no-such-opener", "https://example.com/"));
}

}  // namespace
