#pragma once
// JSON text in and out. Parsing never throws: bad text gives nullopt, a log line and, when asked,
// the parser's message. Written text is indented with one tab per level, members in the order the
// value keeps them (sorted for nlohmann::json, insertion order for nlohmann::ordered_json), and
// has no final line break.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::media {

// Deeper nesting is refused when parsing, so that every parsed value can be written again
// (writing recurses once per level).
inline constexpr int MAX_JSON_DEPTH = 512;

std::optional<nlohmann::json> parse_json(std::string_view text, std::string* error = nullptr);
std::optional<nlohmann::ordered_json> parse_ordered_json(std::string_view text, std::string* error = nullptr);

// Invalid UTF-8 in strings is written as U+FFFD rather than failing.
std::string write_json(const nlohmann::json& value);
std::string write_json(const nlohmann::ordered_json& value);

// nullopt when the file cannot be read or does not parse.
std::optional<nlohmann::json> read_json_file(const std::string& path, std::string* error = nullptr);
// Replaces the file atomically (platform::fs::write_atomic): on failure the old file stays whole.
bool write_json_file_atomic(const std::string& path, const nlohmann::json& value, std::string* error = nullptr);
bool write_json_file_atomic(const std::string& path, const nlohmann::ordered_json& value, std::string* error = nullptr);

}  // namespace platform::media
