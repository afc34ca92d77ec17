/*
 * Runs the JSON helpers through parsing, writing and file storage, mostly by comparing exact text.
 * A failed call has to show up in up to three places: the empty or false result, the caller's
 * error string, and the log held by LogCapture. The file tests work inside a temp directory, and
 * the last one forces a real write error through a process-wide limit that it has to undo itself.
 */
#include "platform/media/json.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

namespace {

using nlohmann::json;
using platform::media::MAX_JSON_DEPTH;

// Gives depth opening brackets, the inner text, then as many closing ones: nested(3, "1") is
// "[[[1]]]". depth must not be negative, since the cast to size_t would turn it into an enormous
// length.
std::string nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(Json, BadTextGivesNothingWithTheParsersMessage) {
  const struct {
    const char* name;
    std::string text;
    const char* message;  // fragment
  } cases[] = {
      {"empty", "", "unexpected end of input"},
      {"blank", " \n\t", "unexpected end of input"},
      {"open object", "{", "unexpected end of input"},
      {"missing value", "{\"a\":}", "syntax error"},
      {"bad literal", "tru", "invalid literal"},
      {"trailing comma", "[1,]", "syntax error"},
      {"single quotes", "{'a': 1}", "invalid literal"},
      {"unterminated string", "\"abc", "missing closing quote"},
      {"trailing garbage", "[1] x", "expected end of input"},
      {"invalid utf-8", "\"\xff\"", "invalid string"},
      {"control character", "\"a\x01\"", "control character"},
      {"too deep", nested(MAX_JSON_DEPTH + 1), "nesting deeper than 512 levels"},
      {"far too deep", nested(200000), "nesting deeper"},
  };
  // The "too deep" row builds its input from MAX_JSON_DEPTH but expects the number 512 in words,
  // so a change of the limit has to touch both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(platform::media::parse_json(c.text, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // nlohmann starts its exception texts with "[json.exception...", and that prefix must be cut
    // off before the message reaches the caller.
    EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    EXPECT_TRUE(log.contains("JSON: parse error: " + error));
    EXPECT_FALSE(platform::media::parse_ordered_json(c.text));
  }
}

TEST(Json, DepthLimitCountsOnlyRealBrackets) {
  // Exactly MAX_JSON_DEPTH brackets are still accepted; the number inside them does not count as a
  // level.
  auto deepest = platform::media::parse_json(nested(MAX_JSON_DEPTH, "1"));
  ASSERT_TRUE(deepest);
  EXPECT_FALSE(platform::media::write_json(*deepest).empty());  // and it can be written back
  // Brackets inside strings, escaped quotes included, are text.
  const std::string brackets(5000, '[');
  // The escaped quote sits between two runs of 5000 brackets. A depth counter that ignored the
  // backslash would think the string ended there and count the second run as nesting.
  auto in_string = platform::media::parse_json("{\"k\\\"[\": \"" + brackets + "\\\"" + brackets + "\"}");
  ASSERT_TRUE(in_string);
  EXPECT_EQ((*in_string)["k\"["], brackets + "\"" + brackets);
  // Closing brackets do not make later depth cheaper.
  EXPECT_FALSE(platform::media::parse_json("[" + std::string(600, ']') + nested(MAX_JSON_DEPTH + 1)));
}

TEST(Json, WritesOneTabPerLevel) {
  const json value = json::parse(R"({"b": [1, {"c": "x", "a": null}], "a": {}, "d": [], "e": 1.5, "f": "t\u00e9\"st"})");
  const std::string expected =
      "{\n"
      "\t\"a\": {},\n"
      "\t\"b\": [\n"
      "\t\t1,\n"
      "\t\t{\n"
      "\t\t\t\"a\": null,\n"
      "\t\t\t\"c\": \"x\"\n"
      "\t\t}\n"
      "\t],\n"
      "\t\"d\": [],\n"
      "\t\"e\": 1.5,\n"
      "\t\"f\": \"t\xc3\xa9\\\"st\"\n"
      "}";
  EXPECT_EQ(platform::media::write_json(value), expected);
  EXPECT_EQ(platform::media::write_json(json(42)), "42");
}

TEST(Json, OrderedValuesKeepTheirOrder) {
  auto value = platform::media::parse_ordered_json(R"({"z": 1, "a": {"y": true, "b": false}})");
  ASSERT_TRUE(value);
  EXPECT_EQ(platform::media::write_json(*value), "{\n\t\"z\": 1,\n\t\"a\": {\n\t\t\"y\": true,\n\t\t\"b\": false\n\t}\n}");
}

TEST(Json, InvalidUtf8IsWrittenAsReplacement) {
  // A lone 0xe9 is not valid UTF-8. nlohmann's dump throws on it by default, so write_json has to
  // ask for replacement, which yields U+FFFD (ef bf bd).
  json value = {{"name", std::string("caf\xe9")}};
  std::string out;
  ASSERT_NO_THROW(out = platform::media::write_json(value));
  EXPECT_EQ(out, "{\n\t\"name\": \"caf\xef\xbf\xbd\"\n}");
}

TEST(Json, FilesRoundTripAndReportProblems) {
  const std::string dir = testsupport::make_temp_dir("json");
  const std::string path = dir + "/activity_stats.json";
  const json value = {{"last_analyzed_time", 1706724309}, {"carts", {{"celeste", {{"launches", 3}}}}}};
  ASSERT_TRUE(platform::media::write_json_file_atomic(path, value));
  EXPECT_EQ(testsupport::read_file(path), platform::media::write_json(value));
  auto back = platform::media::read_json_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);

  platform::LogCapture log;
  std::string error;
  EXPECT_FALSE(platform::media::read_json_file(dir + "/missing.json", &error));
  EXPECT_EQ(error, "no such file or directory");
  // The same error string serves several calls, so each failure has to overwrite what the previous
  // one left.
  testsupport::write_file(dir + "/bad.json", "{\"carts\": ");
  EXPECT_FALSE(platform::media::read_json_file(dir + "/bad.json", &error));
  EXPECT_NE(error.find("unexpected end of input"), std::string::npos);
  EXPECT_TRUE(log.contains("JSON: parse error in " + dir + "/bad.json"));
  EXPECT_FALSE(platform::media::write_json_file_atomic(dir + "/no/such/dir/x.json", value, &error));
  EXPECT_EQ(error, "no such file or directory");
  EXPECT_TRUE(log.contains("JSON: cannot write " + dir + "/no/such/dir/x.json"));
}

// A write that fails half way (here: the file-size limit is hit) leaves the old file whole and
// no temporary file behind.
TEST(Json, FailedWriteKeepsTheOldFile) {
  const std::string dir = testsupport::make_temp_dir("json");
  const std::string path = dir + "/cart_metadata.json";
  const json old_value = {{"celeste", {{"title", "Celeste"}}}};
  ASSERT_TRUE(platform::media::write_json_file_atomic(path, old_value));
  const std::string old_text = testsupport::read_file(path);

  // 2000 titles of 40 characters are at least 80000 bytes, far beyond the 4096 set below, so the
  // write is sure to hit the limit.
  json big = json::object();
  for (int i = 0; i < 2000; ++i) big["cart" + std::to_string(i)] = {{"title", std::string(40, 'x')}};

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again afterwards.
  small.rlim_cur = 4096;
  // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an ordinary error instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = platform::media::write_json_file_atomic(path, big, &error);
  // Limit and handler are restored before the first check, because they hold for the whole process
  // and a failing check would otherwise report under them.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(error, "file too large");
  EXPECT_EQ(testsupport::read_file(path), old_text);
  auto entries = platform::fs::list(dir);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "cart_metadata.json");
}

}  // namespace
