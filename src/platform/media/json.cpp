/*
 * Turns JSON text into nlohmann values and back, for both the sorted and the insertion-ordered
 * type. The parsing entry points share one template that measures bracket nesting before the
 * library sees the text, then converts its exceptions into a log line and an optional message.
 * Writing goes through a single formatting template, and the file functions wrap these two paths
 * with reading or atomic replacement.
 */
#include "platform/media/json.h"

#include <algorithm>

#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace platform::media {

namespace {

// Deepest bracket nesting outside strings; stops counting once past the limit.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    // Brackets inside strings don't nest. The escaped flag covers one character, so in "a\"[" the
    // middle quote doesn't end the string and the bracket isn't counted.
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > MAX_JSON_DEPTH) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket can't push the depth below zero, which would hide later nesting;
      // the parser itself reports the mismatch.
      --depth;
    }
  }
  return deepest;
}

// nlohmann's messages begin with "[json.exception.parse_error.101] "; the rest is the reason.
std::string strip_exception_tag(const char* what) {
  std::string_view s(what);
  if (!s.empty() && s.front() == '[') {
    const auto close = s.find("] ");
    if (close != std::string_view::npos) s.remove_prefix(close + 2);
  }
  return std::string(s);
}

template <typename Json>
std::optional<Json> parse(std::string_view text, std::string* error, const std::string& source = {}) {
  std::string why;
  // Exactly 512 levels pass and 513 are refused. Checking first means no over-deep value is ever
  // built.
  if (nesting_depth(text) > MAX_JSON_DEPTH) {
    why = "nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
  } else {
    try {
      return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      why = strip_exception_tag(e.what());
    }
  }
  platform::log("JSON: parse error" + (source.empty() ? std::string() : " in " + source) + ": " + why);
  // Set only on failure; after a successful parse the caller's string keeps its old content.
  if (error) *error = why;
  return std::nullopt;
}

template <typename Json>
std::string write(const Json& value) {
  return value.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

template <typename Json>
bool write_file(const std::string& path, const Json& value, std::string* error) {
  std::string why;
  if (platform::fs::write_atomic(path, write(value), &why)) return true;
  platform::log("JSON: cannot write " + path + ": " + why);
  if (error) *error = why;
  return false;
}

}  // namespace

std::optional<nlohmann::json> parse_json(std::string_view text, std::string* error) {
  return parse<nlohmann::json>(text, error);
}

std::optional<nlohmann::ordered_json> parse_ordered_json(std::string_view text, std::string* error) {
  return parse<nlohmann::ordered_json>(text, error);
}

std::string write_json(const nlohmann::json& value) { return write(value); }
std::string write_json(const nlohmann::ordered_json& value) { return write(value); }

std::optional<nlohmann::json> read_json_file(const std::string& path, std::string* error) {
  std::string why;
  auto text = platform::fs::read_text(path, &why);
  if (!text) {
    platform::log("JSON: cannot read " + path + ": " + why);
    if (error) *error = why;
    return std::nullopt;
  }
  // Passing the path makes the log line name the file, while *error gets the bare reason.
  return parse<nlohmann::json>(*text, error, path);
}

bool write_json_file_atomic(const std::string& path, const nlohmann::json& value, std::string* error) {
  return write_file(path, value, error);
}

bool write_json_file_atomic(const std::string& path, const nlohmann::ordered_json& value, std::string* error) {
  return write_file(path, value, error);
}

}  // namespace platform::media
