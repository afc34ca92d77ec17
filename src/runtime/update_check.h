#pragma once
// The once-a-day question to the release feed: whether a release newer than this build exists
// and the user has not chosen to ignore it. The state lives in the settings section "updates"
// ("last_check", Unix seconds of the last request sent; "ignored_tag"). The request belongs to a
// node ("UpdateCheck") under the hub, so an answer that arrives after the hub is gone is dropped.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/http.h"
#include "platform/net/interfaces.h"
#include "platform/ui/node.h"

namespace runtime {

class UpdateCheck : public platform::ui::Node {
 public:
  static constexpr const char* NODE_NAME = "UpdateCheck";
  static constexpr std::int64_t CHECK_INTERVAL_SECONDS = 86400;

  // The release feed's latest-release address: the build setting TINDRAL_RELEASE_FEED_URL (tests
  // point it at a server of their own).
  static std::string feed_url;
  // This build's version, "0.0.0" when the build has none.
  static std::string app_version();

  // Whether `remote` is a later version than `local`: the dot-separated parts are compared as
  // whole numbers (their decimal digits; none reads as 0) over the positions both have; when those
  // are equal, the one with more parts is later.
  static bool is_version_newer(const std::string& local, const std::string& remote);
  // An interface other than "lo" has an address.
  static bool has_active_interface(const std::vector<platform::NetInterface>& interfaces);
  // "v" and the tag without its own leading "v" ("1.3" and "v1.3" both read "v1.3").
  static std::string version_label(const std::string& tag);

  // Called on the next frame after a newer release that is not ignored was found; `link` is the
  // release page (an http(s) address) or empty.
  using Found = std::function<void(const std::string& tag, const std::string& link)>;
  explicit UpdateCheck(Found found);

  // The check up to the request; true when a request went out.
  bool start(const std::vector<platform::NetInterface>& interfaces);
  bool in_flight() const { return request_.in_flight(); }
  // What the answer leads to (also for answers read elsewhere).
  void handle_response(const platform::HttpResponse& response);

 private:
  platform::HttpRequest request_;
  Found found_;
};

}  // namespace runtime
