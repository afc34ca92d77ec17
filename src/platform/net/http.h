#pragma once
// HTTP GET into memory or into a file. Each request runs on its own background thread; the answer
// comes back as a call queued onto the UI thread (post_to_ui), so callers see it at a frame's drain.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class HttpResult {
  SUCCESS = 0,     // a response arrived whole (whatever its status)
  CANT_START = 1,  // the request was never sent: bad address, target file not creatable, ...
  FAILED = 2,      // sent, but no complete response: refused, timed out, cut short, too large
};

struct HttpResponse {
  HttpResult result = HttpResult::CANT_START;
  std::string error;         // why it did not succeed (curl's text or ours); empty on success
  int curl_code = 0;         // curl's result code, 0 when curl did not run or succeeded
  long status = 0;           // HTTP status of the last response received, 0 when none came
  std::string body;          // memory mode: the body; empty unless the result is SUCCESS
  std::string file_path;     // file mode: the target, set only when the file was written
  bool ok() const { return result == HttpResult::SUCCESS && status == 200; }
};

struct HttpOptions {
  int connect_timeout_ms = 15000;
  // A transfer slower than low_speed_bytes per second for low_speed_seconds fails, so a stalled
  // server cannot hold a request forever.
  int low_speed_bytes = 1;
  int low_speed_seconds = 30;
  int timeout_ms = 0;  // the whole transfer; 0: no limit beyond the two above
  int max_redirects = 10;
  std::size_t max_body_bytes = 64u << 20;  // a longer body fails the transfer
  std::string user_agent = "Tindral";
  std::vector<std::string> headers;  // extra request lines, "Name: value"
};

using HttpCallback = std::function<void(HttpResponse)>;

// The handle of one request. The callback runs at most once, on the UI thread, and never after
// cancel() (called on the UI thread) or after the handle is destroyed: an owner that goes away
// takes its request with it. The request's state is shared with its thread, so a thread that
// ends after the owner is gone touches nothing freed.
class HttpRequest {
 public:
  HttpRequest() = default;
  ~HttpRequest();
  HttpRequest(HttpRequest&& other) noexcept;
  HttpRequest& operator=(HttpRequest&& other) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // False when the request could not start; the callback still gets a CANT_START answer at the
  // next drain (cancel() first to avoid it).
  bool started() const { return started_; }
  const std::string& start_error() const { return start_error_; }
  // True until the callback has run or the request was cancelled.
  bool in_flight() const;
  // True once the background thread is done with the request (for tests and shutdown).
  bool finished() const;
  // Drops the callback (and what it holds) and removes a partly written download at once, and
  // aborts the transfer soon after. Safe to call more than once.
  void cancel();

  struct State;

 private:
  friend HttpRequest http_get(const std::string&, HttpCallback, const HttpOptions&);
  friend HttpRequest http_download(const std::string&, const std::string&, HttpCallback,
                                   const HttpOptions&);
  // Null target: memory mode.
  static HttpRequest start(const std::string& url, const std::string* target, HttpCallback done,
                           const HttpOptions& options);
  std::shared_ptr<State> state_;
  bool started_ = false;
  std::string start_error_;
};

// GET `url` (http or https, redirects followed) into memory.
[[nodiscard]] HttpRequest http_get(const std::string& url, HttpCallback done,
                                   const HttpOptions& options = {});
// GET `url` into `file_path`. The body goes to a temporary file beside it that replaces the target
// only on a complete 200 response; any other outcome leaves the target as it was and no partial
// file behind. The target's folder must exist.
[[nodiscard]] HttpRequest http_download(const std::string& url, const std::string& file_path,
                                        HttpCallback done, const HttpOptions& options = {});

// The same, on the calling thread (tools, tests, worker tasks).
HttpResponse http_get_blocking(const std::string& url, const HttpOptions& options = {});
HttpResponse http_download_blocking(const std::string& url, const std::string& file_path,
                                    const HttpOptions& options = {});

}  // namespace platform
