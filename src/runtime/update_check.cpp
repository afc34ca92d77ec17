/*
 * Asks the release feed at most once a day whether a newer release exists and hands its tag and
 * page address to a callback. start() passes through its conditions, stores the time and sends the
 * request; the answer goes to handle_response, which validates the JSON, compares versions and
 * honours the tag the user ignored. The time and the ignored tag live in the settings, so they
 * last across runs. The callback is deferred through the scene tree, so the node must be in a tree
 * for a find to be reported.
 */
#include "runtime/update_check.h"

#include <cctype>

#include "platform/media/json.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"

#ifndef TINDRAL_RELEASE_FEED_URL
#define TINDRAL_RELEASE_FEED_URL ""
#endif
#ifndef TINDRAL_APP_VERSION
#define TINDRAL_APP_VERSION ""
#endif

namespace runtime {

namespace {

constexpr const char* SECTION = "updates";

// Empty parts are kept and at least one part is returned: "1..2" gives "1", "" and "2", and an
// empty string gives one empty part.
std::vector<std::string> split_dots(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// The whole number of a part's decimal digits (other characters skipped; none reads 0). Long
// digit runs saturate rather than overflow.
unsigned long long part_number(const std::string& part) {
  unsigned long long v = 0;
  for (unsigned char c : part) {
    if (!std::isdigit(c)) continue;
    // Tested before the multiplication: from at most 10^18 the next step reaches at most 10^19 +
    // 9, which still fits in 64 bits.
    if (v > 1000000000000000000ull) return v;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Only `s` is lowered, so the prefix must be given in lower case.
bool starts_with_nocase(const std::string& s, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

std::string remove_v(const std::string& tag) {
  std::string out;
  for (char c : tag)
    if (c != 'v') out += c;
  return out;
}

}  // namespace

std::string UpdateCheck::feed_url = TINDRAL_RELEASE_FEED_URL;

std::string UpdateCheck::app_version() {
  const std::string v = TINDRAL_APP_VERSION;
  return v.empty() ? "0.0.0" : v;
}

// Parts compare as numbers, not as text, so "1.10" is later than "1.9". The first differing part
// decides; "1.2.0" counts as later than "1.2" for its extra part.
bool UpdateCheck::is_version_newer(const std::string& local, const std::string& remote) {
  const auto a = split_dots(local), b = split_dots(remote);
  const std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const auto l = part_number(a[i]), r = part_number(b[i]);
    if (r > l) return true;
    if (r < l) return false;
  }
  return b.size() > a.size();
}

bool UpdateCheck::has_active_interface(const std::vector<platform::NetInterface>& interfaces) {
  for (const auto& i : interfaces)
    if (i.name != "lo" && !i.addresses.empty()) return true;
  return false;
}

std::string UpdateCheck::version_label(const std::string& tag) {
  std::size_t i = 0;
  while (i < tag.size() && (tag[i] == 'v' || tag[i] == 'V')) ++i;
  return "v" + tag.substr(i);
}

UpdateCheck::UpdateCheck(Found found) : Node(NODE_NAME), found_(std::move(found)) {}

bool UpdateCheck::start(const std::vector<platform::NetInterface>& interfaces) {
  const std::int64_t now = platform::unix_now();
  // On a first run only the time is stored. That write also creates the section, so later starts
  // get past this test, and the first request waits a full interval.
  if (!PicoBootManager::has_section(SECTION)) {
    platform::log("First run detected (or config missing). Skipping update check.");
    PicoBootManager::set_setting(SECTION, "last_check", double(now));
    return false;
  }
  const double last = PicoBootManager::get_setting(SECTION, "last_check").as_float(0);
  if (double(now) - last < double(CHECK_INTERVAL_SECONDS)) {
    platform::log("Skipping update check (checked recently)");
    return false;
  }
  // Comes before the time is stored, so a start without a network does not use up the day's check.
  if (!has_active_interface(interfaces)) {
    platform::log("No active network interface. Skipping update check.");
    return false;
  }
  platform::log("Checking for updates...");
  // Stored before the answer is known: a request that fails is not repeated until the interval has
  // passed.
  PicoBootManager::set_setting(SECTION, "last_check", double(now));
  platform::HttpOptions options;
  options.timeout_ms = 30000;
  options.max_body_bytes = 1u << 20;
  options.headers = {"Accept: application/json"};
  request_ = platform::http_get(feed_url, [this](platform::HttpResponse r) { handle_response(r); }, options);
  return true;
}

void UpdateCheck::handle_response(const platform::HttpResponse& response) {
  if (response.result != platform::HttpResult::SUCCESS || response.status != 200) {
    platform::log("Update check failed. Response code: " + std::to_string(response.status) +
                  (response.error.empty() ? "" : " (" + response.error + ")"));
    return;
  }
  std::string error;
  auto json = platform::media::parse_json(response.body, &error);
  if (!json) {
    platform::log("JSON Parse Error: " + error);
    return;
  }
  if (!json->is_object() || !json->contains("tag_name") || !(*json)["tag_name"].is_string()) {
    platform::log("Invalid JSON response (no tag_name)");
    return;
  }
  const std::string tag = (*json)["tag_name"].get<std::string>();
  std::string link;
  // The page address is optional: without a usable one the release is still reported, with an
  // empty link.
  if (auto it = json->find("html_url"); it != json->end() && it->is_string()) link = it->get<std::string>();
  // The feed is outside input: only a web page address goes on to the browser.
  if (!link.empty() && !starts_with_nocase(link, "http://") && !starts_with_nocase(link, "https://")) {
    platform::log("Update check: the release page is not an http(s) address, not offered: " + link);
    link.clear();
  }

  const std::string local = app_version();
  platform::log("Update Check: Local v" + local + " vs Remote " + tag);
  if (!is_version_newer(local, remove_v(tag))) return;
  const std::string ignored = PicoBootManager::get_setting(SECTION, "ignored_tag").as_string("");
  // An ignored tag covers that one release. With "v1.3" ignored and "v1.4" newly offered, the old
  // entry is cleared and the new release is reported.
  if (!ignored.empty() && ignored != tag) {
    PicoBootManager::set_setting(SECTION, "ignored_tag", std::string());
  } else if (ignored == tag && !ignored.empty()) {
    platform::log("Update " + tag + " is ignored by user.");
    return;
  }
  platform::log("New update found!");
  if (auto* t = tree()) {
    // Tag and link are captured by value because the response and these locals are gone by the
    // time the callback runs.
    t->call_deferred(this, [this, tag, link] {
      if (found_) found_(tag, link);
    });
  }
}

}  // namespace runtime
