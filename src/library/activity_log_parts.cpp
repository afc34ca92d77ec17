#include "library/activity_log_parts.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace library::log_parts {

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;
// How far past a cut a stamp line is looked for before the cut is given up.
constexpr std::uint64_t SEARCH_LIMIT = 1024 * 1024;

void add_saturating(std::int64_t& total, std::int64_t n) {
  if (n > 0 && total > std::numeric_limits<std::int64_t>::max() - n)
    total = std::numeric_limits<std::int64_t>::max();
  else
    total += n;
}

// The line at `s` (with `n` bytes from there on) is one the scanner reads as a stamp: 20
// characters or more, "-" 5th and ":" 14th. Only lines whose first 20 bytes hold no line end and
// no carriage return (which the scanner drops) are taken, so the bytes decide as the scanner would.
bool starts_stamp_line(const char* s, size_t n) {
  if (n < 20) return false;
  for (size_t i = 0; i < 20; ++i)
    if (s[i] == '\n' || s[i] == '\r') return false;
  return s[4] == '-' && s[13] == ':';
}

// The first offset at or after `from` where a stamp line starts right after a line feed.
std::optional<std::uint64_t> stamp_line_after(std::FILE* f, std::uint64_t from, std::uint64_t size) {
  if (from == 0 || from >= size) return std::nullopt;
  // The byte before `from` is read too: a line feed there makes `from` a line start.
  std::uint64_t at = from - 1;
  std::vector<char> buf(READ_CHUNK + 32);
  while (at < size && at < from + SEARCH_LIMIT) {
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) return std::nullopt;
    const size_t got = std::fread(buf.data(), 1, buf.size(), f);
    if (got == 0) return std::nullopt;
    for (size_t i = 0; i + 1 < got; ++i) {
      if (buf[i] != '\n') continue;
      if (got - (i + 1) < 20 && at + got < size) break;  // read on from this line feed
      if (starts_stamp_line(buf.data() + i + 1, got - (i + 1))) return at + i + 1;
    }
    // Next window: overlapping, so a line start near the window's end is seen whole.
    at += got > 32 ? got - 32 : got;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint64_t> part_starts(const std::string& path, std::uint64_t size, int parts) {
  std::vector<std::uint64_t> starts{0};
  if (parts <= 1 || size == 0) return starts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return starts;
  for (int k = 1; k < parts; ++k) {
    const auto cut = stamp_line_after(f, size * static_cast<std::uint64_t>(k) / static_cast<std::uint64_t>(parts), size);
    if (cut && *cut > starts.back()) starts.push_back(*cut);
  }
  std::fclose(f);
  return starts;
}

std::optional<std::int64_t> scan_part(const std::string& path, std::uint64_t begin, std::uint64_t end,
                                      ActivityStats& out, std::int64_t last_analyzed_time) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  if (begin > 0 && std::fseek(f, static_cast<long>(begin), SEEK_SET) != 0) {
    std::fclose(f);
    return std::nullopt;
  }
  ActivityLogScanner scanner(out, last_analyzed_time);
  std::vector<char> buffer(READ_CHUNK);
  std::uint64_t left = end - begin;
  while (left > 0) {
    const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
    const size_t n = std::fread(buffer.data(), 1, want, f);
    if (n == 0) break;  // the file got shorter: what was there is counted
    scanner.feed({buffer.data(), n});
    left -= n;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  scanner.finish();
  return scanner.last_line_time();
}

void add_part(ActivityStats& into, const ActivityStats& part) {
  for (const auto& [key, cart] : part.carts) {
    auto it = into.carts.find(key);
    if (it == into.carts.end()) it = into.carts.emplace(key, CartEntry{}).first;
    CartEntry& to = it->second;
    add_saturating(to.launches, cart.launches);
    add_saturating(to.seconds, cart.seconds);
    for (const auto& [file, counts] : cart.sub_carts) {
      auto sub = to.sub_carts.find(file);
      if (sub == to.sub_carts.end()) sub = to.sub_carts.emplace(file, PlayCounts{}).first;
      add_saturating(sub->second.launches, counts.launches);
      add_saturating(sub->second.seconds, counts.seconds);
    }
  }
}

}  // namespace library::log_parts
