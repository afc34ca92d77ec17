// The once-a-day update check against a release feed served on loopback: the version rule, the
// first-run skip, the one-day rule, the network-interface test, the answers and the ignored tag.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/update_check.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"

using namespace runtime;
namespace ui = platform::ui;

TEST(VersionRule, PartsAsWholeNumbersThenTheLongerOne) {
  struct Case {
    const char* local;
    const char* remote;
    bool newer;
  } cases[] = {
      {"1.2", "1.2.1", true},     // more parts
      {"1.10", "1.9", false},     // 10 > 9, not text order
      {"1.9", "1.10", true},
      {"0.1.0", "0.1.0", false},  // equal
      {"1.2.1", "1.2", false},    // fewer parts
      {"1.2", "1.2.0", true},     // more parts, even when zero
      {"2.0", "1.99.99", false},  // the first difference decides
      {"1.x", "1.0", false},      // no digits reads 0
      {"1.2", "1.2-rc3", true},   // "2-rc3" reads 23
      {"0.0.0", "1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateCheck::is_version_newer(c.local, c.remote), c.newer) << c.local << " vs " << c.remote;
    EXPECT_EQ(PicoVideoStreamer::_is_version_newer(c.local, c.remote), c.newer);
  }
}

TEST(VersionRule, LabelAndAppVersion) {
  EXPECT_EQ(UpdateCheck::version_label("1.3"), "v1.3");
  EXPECT_EQ(UpdateCheck::version_label("v1.3"), "v1.3");
  EXPECT_EQ(UpdateCheck::app_version(), "0.1.0");
}

TEST(NetworkInterfaces, OnlyAnAddressOutsideLoCounts) {
  using platform::AddressFamily;
  using platform::NetInterface;
  struct Case {
    const char* what;
    std::vector<NetInterface> list;
    bool active;
  } cases[] = {
      {"none", {}, false},
      {"only lo", {{"lo", {{AddressFamily::IPV4, "127.0.0.1"}, {AddressFamily::IPV6, "::1"}}}}, false},
      {"wlan0 without address", {{"lo", {{AddressFamily::IPV4, "127.0.0.1"}}}, {"wlan0", {}}}, false},
      {"wlan0 with one", {{"lo", {}}, {"wlan0", {{AddressFamily::IPV4, "192.168.1.20"}}}}, true},
      {"IPv6 only", {{"rmnet0", {{AddressFamily::IPV6, "2001:db8::5"}}}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateCheck::has_active_interface(c.list), c.active) << c.what;
}

namespace {

constexpr std::int64_t kNow = 1700000000;
const std::vector<platform::NetInterface> kOnline = {{"lo", {{platform::AddressFamily::IPV4, "127.0.0.1"}}},
                                                     {"wlan0", {{platform::AddressFamily::IPV4, "192.168.1.20"}}}};

struct Check : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  nettest::LoopbackHttpServer feed;
  platform::ManualClock clock{1000, kNow};
  ui::SceneTree tree;
  UpdateCheck* check = nullptr;
  struct Found {
    std::string tag, link;
  };
  std::vector<Found> found;
  platform::LogCapture log;
  std::string saved_url;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    PicoBootManager::reset_for_tests();
    platform::set_clock(&clock);
    saved_url = UpdateCheck::feed_url;
    UpdateCheck::feed_url = feed.url("/releases/latest");
    check = tree.root()->add_child(std::make_unique<UpdateCheck>(
        [this](const std::string& tag, const std::string& link) { found.push_back({tag, link}); }));
  }
  void TearDown() override {
    UpdateCheck::feed_url = saved_url;
    platform::set_clock(nullptr);
    PicoBootManager::reset_for_tests();
  }
  void last_check_hours_ago(double hours) {
    PicoBootManager::set_setting("updates", "last_check", double(kNow) - hours * 3600.0);
  }
  // Frames until the answer has been handled and its next frame has run.
  void settle() {
    for (int i = 0; i < 400 && check->in_flight(); ++i) {
      platform::drain_ui_queue();
      tree.step(1.0 / 60);
      platform::sleep_ms(5);
    }
    ASSERT_FALSE(check->in_flight()) << "no answer from the loopback feed";
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
  }
  void answer(const std::string& body, int status = 200) { feed.set_route("/releases/latest", status, body); }
  int requests() const { return feed.hits("/releases/latest"); }
};

}  // namespace

TEST_F(Check, AFirstStartAsksNothingAndRemembersTheTime) {
  answer(R"({"tag_name":"v9.9","html_url":"https://example.org/r/9.9"})");
  EXPECT_FALSE(check->start(kOnline));
  EXPECT_TRUE(log.contains("First run detected (or config missing). Skipping update check."));
  EXPECT_DOUBLE_EQ(PicoBootManager::get_setting("updates", "last_check").as_float(), double(kNow));
  // The next start on the same day still asks nothing.
  PicoBootManager::reset_for_tests();
  clock.set_unix_seconds(kNow + 23 * 3600);
  EXPECT_FALSE(check->start(kOnline));
  EXPECT_TRUE(log.contains("Skipping update check (checked recently)"));
  EXPECT_EQ(requests(), 0);
}

TEST_F(Check, TwentyThreeHoursLaterNothingIsSentAndADayLaterTheFeedIsAsked) {
  answer(R"({"tag_name":"v1.3","html_url":"https://example.org/releases/v1.3"})");
  last_check_hours_ago(23);
  EXPECT_FALSE(check->start(kOnline));
  EXPECT_EQ(requests(), 0);

  last_check_hours_ago(24);
  ASSERT_TRUE(check->start(kOnline));
  // Stored before the answer, so a failed request is not repeated within the day.
  EXPECT_DOUBLE_EQ(PicoBootManager::get_setting("updates", "last_check").as_float(), double(kNow));
  EXPECT_TRUE(log.contains("Checking for updates..."));
  settle();
  EXPECT_EQ(requests(), 1);
  EXPECT_TRUE(log.contains("Update Check: Local v0.1.0 vs Remote v1.3"));
  EXPECT_TRUE(log.contains("New update found!"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].tag, "v1.3");
  EXPECT_EQ(found[0].link, "https://example.org/releases/v1.3");
}

TEST_F(Check, NoNetworkInterfaceBesidesLoMeansNoRequest) {
  last_check_hours_ago(48);
  EXPECT_FALSE(check->start({{"lo", {{platform::AddressFamily::IPV4, "127.0.0.1"}}}}));
  EXPECT_TRUE(log.contains("No active network interface. Skipping update check."));
  EXPECT_EQ(requests(), 0);
  EXPECT_DOUBLE_EQ(PicoBootManager::get_setting("updates", "last_check").as_float(), double(kNow) - 48 * 3600.0);
}

TEST_F(Check, TheIgnoredTagIsClearedForAnotherReleaseAndHonouredForItsOwn) {
  answer(R"({"tag_name":"v1.3"})");
  last_check_hours_ago(30);
  PicoBootManager::set_setting("updates", "ignored_tag", "v1.2");
  ASSERT_TRUE(check->start(kOnline));
  settle();
  EXPECT_EQ(PicoBootManager::get_setting("updates", "ignored_tag").as_string("?"), "");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].link, "") << "no html_url: no link";

  last_check_hours_ago(30);
  PicoBootManager::set_setting("updates", "ignored_tag", "v1.3");
  ASSERT_TRUE(check->start(kOnline));
  settle();
  EXPECT_EQ(found.size(), 1u) << "no dialog for the ignored release";
  EXPECT_TRUE(log.contains("Update v1.3 is ignored by user."));
  EXPECT_EQ(PicoBootManager::get_setting("updates", "ignored_tag").as_string(), "v1.3");
}

TEST_F(Check, AnswersThatLeadNowhere) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* logged;
  } cases[] = {
      {"not found", 404, "no such page", "Update check failed. Response code: 404"},
      {"not JSON", 200, "<html>rate limited</html>", "JSON Parse Error: "},
      {"bad UTF-8", 200, "{\"tag_name\":\"v2\xff\"}", "JSON Parse Error: "},
      {"no tag", 200, R"({"name":"Tindral 2"})", "Invalid JSON response (no tag_name)"},
      {"tag not text", 200, R"({"tag_name":2})", "Invalid JSON response (no tag_name)"},
      {"an array", 200, R"([{"tag_name":"v2"}])", "Invalid JSON response (no tag_name)"},
      {"an older release", 200, R"({"tag_name":"v0.0.9"})", "Update Check: Local v0.1.0 vs Remote v0.0.9"},
      {"this release", 200, R"({"tag_name":"v0.1.0"})", "Update Check: Local v0.1.0 vs Remote v0.1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    answer(c.body, c.status);
    last_check_hours_ago(25);
    ASSERT_TRUE(check->start(kOnline));
    settle();
    EXPECT_TRUE(log.contains(c.logged));
    EXPECT_FALSE(log.contains("New update found!"));
  }
  EXPECT_TRUE(found.empty());
  // A feed that cannot be reached is only logged.
  UpdateCheck::feed_url = "http://127.0.0.1:" + std::to_string(nettest::closed_port()) + "/releases/latest";
  log.clear();
  last_check_hours_ago(25);
  ASSERT_TRUE(check->start(kOnline));
  settle();
  EXPECT_TRUE(log.contains("Update check failed. Response code: 0"));
}

// The release page goes to the browser: only a web address is passed on.
TEST_F(Check, OnlyAnHttpReleasePageIsOffered) {
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "HTTPS://Example.org/r"}) {
    SCOPED_TRACE(link);
    answer(std::string(R"({"tag_name":"v5.0","html_url":")") + link + "\"}");
    last_check_hours_ago(25);
    ASSERT_TRUE(check->start(kOnline));
    settle();
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].link, "");
  EXPECT_EQ(found[1].link, "");
  EXPECT_EQ(found[2].link, "HTTPS://Example.org/r");
}
