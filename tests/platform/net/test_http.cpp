/*
 * Runs the HTTP client against a loopback server and checks results, bodies, files on disk and the
 * moment callbacks run. Tables of cases go through get(), which performs one request either
 * blocking or asynchronously and, in the asynchronous mode, also checks the request handle before
 * and after the answer. Asynchronous answers arrive while the UI queue is drained, so the choice
 * of wait matters: drain_until lets callbacks run, while wait_until leaves a queued answer where
 * it is. The cancel tests rely on that difference to catch an answer between its arrival and its
 * delivery. The certificate test starts an openssl process as its server instead.
 */
#include "platform/net/http.h"

#include "loopback_http_server.h"
#include "net_test_util.h"
#include "support/temp_home.h"

#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using platform::HttpOptions;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpResult;
using nettest::LoopbackHttpServer;

namespace {

// Lowers the stall limit to one second. With the default of 30 s, the asynchronous stall cases
// would outlast the 20 s that get() drains for and end as "no answer".
HttpOptions quick_stall() {
  HttpOptions o;
  o.low_speed_seconds = 1;
  return o;
}
// Used with 1000 on the large body. Going over the limit is a failure with an empty body, not a
// success cut to 1000 bytes, although status 200 had already been received.
HttpOptions max_body(std::size_t n) {
  HttpOptions o;
  o.max_body_bytes = n;
  return o;
}
// The trickle download uses 700 ms and leaves the low-speed limit at its default, so in the
// asynchronous mode a failure inside get()'s 20 s has to come from this limit.
HttpOptions time_limit(int ms) {
  HttpOptions o;
  o.timeout_ms = ms;
  return o;
}
// With a limit of 3 the redirect loop ends as FAILED, and the response still carries the
// redirect's status 302 instead of 0.
HttpOptions max_redirects(int n) {
  HttpOptions o;
  o.max_redirects = n;
  return o;
}

// "/x": that path on the test server; "closed:/x": a loopback port nobody listens on; anything
// else is used as it is.
std::string address(const LoopbackHttpServer& server, const std::string& target) {
  // An empty target matches neither prefix and reaches the last return, so the "empty" case really
  // requests an empty address.
  if (target.starts_with("/")) return server.url(target);
  if (target.starts_with("closed:"))
    return "http://127.0.0.1:" + std::to_string(nettest::closed_port()) + target.substr(7);
  return target;
}

enum class Mode { ASYNC, BLOCKING };
const char* mode_name(Mode m) { return m == Mode::ASYNC ? "async" : "blocking"; }

// Runs one request the way a frame loop sees it: started, then answered at some later drain.
HttpResponse get(Mode mode, const std::string& url, const std::string* file, const HttpOptions& options) {
  // A blocking call hands its answer back directly, so the queue and handle checks below do not
  // apply. In both modes a null `file` means the body is kept in memory.
  if (mode == Mode::BLOCKING)
    return file ? platform::http_download_blocking(url, *file, options)
                : platform::http_get_blocking(url, options);
  // Empty until the callback has run, which tells "no answer yet" apart from an answer whose
  // fields are all defaults.
  std::optional<HttpResponse> answer;
  int calls = 0;
  // Captures locals by reference. `request` is declared after them and so destroyed before them,
  // which drops a callback still pending when the drain below times out.
  auto done = [&](HttpResponse r) {
    ++calls;
    answer = std::move(r);
  };
  HttpRequest request = file ? platform::http_download(url, *file, done, options)
                             : platform::http_get(url, done, options);
  EXPECT_EQ(calls, 0) << "the callback must wait for a drain of the UI queue";
  EXPECT_TRUE(request.in_flight());
  EXPECT_TRUE(nettest::drain_until([&] { return answer.has_value(); }, 20000)) << "no answer";
  EXPECT_FALSE(request.in_flight());
  // The handle and the answer must agree: CANT_START goes with started() being false and a start
  // error text, while a transfer that failed later, such as a refused connection, still counts as
  // started.
  bool cant_start = answer && answer->result == HttpResult::CANT_START;
  EXPECT_EQ(request.started(), !cant_start);
  EXPECT_EQ(request.start_error().empty(), !cant_start);
  // Once the request has finished, one more drain would run a second callback if one had been
  // queued, so the count of 1 is checked after it.
  EXPECT_TRUE(nettest::wait_until([&] { return request.finished(); }));
  platform::drain_ui_queue();
  EXPECT_EQ(calls, 1);
  // After a timeout the caller gets a default response and its comparisons fail normally, where
  // value() would throw.
  return answer.value_or(HttpResponse{});
}

// One request and the response it must give. The status is kept even when the transfer fails: a
// body cut short expects 200 with an empty body, while a connection closed before answering
// expects 0.
struct GetCase {
  const char* what;
  std::string target;
  HttpOptions options;
  HttpResult result;
  long status;
  std::string body;
};

TEST(HttpGet, AnswersEachKindOfServerBehaviour) {
  LoopbackHttpServer server;
  const std::vector<GetCase> cases = {
      {"ok", "/hello", {}, HttpResult::SUCCESS, 200, "hello, world"},
      {"not found keeps its body", "/missing", {}, HttpResult::SUCCESS, 404, "no such page"},
      {"redirect followed", "/moved", {}, HttpResult::SUCCESS, 200, "hello, world"},
      {"large body whole", "/big", {}, HttpResult::SUCCESS, 200, nettest::big_body()},
      {"body cut short", "/cut", {}, HttpResult::FAILED, 200, ""},
      {"closed before answering", "/hangup", {}, HttpResult::FAILED, 0, ""},
      {"stalled transfer", "/stall", quick_stall(), HttpResult::FAILED, 200, ""},
      {"body over the limit", "/big", max_body(1000), HttpResult::FAILED, 200, ""},
      {"redirect loop", "/loop", max_redirects(3), HttpResult::FAILED, 302, ""},
      {"nobody listening", "closed:/hello", {}, HttpResult::FAILED, 0, ""},
      {"not http", "ftp://127.0.0.1/hello", {}, HttpResult::CANT_START, 0, ""},
      {"file address", "file:///etc/passwd", {}, HttpResult::CANT_START, 0, ""},
      {"no scheme", "127.0.0.1/hello", {}, HttpResult::CANT_START, 0, ""},
      {"empty", "", {}, HttpResult::CANT_START, 0, ""},
  };
  // The same table runs in both modes, so the callback and the blocking functions are held to
  // identical results.
  for (Mode mode : {Mode::ASYNC, Mode::BLOCKING}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode_name(mode)) + ": " + c.what);
      HttpResponse r = get(mode, address(server, c.target), nullptr, c.options);
      EXPECT_EQ(r.result, c.result) << r.error;
      EXPECT_EQ(r.status, c.status);
      // Size and content are checked separately, and the content through a plain bool, so a
      // mismatch in the large body does not print all of it.
      EXPECT_EQ(r.body.size(), c.body.size());
      EXPECT_TRUE(r.body == c.body);
      EXPECT_EQ(r.error.empty(), c.result == HttpResult::SUCCESS) << r.error;
      // SUCCESS means that a complete response arrived, whatever its status. The 404 case has
      // SUCCESS, no error text and the body "no such page", yet ok() must be false.
      EXPECT_EQ(r.ok(), c.result == HttpResult::SUCCESS && c.status == 200);
      EXPECT_TRUE(r.file_path.empty());
    }
  }
}

// One download and the state of its target on both sides of it. Where `after` equals `before`, the
// target must be left alone; a 404 is such a case even though its result is SUCCESS.
struct DownloadCase {
  const char* what;
  std::string target;
  HttpOptions options;
  std::optional<std::string> before;  // content of the target before the download
  HttpResult result;
  std::optional<std::string> after;   // content afterwards; nullopt: no file at all
};

TEST(HttpDownload, TargetChangesOnlyOnACompleteOkAndNoPartialFileRemains) {
  LoopbackHttpServer server;
  const std::string old_cart = "my own cart, keep me";
  const std::vector<DownloadCase> cases = {
      {"ok", "/hello", {}, std::nullopt, HttpResult::SUCCESS, "hello, world"},
      {"large body", "/big", {}, std::nullopt, HttpResult::SUCCESS, nettest::big_body()},
      {"after a redirect", "/moved", {}, std::nullopt, HttpResult::SUCCESS, "hello, world"},
      {"ok replaces an older file", "/hello", {}, old_cart, HttpResult::SUCCESS, "hello, world"},
      {"not found", "/missing", {}, std::nullopt, HttpResult::SUCCESS, std::nullopt},
      {"not found keeps the older file", "/missing", {}, old_cart, HttpResult::SUCCESS, old_cart},
      {"cut short", "/cut", {}, std::nullopt, HttpResult::FAILED, std::nullopt},
      {"cut short keeps the older file", "/cut", {}, old_cart, HttpResult::FAILED, old_cart},
      {"closed before answering", "/hangup", {}, std::nullopt, HttpResult::FAILED, std::nullopt},
      {"stalled", "/stall", quick_stall(), std::nullopt, HttpResult::FAILED, std::nullopt},
      {"trickling past the time limit", "/trickle", time_limit(700), old_cart, HttpResult::FAILED, old_cart},
      {"over the limit", "/big", max_body(1000), std::nullopt, HttpResult::FAILED, std::nullopt},
      {"nobody listening", "closed:/hello", {}, old_cart, HttpResult::FAILED, old_cart},
      {"not http", "ftp://127.0.0.1/x", {}, std::nullopt, HttpResult::CANT_START, std::nullopt},
  };
  for (Mode mode : {Mode::ASYNC, Mode::BLOCKING}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode_name(mode)) + ": " + c.what);
      // A new folder for each run, so the listing below shows just what this download left behind.
      const std::string dir = testsupport::make_temp_dir("download");
      const std::string file = dir + "/cart.p8.png";
      if (c.before) testsupport::write_file(file, *c.before);

      HttpResponse r = get(mode, address(server, c.target), &file, c.options);
      EXPECT_EQ(r.result, c.result) << r.error;
      EXPECT_TRUE(r.body.empty());
      // Decides whether the response should name the file. "ok replaces an older file" goes from
      // old_cart to "hello, world", so the path is expected; "not found keeps the older file" has
      // equal contents and expects an empty path. A new row that downloads exactly its old content
      // would be taken for unwritten.
      const bool written = c.result == HttpResult::SUCCESS && c.after && c.after != c.before;
      EXPECT_EQ(r.file_path, written ? file : "");

      auto entries = platform::fs::list(dir);
      ASSERT_TRUE(entries.has_value());
      std::vector<std::string> names;
      for (const auto& e : *entries) names.push_back(e.name);
      if (c.after) {
        // Comparing the whole list checks two things at once: the target exists, and no temporary
        // file remains beside it.
        EXPECT_EQ(names, std::vector<std::string>{"cart.p8.png"});
        std::string content = testsupport::read_file(file);
        EXPECT_EQ(content.size(), c.after->size());
        EXPECT_TRUE(content == *c.after);
      } else {
        EXPECT_TRUE(names.empty()) << "left behind: " << (names.empty() ? "" : names.front());
      }
    }
  }
}

TEST(HttpDownload, TargetThatCannotBeWrittenDoesNotStart) {
  LoopbackHttpServer server;
  const std::string dir = testsupport::make_temp_dir("unwritable");
  platform::fs::make_dirs(dir + "/a-folder");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"folder missing", dir + "/no-such-folder/cart.p8.png"},
      {"target is a folder", dir + "/a-folder"},
      {"no target", ""},
  };
  // The asynchronous mode is enough here, because get() then also checks that started() is false
  // and that a start error is given.
  for (const auto& [what, target] : cases) {
    SCOPED_TRACE(what);
    HttpResponse r = get(Mode::ASYNC, server.url("/hello"), &target, {});
    EXPECT_EQ(r.result, HttpResult::CANT_START);
    EXPECT_FALSE(r.error.empty());
    // The folder must neither be replaced by the download nor have anything placed inside it; the
    // checks below cover the parent and then the folder itself.
    EXPECT_TRUE(platform::fs::is_dir(dir + "/a-folder"));
    auto entries = platform::fs::list(dir);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u) << "nothing may be created beside the target";
    auto inside = platform::fs::list(dir + "/a-folder");
    ASSERT_TRUE(inside.has_value());
    EXPECT_TRUE(inside->empty());
  }
}

TEST(HttpCancel, CancelBeforeTheAnswerAbortsTheTransferAndDropsTheCallback) {
  LoopbackHttpServer server;
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "into a file" : "into memory");
    const std::string dir = testsupport::make_temp_dir("cancel");
    const std::string file = dir + "/cart.p8.png";
    // Counts the living copies of the callback, since each copy of `done` holds one reference to
    // the token.
    auto token = std::make_shared<int>(0);
    int calls = 0;
    auto done = [&calls, token](HttpResponse) { ++calls; };
    // Taken once `done` exists, so it is 2: the token and the copy inside `done`. While the
    // request keeps its own copy the count is 3, and cancelling must bring it back to 2.
    const long holders = token.use_count();
    // The server is shared by both passes, so the waits below look for growth over these values
    // and not for fixed totals.
    const int stalls = server.stalls_started();
    const int abandoned = server.stalls_abandoned_by_client();

    // Default options: without the cancel this transfer would hang for the low-speed time (30 s).
    HttpRequest request = to_file ? platform::http_download(server.url("/stall"), file, done)
                                  : platform::http_get(server.url("/stall"), done);
    ASSERT_TRUE(request.started());
    EXPECT_EQ(token.use_count(), holders + 1);
    // Cancelling before the server has begun to stall would test a request still connecting, not a
    // transfer under way.
    ASSERT_TRUE(nettest::drain_until([&] { return server.stalls_started() > stalls; }));
    // True at once for the in-memory pass. For a file it waits until the temporary file exists,
    // without which the empty folder after the cancel would prove nothing.
    ASSERT_TRUE(nettest::wait_until([&] {
      auto e = platform::fs::list(dir);
      return !to_file || (e && !e->empty());
    })) << "the temporary file should exist while the body arrives";

    // The callback count, the folder and in_flight() are checked right after this call with no
    // drain or wait between, so cancel() has to do that work before it returns.
    request.cancel();
    EXPECT_EQ(token.use_count(), holders) << "cancel must release the callback at once";
    EXPECT_TRUE(platform::fs::list(dir)->empty()) << "the partial file goes at once: the app may be quitting";
    EXPECT_FALSE(request.in_flight());
    // 5 s is well under the 30 s stall limit, so finishing in time has to come from the cancel.
    // The server noticing the lost client then shows that the connection was closed too.
    EXPECT_TRUE(nettest::drain_until([&] { return request.finished(); }, 5000));
    EXPECT_TRUE(nettest::wait_until([&] { return server.stalls_abandoned_by_client() > abandoned; }, 5000));
    // The condition never holds, so this drains for the full 100 ms and gives a late callback the
    // chance to show itself.
    nettest::drain_until([] { return false; }, 100);
    EXPECT_EQ(calls, 0);
    auto entries = platform::fs::list(dir);
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->empty());
  }
}

TEST(HttpCancel, AnswerAlreadyQueuedIsDroppedWhenTheOwnerGoesAway) {
  LoopbackHttpServer server;
  int calls = 0;
  {
    HttpRequest request = platform::http_get(server.url("/hello"), [&calls](HttpResponse) { ++calls; });
    // Waits without draining: drain_until would deliver the answer here and leave nothing queued
    // to drop. The queue is checked as well, so that the answer is known to be waiting when the
    // handle goes.
    ASSERT_TRUE(nettest::wait_until([&] { return request.finished(); }));
    ASSERT_TRUE(nettest::wait_until([] { return platform::ui_queue_size() > 0; }));
  }  // the owner (and its handle) is gone before the frame drains the queue
  platform::drain_ui_queue();
  EXPECT_EQ(calls, 0);

  // Replacing a handle by move assignment cancels the request it held.
  HttpRequest request = platform::http_get(server.url("/hello"), [&calls](HttpResponse) { ++calls; });
  ASSERT_TRUE(nettest::wait_until([&] { return request.finished(); }));
  request = HttpRequest();
  platform::drain_ui_queue();
  EXPECT_EQ(calls, 0);
}

TEST(HttpRequestHandle, CallbackMayStartTheNextRequestOnTheSameHandle) {
  LoopbackHttpServer server;
  HttpRequest request;
  std::vector<std::string> bodies;
  bool idle_in_first_callback = false;
  // `request` is captured by reference and already holds this request when the callback runs,
  // because delivery waits for a drain after the assignment has completed.
  request = platform::http_get(server.url("/missing"), [&](HttpResponse first) {
    bodies.push_back(first.body);
    // The handle must already count as idle inside its own callback, so that an owner can see it
    // is free to start another request.
    idle_in_first_callback = !request.in_flight();
    // Replaces (and so destroys) the handle whose callback is running right now.
    request = platform::http_get(server.url("/hello"), [&](HttpResponse second) {
      bodies.push_back(second.body);
    });
  });
  ASSERT_TRUE(nettest::drain_until([&] { return bodies.size() == 2; }));
  EXPECT_TRUE(idle_in_first_callback);
  EXPECT_EQ(bodies, (std::vector<std::string>{"no such page", "hello, world"}));
  EXPECT_FALSE(request.in_flight());
}

// A TLS server with a self-signed certificate: the client must refuse it, which shows that
// certificates are checked against the system's trusted authorities.
TEST(HttpGet, HttpsRejectsACertificateNoTrustedAuthoritySigned) {
  namespace proc = platform::process;
  if (proc::run("command -v openssl").exit_code != 0) GTEST_SKIP() << "openssl is not installed";
  const std::string dir = testsupport::make_temp_dir("tls");
  const std::string key = dir + "/key.pem", cert = dir + "/cert.pem";
  auto made = proc::run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                        proc::shell_quote(key) + " -out " + proc::shell_quote(cert));
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // Found free here and then given to openssl, which becomes the listener on it.
  const int port = nettest::closed_port();
  proc::BackgroundOptions bg;
  // The leader of a new session also leads its own process group, so signal_group below can reach
  // the server by its pid. `exec` makes openssl take over that pid from the shell.
  bg.new_session = true;
  auto pid = proc::start_background("exec openssl s_server -quiet -www -accept 127.0.0.1:" +
                                        std::to_string(port) + " -cert " + proc::shell_quote(cert) +
                                        " -key " + proc::shell_quote(key),
                                    bg);
  ASSERT_TRUE(pid.has_value());
  // Declared outside the wait so the last attempt is still there to check. If the server never
  // listens, it holds code 7 and the comparison with 60 fails.
  HttpResponse r;
  // The server needs a moment to listen; until then the connection is refused (curl code 7).
  nettest::wait_until([&] {
    r = platform::http_get_blocking("https://127.0.0.1:" + std::to_string(port) + "/");
    return r.curl_code != 7;
  });
  proc::signal_group(*pid, proc::sig_kill());
  proc::wait_for(*pid, 2000);
  EXPECT_EQ(r.result, HttpResult::FAILED);
  EXPECT_EQ(r.curl_code, 60) << r.error;  // peer certificate cannot be authenticated
}

}  // namespace
