/*
 * Runs HTTP GETs through curl, into a string or into a temporary file that is renamed over the
 * target. A Transfer does the work of one request: prepare() must succeed before run() is called,
 * and run() is called once. The blocking functions use it directly, while HttpRequest::start()
 * prepares it on the calling thread and runs it on a detached one. HttpRequest and that thread
 * share a State, through which cancel() stops the transfer and takes back the callback. Answers to
 * these requests, including those that could not start, go through deliver() to the UI thread.
 */
#include "platform/net/http.h"

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/thread.h"
#include "platform/sys/ui_queue.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

namespace platform {

// Shared by the handle, the worker thread and the queued delivery, so it lives until the last of
// them lets go. The mutex guards callback and temp_path; the flags are atomic because in_flight(),
// finished() and the progress callback read them without it.
struct HttpRequest::State {
  std::mutex mutex;
  HttpCallback callback;  // emptied on delivery or cancel, under the mutex
  std::string temp_path;  // file mode: the partial download, removed at once by cancel()
  std::atomic<bool> cancelled{false};
  std::atomic<bool> delivered{false};
  std::atomic<bool> finished{false};
};

namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only absolute http(s) addresses that curl's own parser accepts.
bool check_url(const std::string& url, std::string* error) {
  CURLU* u = curl_url();
  if (!u) {
    *error = "out of memory";
    return false;
  }
  bool ok = false;
  // With no flags set, curl does not guess a missing scheme, so a bare host name is refused here.
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) {
    *error = std::string("bad address: ") + curl_url_strerror(rc);
  } else {
    char* scheme = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
        (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)) {
      ok = true;
    } else {
      *error = "not an http or https address";
    }
    curl_free(scheme);
  }
  curl_url_cleanup(u);
  return ok;
}

// One GET: set up on the caller's thread (so a request that cannot start says so at once), run on
// whichever thread calls run().
class Transfer {
 public:
  Transfer() = default;
  // Curl keeps pointers to this object and to errbuf_, so it must stay at one address.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    discard_temp();
    if (headers_) curl_slist_free_all(headers_);
    if (curl_) curl_easy_cleanup(curl_);
  }

  // `target` null: into memory.
  bool prepare(const std::string& url, const std::string* target, const HttpOptions& options,
               const std::atomic<bool>* cancelled, std::string* error) {
    // On false the object may be half set up; the destructor releases whatever was acquired. A
    // non-null `cancelled` must outlive the transfer.
    init_curl_once();
    cancelled_ = cancelled;
    max_body_ = options.max_body_bytes;
    // The address is checked before the temporary file is made, so a bad one leaves nothing on
    // disk.
    if (!check_url(url, error)) return false;
    if (target && !open_temp(*target, error)) return false;
    curl_ = curl_easy_init();
    if (!curl_) {
      *error = "curl_easy_init failed";
      return false;
    }
    for (const auto& h : options.headers) {
      // A failed append returns null and leaves the old list alone, so headers_ is replaced only
      // on success and the destructor can still free it.
      curl_slist* next = curl_slist_append(headers_, h.c_str());
      if (!next) {
        *error = "out of memory";
        return false;
      }
      headers_ = next;
    }
    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // Loopback never goes through a proxy the environment may name.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // curl_easy_setopt is variadic and reads a long here, so the int options must be cast.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout_ms));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.low_speed_bytes));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_seconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout_ms));
    // Stops a transfer whose announced length is too large; on_write() counts the bytes that
    // really arrive, which covers bodies with no announced length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_));
    // Worker threads must not get the SIGALRM curl would otherwise use for name lookups.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (!options.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (headers_) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf_);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    // Curl calls on_progress() only with this switched off, and cancelling depends on that call.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    return true;
  }

  HttpResponse run() {
    HttpResponse r;
    CURLcode rc = curl_easy_perform(curl_);
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    if (rc != CURLE_OK) {
      r.result = HttpResult::FAILED;
      r.curl_code = static_cast<int>(rc);
      // When on_write() refuses data, curl reports only a general write error, so the flags it set
      // are asked before curl's own text. The message must be built before discard_temp() clears
      // temp_path_.
      if (too_large_ || rc == CURLE_FILESIZE_EXCEEDED) {
        r.error = "response larger than " + std::to_string(max_body_) + " bytes";
      } else if (write_errno_ != 0) {
        r.error = "cannot write " + temp_path_ + ": " + std::strerror(write_errno_);
      } else if (rc == CURLE_ABORTED_BY_CALLBACK && cancelled_ && cancelled_->load()) {
        r.error = "cancelled";
      } else {
        r.error = errbuf_[0] ? std::string(errbuf_) : std::string(curl_easy_strerror(rc));
      }
      discard_temp();
      return r;
    }
    r.result = HttpResult::SUCCESS;
    // file_ is set only in file mode. A status such as 404 still counts as SUCCESS: memory mode
    // keeps its body, while file mode drops it and leaves file_path empty.
    if (!file_) {
      r.body = std::move(body_);
    } else if (status == 200) {
      std::string error;
      if (commit_temp(&error)) {
        r.file_path = target_;
      } else {
        r.result = HttpResult::FAILED;
        r.error = error;
      }
    } else {
      discard_temp();
    }
    return r;
  }

 private:
  bool open_temp(const std::string& target, std::string* error) {
    if (target.empty()) {
      *error = "no target file";
      return false;
    }
    if (fs::is_dir(target)) {
      *error = target + " is a folder";
      return false;
    }
    std::string dir = fs::parent_dir(target);
    if (dir.empty()) dir = target.starts_with('/') ? "/" : ".";
    // Hidden and unique, beside the target so that the final rename stays on one file system.
    std::string name = fs::file_name(target).substr(0, 200);
    // Cutting the name to 200 bytes leaves room for the 13 added characters within the usual limit
    // of 255.
    std::string pattern = fs::join(dir, "." + name + ".part.XXXXXX");
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      *error = "cannot create a file in " + dir + ": " + std::strerror(errno);
      return false;
    }
    ::fchmod(fd, 0644);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      *error = std::string("fdopen: ") + std::strerror(errno);
      ::close(fd);
      ::unlink(pattern.c_str());
      return false;
    }
    // Set only now that the file is open, so a failure above leaves discard_temp() nothing to do.
    temp_path_ = pattern;
    target_ = target;
    return true;
  }

  bool commit_temp(std::string* error) {
    // The data is forced to disk before the rename, so that the target is not replaced by content
    // still waiting to be written. Only the first error is kept in err.
    bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    int err = errno;
    if (std::fclose(file_) != 0 && ok) {
      ok = false;
      err = errno;
    }
    file_ = nullptr;
    // If cancel() has already removed the temporary file, this rename fails and the target stays
    // as it was.
    if (ok && ::rename(temp_path_.c_str(), target_.c_str()) != 0) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      *error = "cannot write " + target_ + ": " + std::strerror(err);
      ::unlink(temp_path_.c_str());
    }
    temp_path_.clear();
    return ok;
  }

  // Can be called repeatedly: pointer and name are reset, and a file that cancel() already
  // unlinked just makes unlink() fail unnoticed.
  void discard_temp() {
    if (file_) {
      std::fclose(file_);
      file_ = nullptr;
    }
    if (!temp_path_.empty()) {
      ::unlink(temp_path_.c_str());
      temp_path_.clear();
    }
  }

  static size_t on_write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    // Written as a subtraction so that it cannot overflow; received_ never exceeds max_body_. With
    // a limit of 100 and 90 received, a block of 20 is refused since 20 > 10. Returning 0 for a
    // non-empty block makes curl end the transfer.
    if (n > t->max_body_ - t->received_) {
      t->too_large_ = true;
      return 0;
    }
    t->received_ += n;
    if (t->file_) {
      if (std::fwrite(data, 1, n, t->file_) != n) {
        // EIO stands in when errno is 0, as run() takes a non-zero write_errno_ as the sign of a
        // failed write.
        t->write_errno_ = errno ? errno : EIO;
        return 0;
      }
    } else {
      t->body_.append(data, n);
    }
    return n;
  }

  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(self);
    // A non-zero result makes curl abort. The blocking calls pass no flag, so they cannot be
    // cancelled.
    return t->cancelled_ && t->cancelled_->load() ? 1 : 0;
  }

  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {};
  const std::atomic<bool>* cancelled_ = nullptr;
  std::string target_;
  std::string temp_path_;

 public:
  const std::string& temp_path() const { return temp_path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string body_;
  std::size_t max_body_ = 0;
  std::size_t received_ = 0;
  bool too_large_ = false;
  int write_errno_ = 0;
};

void log_failure(const std::string& url, const HttpResponse& r) {
  platform::log("HTTP: GET " + url + " failed: " + r.error);
}

// Hands the answer to the UI thread; the callback is looked up there, so a cancel that ran first
// wins.
void deliver(std::shared_ptr<HttpRequest::State> state, HttpResponse response) {
  post_to_ui([state = std::move(state), response = std::move(response)]() mutable {
    HttpCallback callback;
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled.load() || state->delivered.load()) return;
      // Moved out under the lock but called after it is released: the callback may call cancel(),
      // which takes the same mutex. delivered is set first, so in_flight() is already false inside
      // the callback.
      callback = std::move(state->callback);
      state->callback = nullptr;
      state->delivered = true;
    }
    if (callback) callback(std::move(response));
  });
}

HttpResponse cant_start(const std::string& error) {
  HttpResponse r;
  r.result = HttpResult::CANT_START;
  r.error = error;
  return r;
}

}  // namespace

HttpRequest::~HttpRequest() { cancel(); }

// Moving empties other.state_, so the source's destructor cancels nothing.
HttpRequest::HttpRequest(HttpRequest&& other) noexcept
    : state_(std::move(other.state_)),
      started_(std::exchange(other.started_, false)),
      start_error_(std::move(other.start_error_)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
    started_ = std::exchange(other.started_, false);
    start_error_ = std::move(other.start_error_);
  }
  return *this;
}

bool HttpRequest::in_flight() const {
  return state_ && !state_->cancelled.load() && !state_->delivered.load();
}

bool HttpRequest::finished() const { return !state_ || state_->finished.load(); }

void HttpRequest::cancel() {
  if (!state_) return;
  // Declared outside the locked block so that whatever the callback holds is destroyed after the
  // mutex is released; those destructors may call back into this request.
  HttpCallback dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    dropped = std::move(state_->callback);
    state_->callback = nullptr;
    // The transfer only notices the cancel at its next progress call, and the app may be on its
    // way out: the partial file goes now. (Its name is unique, so nothing else can have it.)
    if (!state_->temp_path.empty()) {
      ::unlink(state_->temp_path.c_str());
      state_->temp_path.clear();
    }
  }
}

HttpRequest HttpRequest::start(const std::string& url, const std::string* target,
                               HttpCallback done, const HttpOptions& options) {
  HttpRequest request;
  auto state = std::make_shared<State>();
  state->callback = std::move(done);
  request.state_ = state;

  auto transfer = std::make_shared<Transfer>();
  std::string error;
  bool prepared = transfer->prepare(url, target, options, &state->cancelled, &error);
  if (prepared) {
    state->temp_path = transfer->temp_path();
    try {
      start_detached_thread("http", [state, transfer, url]() mutable {
        HttpResponse response = transfer->run();
        transfer.reset();  // closes the connection and removes a leftover temporary file
        state->finished = true;
        if (state->cancelled.load()) return;
        if (response.result != HttpResult::SUCCESS) log_failure(url, response);
        deliver(std::move(state), std::move(response));
      });
      request.started_ = true;
      return request;
    } catch (const std::exception& e) {
      error = std::string("cannot start a thread: ") + e.what();
    }
  }
  // Reached when prepare() or the thread start failed; dropping the transfer removes its temporary
  // file.
  transfer.reset();
  HttpResponse response = cant_start(error);
  log_failure(url, response);
  request.start_error_ = error;
  state->finished = true;
  // Queued, not called directly, so the callback does not run inside start(), before the caller
  // has its handle.
  deliver(state, std::move(response));
  return request;
}

HttpRequest http_get(const std::string& url, HttpCallback done, const HttpOptions& options) {
  return HttpRequest::start(url, nullptr, std::move(done), options);
}

HttpRequest http_download(const std::string& url, const std::string& file_path, HttpCallback done,
                          const HttpOptions& options) {
  return HttpRequest::start(url, &file_path, std::move(done), options);
}

namespace {
HttpResponse blocking(const std::string& url, const std::string* target, const HttpOptions& options) {
  Transfer transfer;
  std::string error;
  HttpResponse r = transfer.prepare(url, target, options, nullptr, &error) ? transfer.run()
                                                                           : cant_start(error);
  if (r.result != HttpResult::SUCCESS) log_failure(url, r);
  return r;
}
}  // namespace

HttpResponse http_get_blocking(const std::string& url, const HttpOptions& options) {
  return blocking(url, nullptr, options);
}

HttpResponse http_download_blocking(const std::string& url, const std::string& file_path,
                                    const HttpOptions& options) {
  return blocking(url, &file_path, options);
}

}  // namespace platform
